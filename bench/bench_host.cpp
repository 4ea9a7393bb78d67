// Host bridge costs: one host call round trip (native → Java → native, with
// the per-call lookups the bridge does), wrapping a 100 KB answer into the
// response envelope, alone and with the log excerpts its two log lines add,
// and Base64 both ways (bytes per second of input).
//
// Needs the host jar of the build (or GRIDORA_HOST_JAR); the JVM is made once
// for the whole run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/director.h"
#include "common/base64.h"
#include "engine/log.h"
#include "host/java_host.h"
#include "host/java_invoke.h"
#include "common/log_mask.h"
#include "host/response_envelope.h"

namespace {

// An answer the size of a large restore: JSON with a long Base64 member,
// ids and some escaping.
std::string answerOf(size_t bytes) {
    std::string body = R"({"status":"success","uid":"u-1","pid":"p-1","name":"O\"Brien","data":")";
    while (body.size() + 2 < bytes) body += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\\n";
    body.resize(bytes - 2);
    body += "\"}";
    return body;
}

void BM_HostCallRoundTrip(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(javaInvoke::QueryConsent());
    if (javaInvoke::QueryConsent().empty()) state.SkipWithError("the Java host did not answer");
}
BENCHMARK(BM_HostCallRoundTrip);

void BM_HostCallWithTexts(benchmark::State& state) {
    for (auto _ : state) javaInvoke::showRatingPage("Gridora Game", "com.qn.gridora", 1);
}
BENCHMARK(BM_HostCallWithTexts);

void BM_EnvelopeWrap(benchmark::State& state) {
    const std::string body = answerOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(host::makeResponseEnvelope(body, "restore"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EnvelopeWrap)->Arg(100 * 1024);

void BM_EnvelopeWrapAndMaskForLog(benchmark::State& state) {
    const std::string body = answerOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::logExcerpt(body));
        const std::string envelope = host::makeResponseEnvelope(body, "restore");
        benchmark::DoNotOptimize(host::logExcerpt(envelope));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EnvelopeWrapAndMaskForLog)->Arg(100 * 1024);

// Base64 of a backup-sized and a large payload of random bytes, both ways.
std::string randomBytes(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (auto& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
    const std::string bytes = randomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(base64::base64_encode(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(4 * 1024)->Arg(1 << 20);

void BM_Base64Decode(benchmark::State& state) {
    const std::string text = base64::base64_encode(randomBytes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(base64::base64_decode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(4 * 1024)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    engine::setLogQuiet(true);
    const auto dataDir = std::filesystem::temp_directory_path() / ("gridora-bench-host-" + std::to_string(getpid()));
    std::filesystem::create_directories(dataDir);
    {
        engine::Director director({.headless = true, .dataDir = dataDir.string()});
        auto started = host::JavaHost::start({.jvmOptions = {"-Dgridora.host.quiet=true"}});
        if (!started.host) std::fprintf(stderr, "bench_host: no Java host (%s); host calls fail\n", started.error.c_str());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    return 0;
}

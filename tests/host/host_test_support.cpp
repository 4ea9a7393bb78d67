// The host tests' helpers (host_test_support.h).
#include "host_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>

#include <httplib.h>
#include <rapidjson/document.h>

#include "data/game_data.h"
#include "host/java_invoke.h"

namespace hosttest {

// ---- TempDir ----

TempDir::TempDir() {
    // mkdtemp replaces the X's in this buffer, so afterwards the pattern is the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "gridora-host-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream out(m_path + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
}

// ---- LogCapture ----

struct LogCapture::Shared {
    mutable std::mutex mutex;
    std::vector<engine::LogLine> lines;
};

LogCapture::LogCapture() : m_shared(std::make_shared<Shared>()) {
    engine::setLogQuiet(true);
    // Captures the shared state and not this, because log lines can come from threads that outlast
    // the capture.
    engine::setLogSink([shared = m_shared](const engine::LogLine& line) {
        std::lock_guard lock(shared->mutex);
        shared->lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    engine::setLogSink(nullptr);
    engine::setLogQuiet(false);
}

std::vector<engine::LogLine> LogCapture::lines() const {
    // The copy is made under the lock, so a caller can walk it while other threads go on logging.
    std::lock_guard lock(m_shared->mutex);
    return m_shared->lines;
}

bool LogCapture::contains(const std::string& text) const {
    std::lock_guard lock(m_shared->mutex);
    for (const auto& line : m_shared->lines)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->lines.clear();
}

// ---- HostFixture ----

namespace {

// Empty until a configuration is first handed out. A process gets one JVM with a class path set at
// its creation, so the first choice binds later tests.
std::optional<Jars> g_processJars;  // what this process's JVM was made with

// GTEST_SKIP returns from the function it is in; this one has nothing after it.
void skip(const std::string& why) { GTEST_SKIP() << why; }

std::string besideHostJar(const std::string& file) {
    return (std::filesystem::path(host::JavaHost::defaultJarPath()).parent_path() / file).string();
}

}  // namespace

void HostFixture::SetUp() {
    gameData::resetForTests();
    // Drops a VM registered by an earlier test in this process, so a call made before the start
    // finds none.
    javaInvoke::registerJavaVM(nullptr);
    m_director = std::make_unique<engine::Director>(engine::EngineConfig{.headless = true, .dataDir = m_dir.path()});
}

void HostFixture::TearDown() {
    // The host goes before the director because, when dropped, it unregisters its VM there.
    m_host.reset();
    gameData::resetForTests();
    m_director.reset();
}

std::optional<host::JavaHostConfig> HostFixture::hostConfig(Jars jars, const std::string& settings) {
    // After a Jars::Host test, a Jars::Stub test in the same process is skipped; the same choice
    // again passes.
    if (g_processJars && *g_processJars != jars) {
        skip("this process's JVM holds other jars; run the case on its own (ctest does)");
        // skip() only marks the test and comes back here, so the empty result is what tells the
        // caller to stop.
        return std::nullopt;
    }
    host::JavaHostConfig config;
    // Host keeps the default jar and adds the probe jar to the class path; Stub puts another jar
    // in the default's place.
    if (jars == Jars::Host) {
        config.classPath = {besideHostJar("gridora-host-probe.jar")};
    } else {
        config.jarPath = besideHostJar("gridora-host-stub.jar");
    }
    const std::string jar = config.jarPath.empty() ? host::JavaHost::defaultJarPath() : config.jarPath;
    if (!std::filesystem::exists(jar)) {
        skip("no host jar in this build: " + jar);
        return std::nullopt;
    }
    config.jvmOptions = {"-Dgridora.host.quiet=true"};
    m_dir.write("gridora.conf", settings);
    // Set only once the checks have passed, so a skipped test does not claim the process for its
    // jars.
    g_processJars = jars;
    return config;
}

bool HostFixture::startHost(Jars jars, const std::string& settings) {
    const auto config = hostConfig(jars, settings);
    if (!config) return false;
    auto started = host::JavaHost::start(*config);
    if (!started.host) {
        // ADD_FAILURE does not return, unlike the ASSERT macros, which need a void function.
        ADD_FAILURE() << "Java host did not start: " << started.error;
        return false;
    }
    m_host = std::move(started.host);
    return true;
}

bool HostFixture::stepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A step comes before each check, so `done` sees the state after at least one frame. A limit
    // of zero returns false without stepping.
    while (std::chrono::steady_clock::now() < deadline) {
        m_director->step(false);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void HostFixture::stepFrames(int frames) {
    for (int i = 0; i < frames; ++i) m_director->step(false);
}

JNIEnv* HostFixture::env() const { return javaInvoke::getJNIEnv(); }

jstring HostFixture::javaString(const std::string& ascii) const { return env()->NewStringUTF(ascii.c_str()); }

namespace {

// Runs `call` with the class and static method looked up; clears any exception.
template <class Call>
void withStaticMethod(JNIEnv* e, const char* cls, const char* method, const char* signature, bool* threw,
                      Call&& call) {
    // Set first so that the early returns, for no env or no class, report false.
    if (threw) *threw = false;
    if (!e) return;
    jclass c = e->FindClass(cls);
    if (!c) {
        // FindClass leaves its exception pending, and most JNI calls are not allowed while one is.
        e->ExceptionClear();
        return;
    }
    // A missing method gives a null id and a pending NoSuchMethodError: the call is left out, but
    // `threw` becomes true.
    if (jmethodID m = e->GetStaticMethodID(c, method, signature)) call(c, m);
    if (threw) *threw = e->ExceptionCheck();
    e->ExceptionClear();
    e->DeleteLocalRef(c);
}

}  // namespace

std::string HostFixture::callStaticString(const char* cls, const char* method, const char* signature,
                                          const std::vector<jvalue>& args, bool* threw) const {
    JNIEnv* e = env();
    std::string out;
    withStaticMethod(e, cls, method, signature, threw, [&](jclass c, jmethodID m) {
        auto s = static_cast<jstring>(e->CallStaticObjectMethodA(c, m, args.data()));
        // A Java null or an exception leaves the result "".
        if (s && !e->ExceptionCheck()) {
            const char* chars = e->GetStringUTFChars(s, nullptr);
            out = chars;
            e->ReleaseStringUTFChars(s, chars);
        }
        if (s) e->DeleteLocalRef(s);
    });
    return out;
}

void HostFixture::callStaticVoid(const char* cls, const char* method, const char* signature,
                                 const std::vector<jvalue>& args, bool* threw) const {
    JNIEnv* e = env();
    withStaticMethod(e, cls, method, signature, threw,
                     [&](jclass c, jmethodID m) { e->CallStaticVoidMethodA(c, m, args.data()); });
}

std::string jsonMember(const std::string& json, const char* name) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    // The object check must come before FindMember, which requires an object. With name "status",
    // {"status":"success"} gives "success" and {"status":1} gives "".
    if (doc.HasParseError() || !doc.IsObject()) return {};
    const auto it = doc.FindMember(name);
    if (it == doc.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// ---- TestEndpoint ----

struct TestEndpoint::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards isReleased, next and seen, which the test's thread and the server's threads share.
    mutable std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    Answer next;
    std::vector<Received> seen;
};

TestEndpoint::TestEndpoint() : m_impl(std::make_unique<Impl>()) {
    Impl* impl = m_impl.get();
    // Runs on the server's threads for a POST to any path; other methods are not recorded.
    impl->server.Post(".*", [impl](const httplib::Request& req, httplib::Response& res) {
        Answer a;
        {
            std::unique_lock lock(impl->mutex);
            Received r{.method = req.method, .path = req.path, .body = req.body};
            for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
            // Recorded before any hold, so a test can see the request in received() while it is
            // still open. Waiting gives up the mutex.
            impl->seen.push_back(std::move(r));
            a = impl->next;
            // isReleased is never set back, so after release() a later answer with `hold` goes out
            // at once.
            if (a.hold) impl->released.wait(lock, [impl] { return impl->isReleased; });
        }
        res.status = a.status;
        // trickleMs wins over generatedBytes, and both win over body.
        if (a.trickleMs > 0) {
            // Promises 1000 bytes but sends one per call, so with trickleMs at 50 the whole body
            // would take about 50 seconds.
            res.set_content_provider(
                1000, "application/json", [impl, ms = a.trickleMs](size_t offset, size_t, httplib::DataSink& sink) {
                    std::unique_lock lock(impl->mutex);
                    // The wait is both the delay between bytes and the way out: a release ends it
                    // early, and returning false aborts the response.
                    if (impl->released.wait_for(lock, std::chrono::milliseconds(ms), [impl] { return impl->isReleased; }))
                        return false;  // the endpoint is closing
                    // Unlocked before writing, since a slow client could block the write while
                    // other threads need the mutex.
                    lock.unlock();
                    return sink.write(offset == 0 ? "{" : " ", 1);
                });
        } else if (a.generatedBytes > 0) {
            // One shared chunk is sent again and again, so a huge answer needs no memory of its
            // size.
            const auto chunk = std::make_shared<std::string>(64 * 1024, 'A');
            auto provide = [chunk, total = a.generatedBytes](size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                // The last piece is cut to fit: a total of 100000 goes out as 65536 and then 34464
                // bytes.
                return sink.write(chunk->data(), std::min(chunk->size(), total - offset));
            };
            if (a.chunked) {
                res.set_chunked_content_provider("application/json", [provide, sent = std::make_shared<size_t>(0)](
                                                                          size_t, httplib::DataSink& sink) {
                    // Counts whole chunks even when the last was shorter. For 100000 bytes the
                    // offsets are 0, 65536 and 131072; the third is past the total and ends the
                    // body.
                    const size_t before = *sent;
                    *sent += 64 * 1024;
                    return provide(before, sink);
                });
            } else {
                res.set_content_provider(a.generatedBytes, "application/json",
                                         [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                             return provide(offset, sink);
                                         });
            }
        } else {
            res.set_content(a.body, "application/json");
        }
    });
    // One request per connection: a kept-alive connection would hold stop() for seconds.
    impl->server.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so url() has its port as soon as the constructor
    // returns.
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
}

TestEndpoint::~TestEndpoint() {
    // Must come first: a handler still held would keep the server's thread from ending, and the
    // join would hang.
    release();
    m_impl->server.stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

std::string TestEndpoint::url() const { return "http://127.0.0.1:" + std::to_string(m_impl->port); }

void TestEndpoint::answer(Answer a) {
    std::lock_guard lock(m_impl->mutex);
    // Stays in force for every later request until replaced; a handler that already took its copy
    // is not affected.
    m_impl->next = std::move(a);
}

void TestEndpoint::release() {
    {
        std::lock_guard lock(m_impl->mutex);
        // Changed under the mutex so that a handler between testing the flag and going to sleep
        // cannot miss the notification.
        m_impl->isReleased = true;
    }
    m_impl->released.notify_all();
}

std::vector<TestEndpoint::Received> TestEndpoint::received() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->seen;
}

int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back. If either call
    // fails, the result is 0.
    addr.sin_port = 0;
    socklen_t length = sizeof(addr);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    close(fd);  // bound but never listening, and now closed: connections are refused
    return port;
}

}  // namespace hosttest

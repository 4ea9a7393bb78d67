// Fills a service database for the wrk runs and measures what a rank costs.
//   service_bench_seed seed DB DEVICES OUTDIR [ITERATIONS]
//     DEVICES devices with all-time scores (a skewed spread from 0 to 2,000,000),
//     one account; writes OUTDIR/dids.txt (devices to ask for) and
//     OUTDIR/login.json (a login body for that account, encrypted with the
//     keys of OUTDIR/service.conf, which it also writes).
//   service_bench_seed rank DB GAME
//     microseconds per rank() of random seeded devices, straight on the store.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto.h"
#include "service/sql.h"
#include "service/store.h"

using namespace service;

namespace {

constexpr const char* kGame = "gridora";
constexpr const char* kKey1 = "bench-key-one-bench-key-one-bench-key-one";
constexpr const char* kKey2 = "bench-key-two-bench-key-two-bench-key-two";
constexpr const char* kCredential = "YmVuY2g6YmVuY2g=";  // bench:bench

std::string didOf(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "bench%027d", i);
    return text;
}

// Rows in bulk, in one transaction, each best score with its own order (a
// million score posts one by one would take most of an hour); `rank` then
// checks a few ranks against a plain count.
int seed(const std::string& db, int devices, const std::string& out, int iterations) {
    auto store = openStore(db);  // creates the schema
    const auto database = sql::openDatabase(db);
    auto c = database->connect();
    std::mt19937_64 rng(7);
    std::exponential_distribution<double> spread(1.0 / 40000);  // many low scores, a long tail
    const auto start = std::chrono::steady_clock::now();
    c->begin();
    for (int i = 0; i < devices; ++i) {
        const std::string did = didOf(i);
        const double scr = std::min(2'000'000.0, std::floor(spread(rng)));
        c->exec("INSERT INTO devices (did, game, name, city, cont, created) VALUES ($1, $2, $3, 'City', 'Country', 0)",
                {did, kGame, "player" + std::to_string(i)});
        c->exec("INSERT INTO best (game, period, did, scr, at, seq) VALUES ($1, 'all', $2, $3, $4, $4)",
                {kGame, did, scr, int64_t{i}});
    }
    c->commit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "seed: %d devices in %.1f s\n", devices, seconds);

    std::ofstream dids(out + "/dids.txt");
    std::uniform_int_distribution<int> pick(0, devices - 1);
    for (int i = 0; i < 1000; ++i) dids << didOf(pick(rng)) << "\n";

    Account a;
    a.pid = randomHex(16);
    a.publicId = randomHex(8);
    a.uid = a.uidKey = "bench" + randomHex(3);
    a.email = a.emailKey = a.uid + "@example.com";
    a.passHash = hashPassword("bench-password", iterations);
    store->createAccount(a);
    const CredentialCipher cipher(kKey1, kKey2);
    std::ofstream(out + "/login.json") << R"({"uid":")" << cipher.encrypt(a.uid) << R"(","pass":")"
                                       << cipher.encrypt("bench-password") << R"("})";
    std::ofstream(out + "/service.conf") << "service_credential = " << kCredential << "\nkey1 = " << kKey1
                                         << "\nkey2 = " << kKey2 << "\npassword_iterations = " << iterations << "\n";
    return 0;
}

int rankCost(const std::string& db, int devices) {
    auto store = openStore(db);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(0, devices - 1);
    constexpr int kRounds = 20000;
    int64_t sum = 0;
    const auto load = std::chrono::steady_clock::now();
    store->rank(kGame, "all", didOf(0));  // loads the board into memory
    std::printf("load: %.2f s for %d devices\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - load).count(), devices);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) sum += store->rank(kGame, "all", didOf(pick(rng))).value_or(0);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("rank: %.1f us per rank over %d devices (checksum %lld)\n", us / kRounds, devices,
                static_cast<long long>(sum));
    const auto database = sql::openDatabase(db);
    auto c = database->connect();
    for (int i = 0; i < 5; ++i) {
        const std::string did = didOf(pick(rng));
        const auto plain = c->exec("SELECT COUNT(*) + 1 FROM best WHERE game = $1 AND period = 'all' AND scr >"
                                   " (SELECT scr FROM best WHERE game = $1 AND period = 'all' AND did = $2)",
                                   {kGame, did})[0].integer(0);
        if (plain != store->rank(kGame, "all", did)) {
            std::printf("rank: MISMATCH for %s\n", did.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 4 && args[0] == "seed")
        return seed(args[1], std::stoi(args[2]), args[3], args.size() > 4 ? std::stoi(args[4]) : 600000);
    if (args.size() == 3 && args[0] == "rank") return rankCost(args[1], std::stoi(args[2]));
    std::fprintf(stderr, "usage: service_bench_seed seed DB DEVICES OUTDIR [ITERATIONS] | rank DB DEVICES\n");
    return 2;
}

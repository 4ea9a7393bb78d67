// The bench's yardstick: cpp-httplib with the service's own server settings
// (thread pool, TCP_NODELAY, keep-alive) answering every POST with a fixed
// small JSON object, no rules and no database. What the HTTP layer alone
// serves on the same cores.
//   service_bench_echo PORT [THREADS]
#include <httplib.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: service_bench_echo PORT [THREADS]\n");
        return 2;
    }
    const int port = std::stoi(argv[1]);
    const size_t threads = argc > 2 ? std::stoul(argv[2]) : 64;
    httplib::Server http;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(10'000);
    http.set_keep_alive_timeout(5);
    http.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status":"success","rank":"17"})", "application/json");
    });
    std::fprintf(stderr, "echo: listening on 127.0.0.1:%d\n", port);
    return http.listen("127.0.0.1", port) ? 0 : 1;
}

// The real binary, killed with SIGKILL in the middle of a write load: after a
// restart every write it had acknowledged is there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "crypto.h"
#include "service/sql.h"
#include "service_fixture.h"

namespace service::testing {
namespace {

class Process {
public:
    Process(const std::filesystem::path& folder, const std::string& db) {
        const std::string config = (folder / "service.conf").string();
        {
            std::ofstream out(config);
            out << "service_credential = " << kCredential << "\nkey1 = " << kKey1 << "\nkey2 = " << kKey2
                << "\npassword_iterations = 1000\n";
        }
        m_log = (folder / ("service-" + randomHex(3) + ".log")).string();
        const int logFd = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_pid = fork();
        if (m_pid == 0) {  // only async-signal-safe calls until exec
            dup2(logFd, 2);
            execl(GRIDORA_SERVICE_BINARY, "gridora-service", "--listen", "127.0.0.1:0", "--db", db.c_str(), "--config",
                  config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(logFd);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (port == 0 && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(m_log);
            std::stringstream text;
            text << in.rdbuf();
            std::smatch m;
            const std::string s = text.str();
            if (std::regex_search(s, m, std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)"))) port = std::stoi(m[1]);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Process() { kill(SIGTERM); }

    void kill(int signal) {
        if (m_pid <= 0) return;
        ::kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    int port = 0;

private:
    pid_t m_pid = -1;
    std::string m_log;
};

TEST(Crash, KillDuringWritesLosesNoAcknowledgedWrite) {
    const auto folder = std::filesystem::temp_directory_path() / ("gridora-crash-" + randomHex(6));
    std::filesystem::create_directories(folder);
    const char* env = std::getenv("GRIDORA_TEST_DB");
    const std::string db = env && *env ? env : (folder / "service.db").string();
    const std::string game = "crash" + randomHex(4);

    std::mutex mutex;
    std::map<std::string, int> acknowledged;  // device -> last acknowledged score
    {
        Process service(folder, db);
        ASSERT_GT(service.port, 0);
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 6; ++t) {
            writers.emplace_back([&] {
                httplib::Client client("127.0.0.1", service.port);
                client.set_connection_timeout(1);
                client.set_read_timeout(1);
                const httplib::Headers auth{{"VelmorAuth", std::string("Basic ") + kCredential}};
                while (!stop) {
                    auto res = client.Post("/Score.svc/Rest/devid", auth, R"({"game":")" + game + R"("})",
                                           "application/json");
                    if (!res || res->status != 200) return;
                    rapidjson::Document d;
                    d.Parse(res->body.c_str());
                    const std::string did = d["devid"].GetString();
                    {
                        std::lock_guard lock(mutex);
                        acknowledged[did] = -1;
                    }
                    for (int scr = 1; scr <= 20 && !stop; ++scr) {
                        res = client.Post("/Score.svc/Rest/backup", auth,
                                          R"({"game":")" + game + R"(","did":")" + did +
                                              R"(","name":"n","city":"c","cont":"k","data":"e30=","scr":)" +
                                              std::to_string(scr) + "}",
                                          "application/json");
                        if (!res || res->status != 200) return;
                        std::lock_guard lock(mutex);
                        acknowledged[did] = scr;
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        service.kill(SIGKILL);
        stop = true;
        for (auto& w : writers) w.join();
    }
    ASSERT_GT(acknowledged.size(), 5u);

    Process restarted(folder, db);  // opens the database the crash left
    ASSERT_GT(restarted.port, 0);
    auto connection = sql::openDatabase(db)->connect();
    size_t checked = 0;
    for (const auto& [did, scr] : acknowledged) {
        EXPECT_FALSE(connection->exec("SELECT did FROM devices WHERE did = $1", {did}).empty()) << did;
        if (scr < 0) continue;
        const auto rows = connection->exec("SELECT scr FROM best WHERE game = $1 AND period = 'all' AND did = $2",
                                           {game, did});
        ASSERT_EQ(rows.size(), 1u) << did;
        EXPECT_GE(rows[0].real(0), scr) << did;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace service::testing

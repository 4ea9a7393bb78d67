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
#include "service_process.h"

namespace service::testing {
namespace {

TEST(Crash, KillDuringWritesLosesNoAcknowledgedWrite) {
    const auto folder = std::filesystem::temp_directory_path() / ("gridora-crash-" + randomHex(6));
    std::filesystem::create_directories(folder);
    // A non-empty GRIDORA_TEST_DB selects the database; otherwise it is a file in the scratch
    // folder. Since a database named that way can outlive the run, the random game name keeps this
    // run's scores apart from older ones.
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
                // Short timeouts let a writer that is waiting on the killed process give up, so
                // the joins below finish.
                client.set_connection_timeout(1);
                client.set_read_timeout(1);
                const httplib::Headers auth{{"VelmorAuth", std::string("Basic ") + kCredential}};
                while (!stop) {
                    auto res = client.Post("/Score.svc/Rest/devid", auth, R"({"game":")" + game + R"("})",
                                           "application/json");
                    // A missing or failed answer ends this writer with nothing recorded, because
                    // the write may or may not have been stored.
                    if (!res || res->status != 200) return;
                    rapidjson::Document d;
                    d.Parse(res->body.c_str());
                    const std::string did = d["devid"].GetString();
                    {
                        std::lock_guard lock(mutex);
                        // -1 marks a device that was acknowledged but has no acknowledged score
                        // yet.
                        acknowledged[did] = -1;
                    }
                    // Scores rise from 1 to 20, so the last acknowledged one is also the device's
                    // best. After that the writer registers a new device.
                    for (int scr = 1; scr <= 20 && !stop; ++scr) {
                        res = client.Post("/Score.svc/Rest/backup", auth,
                                          R"({"game":")" + game + R"(","did":")" + did +
                                              R"(","name":"n","city":"c","cont":"k","data":"e30=","scr":)" +
                                              std::to_string(scr) + "}",
                                          "application/json");
                        if (!res || res->status != 200) return;
                        // The lock is taken after the answer arrives and covers only the map, so
                        // requests from different writers still overlap.
                        std::lock_guard lock(mutex);
                        acknowledged[did] = scr;
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // The kill comes before stop is set, so the writers are still sending when the process
        // dies. The other order could let the load drain first.
        service.kill(SIGKILL);
        stop = true;
        for (auto& w : writers) w.join();
    }
    ASSERT_GT(acknowledged.size(), 5u);

    Process restarted(folder, db);  // opens the database the crash left
    ASSERT_GT(restarted.port, 0);
    // The rows are read straight from the database, not through the service's own answers.
    auto connection = sql::openDatabase(db)->connect();
    size_t checked = 0;
    for (const auto& [did, scr] : acknowledged) {
        EXPECT_FALSE(connection->exec("SELECT did FROM devices WHERE did = $1", {did}).empty()) << did;
        if (scr < 0) continue;
        const auto rows = connection->exec("SELECT scr FROM best WHERE game = $1 AND period = 'all' AND did = $2",
                                           {game, did});
        ASSERT_EQ(rows.size(), 1u) << did;
        // The stored score may be ahead of the recorded one. If 7 was acknowledged and 8 was
        // stored but its answer was lost, the row holds 8 and passes; a row with 6 would mean a
        // lost write.
        EXPECT_GE(rows[0].real(0), scr) << did;
        ++checked;
    }
    // Fails if every device was skipped for having no score, which would leave the score check
    // empty.
    EXPECT_GT(checked, 0u);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace service::testing

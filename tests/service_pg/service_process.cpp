/*
 * Runs the service as a child process whose output goes to a log file, and learns from that log
 * which port it got. Requests are then posted to that port, and destruction asks the child to end
 * before forcing it. The process id is above zero as long as there is a child to stop and reap.
 * The fixture starts two such children from one settings file and one database, so they share keys
 * and data.
 */
#include "service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "crypto.h"

namespace pgtest {

std::filesystem::path ServiceSettings::write(const std::filesystem::path& dir) const {
    const auto file = dir / "service.conf";
    // The stream is flushed and closed as the method returns, so the file is complete before a
    // process is started with it.
    std::ofstream out(file);
    out << "service_credential = " << credential << "\nkey1 = " << key1 << "\nkey2 = " << key2
        << "\npassword_iterations = 1000\n";
    if (!outbox.empty()) out << "outbox_dir = " << outbox.string() << "\n";
    return file;
}

ServiceProcess::ServiceProcess(const std::string& db, const std::filesystem::path& config,
                               const std::filesystem::path& logFile) {
    // Everything the child needs is made before fork: it may only exec.
    const std::string cfg = config.string(), log = logFile.string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, STDERR_FILENO);
            dup2(fd, STDOUT_FILENO);
        }
        // Port 0 lets the system pick a free port, so instances can run side by side.
        execl(GRIDORA_SERVICE_BIN, GRIDORA_SERVICE_BIN, "--listen", "127.0.0.1:0", "--db", db.c_str(), "--config",
              cfg.c_str(), "--threads", "16", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves out the exit handlers and buffered output
        // that the child copied from the test program.
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return;
    }
    m_pid = pid;
    // The service logs "listening on http://127.0.0.1:PORT, ..." once it serves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        const std::string said = text.str();
        const auto at = said.find("listening on http://127.0.0.1:");
        if (at != std::string::npos) {
            // The searched text is 30 characters long, so the number starts there; atoi stops at
            // the comma.
            m_port = std::atoi(said.c_str() + at + 30);
            return;
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is already reaped, and its id may be reused, so the destructor must not
            // signal it.
            m_pid = -1;
            ADD_FAILURE() << "gridora-service ended at start:\n" << said;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "gridora-service did not start listening in time";
}

ServiceProcess::~ServiceProcess() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    // Allows 200 × 10 ms = 2 s for a normal end before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill9();
}

void ServiceProcess::kill9() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    // The blocking wait makes sure that the process is gone when the method returns, and -1 turns
    // a second call or the destructor into a no-op.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string ServiceProcess::post(const std::string& path, const std::string& json,
                                 const std::string& credential) const {
    httplib::Client client("127.0.0.1", m_port);
    client.set_connection_timeout(2);
    client.set_read_timeout(10);
    const auto res = client.Post(path.c_str(), {{"VelmorAuth", "Basic " + credential}}, json, "application/json");
    return res ? res->body : std::string();
}

std::string member(const std::string& json, const char* name) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    // The empty answer of a failed post is not valid JSON and ends here, so callers see a missing
    // member rather than an error.
    if (doc.HasParseError() || !doc.IsObject()) return {};
    const auto m = doc.FindMember(name);
    return m != doc.MemberEnd() && m->value.IsString() ? m->value.GetString() : std::string();
}

void TwoInstancesFixture::SetUp() {
    ASSERT_FALSE(m_db.url().empty());
    m_settings.outbox = m_dir.path() / "outbox";
    const auto config = m_settings.write(m_dir.path());
    m_a = std::make_unique<ServiceProcess>(m_db.url(), config, m_dir.path() / "a.log");
    m_b = std::make_unique<ServiceProcess>(m_db.url(), config, m_dir.path() / "b.log");
    ASSERT_TRUE(m_a->isRunning() && m_b->isRunning());
}

std::string TwoInstancesFixture::sealed(const std::string& plain) const {
    return service::CredentialCipher(m_settings.key1, m_settings.key2).encrypt(plain);
}

}  // namespace pgtest

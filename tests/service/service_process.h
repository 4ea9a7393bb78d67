// The real gridora-service binary on a free port, with the fixture's
// credential and keys; stopped with SIGTERM when it goes, or killed sooner.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "crypto.h"
#include "service_fixture.h"

namespace service::testing {

class Process {
public:
    // `settings`: more lines for the settings file.
    Process(const std::filesystem::path& folder, const std::string& db, const std::string& settings = {},
            const std::string& listen = "127.0.0.1:0") {
        const std::string config = (folder / "service.conf").string();
        {
            std::ofstream out(config);
            out << "service_credential = " << kCredential << "\nkey1 = " << kKey1 << "\nkey2 = " << kKey2
                << "\npassword_iterations = 1000\n"
                << settings;
        }
        m_log = (folder / ("service-" + randomHex(3) + ".log")).string();
        const int logFd = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_pid = fork();
        if (m_pid == 0) {  // only async-signal-safe calls until exec
            dup2(logFd, 2);
            execl(GRIDORA_SERVICE_BINARY, "gridora-service", "--listen", listen.c_str(), "--db", db.c_str(), "--config",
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
            if (std::regex_search(s, m, std::regex("listening on http://[^ ]+:([0-9]+),"))) port = std::stoi(m[1]);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Process() { kill(SIGTERM); }

    bool alive() const { return m_pid > 0 && ::kill(m_pid, 0) == 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // Sends the signal and waits for the exit; the exit status as waitpid gives it.
    int kill(int signal) {
        if (m_pid <= 0) return -1;
        ::kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    int port = 0;

private:
    pid_t m_pid = -1;
    std::string m_log;
};

}  // namespace service::testing

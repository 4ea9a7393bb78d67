#include "e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace e2e {
namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& outputFile) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gridora-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!m_path.empty() && !std::getenv("GRIDORA_E2E_KEEP")) std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Service::Service(const TempFolder& folder, const std::string& settings) {
    const std::string config = folder.file("service.conf");
    writeFile(config, settings);
    m_logFile = folder.file("service.log");
    m_pid = spawn({GRIDORA_SERVICE_BINARY, "--listen", "127.0.0.1:0", "--db", folder.file("service.db"), "--config",
                   config},
                  m_logFile);
    const std::regex listening(R"(listening on (http://127\.0\.0\.1:[0-9]+))");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        std::smatch m;
        const std::string text = readFile(m_logFile);
        if (std::regex_search(text, m, listening)) {
            m_url = m[1];
            return;
        }
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Service::~Service() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

Run runGame(const std::string& dataDir, const std::string& script, const std::string& extra, int seconds) {
    const std::string scriptFile = dataDir + "/run.script";
    const std::string outputFile = dataDir + "/run.log";
    writeFile(scriptFile, script);
    std::vector<std::string> args{GRIDORA_GAME_BINARY, "--headless", "--data-dir", dataDir, "--seed", "1",
                                  "--script", scriptFile};
    std::istringstream words(extra);
    for (std::string w; words >> w;) args.push_back(w);
    Run run;
    const pid_t pid = spawn(args, outputFile);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.output = readFile(outputFile) + "\n(killed after " + std::to_string(seconds) + " s)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = readFile(outputFile);
    return run;
}

}  // namespace e2e

/*
 * Starts the service and the game as child processes and sends their output to files, which the
 * tests read back to learn the service's address and the game's result. Waiting is done by polling
 * against a deadline, so a hung process ends in a failed test and not a stuck one. A child is
 * reaped with waitpid and its pid then set to -1, which keeps later calls from signalling a
 * stranger. The proxy runs inside the test process on its own thread and shares only atomics with
 * the test, which steers it by mode and follows it by its counters.
 */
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

// Returns the child's pid to the parent at once; the child never returns from here. Standard
// output and error share one descriptor, so their lines land in the file in the order written.
pid_t spawn(const std::vector<std::string>& args, const std::string& outputFile) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Truncating matters because a data folder is used for several runs: text of an earlier run
    // must not be taken for this one's.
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
    // Reached only when execv failed. _exit skips the exit handlers and buffered output copied
    // from the parent, and 127 is the shell's code for a command not found.
    _exit(127);
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gridora-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern holds the real name only after success;
    // otherwise the path stays empty.
    if (mkdtemp(pattern.data())) m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Setting GRIDORA_E2E_KEEP to anything leaves the folder for inspection.
    if (!m_path.empty() && !std::getenv("GRIDORA_E2E_KEEP")) std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as empty text, so a log may be polled before the child has
// created it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Port 0 lets the system pick a free port, so the address is known only from the log. If the
// service exits early or 20 s pass, url() stays empty.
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
        // Needs a name: the match holds iterators into this string.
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
    // If the loop above already reaped the child, waitpid now gives -1 and not 0, so SIGKILL goes
    // only to a service still running after about 2 s.
    if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

Game startGame(const std::string& dataDir, const std::string& script, const std::string& extra) {
    Game game;
    const std::string scriptFile = dataDir + "/run.script";
    game.outputFile = dataDir + "/run.log";
    writeFile(scriptFile, script);
    std::vector<std::string> args{GRIDORA_GAME_BINARY, "--headless", "--data-dir", dataDir, "--seed", "1",
                                  "--script", scriptFile};
    // Extra options are split at blanks without any quoting, so a value can't contain a space.
    std::istringstream words(extra);
    for (std::string w; words >> w;) args.push_back(w);
    game.pid = spawn(args, game.outputFile);
    return game;
}

// On a timeout the exit code stays at its initial -1, and a note is added to the output.
Run finishGame(Game& game, int seconds) {
    Run run;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(game.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(game.pid, SIGKILL);
            waitpid(game.pid, &status, 0);
            game.pid = -1;
            run.output = readFile(game.outputFile) + "\n(killed after " + std::to_string(seconds) + " s)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    game.pid = -1;
    // Death by a signal is reported as in a shell: signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = readFile(game.outputFile);
    return run;
}

// Waiting after the kill ensures the process is gone before a test opens its data. A pid already
// cleared makes this a no-op; kill with -1 would signal every process it may.
void killGame(Game& game) {
    if (game.pid <= 0) return;
    kill(game.pid, SIGKILL);
    waitpid(game.pid, nullptr, 0);
    game.pid = -1;
}

Run runGame(const std::string& dataDir, const std::string& script, const std::string& extra, int seconds) {
    Game game = startGame(dataDir, script, extra);
    return finishGame(game, seconds);
}

// The condition is tested before the clock, so it runs at least once even with 0 seconds.
bool waitFor(const std::function<bool()>& done, int seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// ---- the proxy ----------------------------------------------------------------------

Proxy::Proxy(const std::string& serviceUrl) : m_serviceUrl(serviceUrl) {
    m_server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        const bool coins = req.path == "/users.svc/Rest/credits";
        const Mode mode = coins ? m_mode.load() : Mode::pass;
        const int generation = m_generation.load();
        // Compares with the generation noted on arrival, so any setMode call ends the hold, even
        // one that sets the same mode.
        auto hold = [&] {
            // Until the next mode change (or the server stops): the client
            // gives up at its own deadline, or is killed meanwhile.
            waitFor([&] { return m_generation.load() != generation || m_stopping.load(); }, 60);
            res.status = 503;
        };
        // Counted before holding, so a test can kill the game while its request is stuck here.
        if (coins) ++m_seen;
        if (mode == Mode::holdRequest) {
            hold();
            return;
        }
        httplib::Client service(m_serviceUrl);
        service.set_read_timeout(20, 0);
        httplib::Headers headers;
        if (req.has_header("VelmorAuth")) headers.emplace("VelmorAuth", req.get_header_value("VelmorAuth"));
        auto answer = service.Post(req.path, headers, req.body, "application/json");
        // Counted after Post has returned, so a test that waits for this number acts once the call
        // to the service has ended.
        if (coins) ++m_forwarded;
        if (mode == Mode::dropAnswer || !answer) {
            hold();
            return;
        }
        res.status = answer->status;
        res.set_content(answer->body, "application/json");
        // Counted when the answer is ready but before it is sent, so a test that needs it
        // delivered must wait a little longer.
        if (coins) ++m_answered;
    });
    // Binding before the thread starts makes the port known to url() as soon as the constructor
    // returns.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port > 0) m_thread = std::thread([this] { m_server.listen_after_bind(); });
    waitFor([this] { return m_port <= 0 || m_server.is_running(); }, 10);
}

Proxy::~Proxy() {
    // Set first, so that held requests let go; otherwise the join could wait up to 60 s for them.
    m_stopping = true;
    m_server.stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string Proxy::url() const { return m_port > 0 ? "http://127.0.0.1:" + std::to_string(m_port) : std::string(); }

void Proxy::setMode(Mode mode) {
    // The mode is stored before the generation changes, so a request sent after a release meets
    // the new mode.
    m_mode = mode;
    ++m_generation;  // lets every held answer go
}

}  // namespace e2e

// Processes for the end-to-end tests: the real gridora-service on a free
// loopback port with a temporary SQLite database, and the real launcher,
// headless with the Java host, driven by scripts. Each run of the game is a
// process of its own, as a player's device would be.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace e2e {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);

class Service {
public:
    // Starts the service with the credential and key strings; empty url() when it did not come up.
    Service(const TempFolder& folder, const std::string& settings);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    const std::string& url() const { return m_url; }
    const std::string& log() const { return m_logFile; }

private:
    pid_t m_pid = -1;
    std::string m_url, m_logFile;
};

struct Run {
    int exitCode = -1;
    std::string output;  // stderr and stdout of the game
};

// Runs the launcher headless on `dataDir` with `script`; extra options after it.
// Killed after `seconds`.
Run runGame(const std::string& dataDir, const std::string& script, const std::string& extra = {}, int seconds = 90);

// The same in steps, for a test that kills the game at a moment of its choice.
struct Game {
    pid_t pid = -1;
    std::string outputFile;
};
Game startGame(const std::string& dataDir, const std::string& script, const std::string& extra = {});
Run finishGame(Game& game, int seconds = 90);
void killGame(Game& game);  // kill -9, as a phone ends a program

// Polls `done` every 20 ms for at most `seconds`.
bool waitFor(const std::function<bool()>& done, int seconds);

// A loopback proxy in front of the service that loses coin exchanges as a
// bad network does: every other request passes. A held answer is released
// (as a 503) at the next mode change.
class Proxy {
public:
    enum class Mode {
        pass,
        holdRequest,  // the exchange never reaches the service
        dropAnswer,   // the service applies it; its answer never comes back
    };
    explicit Proxy(const std::string& serviceUrl);
    ~Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
    std::string url() const;
    void setMode(Mode mode);
    // Exchange requests seen, forwarded to the service, answered to the game.
    int seen() const { return m_seen; }
    int forwarded() const { return m_forwarded; }
    int answered() const { return m_answered; }

private:
    std::string m_serviceUrl;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    std::atomic<Mode> m_mode{Mode::pass};
    std::atomic<int> m_generation{0}, m_seen{0}, m_forwarded{0}, m_answered{0};
    std::atomic<bool> m_stopping{false};
};

}  // namespace e2e

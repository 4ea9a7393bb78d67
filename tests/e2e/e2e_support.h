// Processes for the end-to-end tests: the real gridora-service on a free
// loopback port with a temporary SQLite database, and the real launcher,
// headless with the Java host, driven by scripts. Each run of the game is a
// process of its own, as a player's device would be.
#pragma once

#include <string>
#include <sys/types.h>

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

}  // namespace e2e

// Real gridora-service processes for the tests: started on a free port with a
// generated settings file, asked over HTTP as the game asks, and stopped (or
// killed with SIGKILL) by their process id.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace pgtest {

using testsupport::TempDir;

// The settings every test instance shares: the credential and cipher keys,
// cheap password hashing, and one outbox folder for the reset mails.
struct ServiceSettings {
    std::string credential = "dGVzdDpzZWNyZXQ=";
    std::string key1 = "test key one 0123456789";
    std::string key2 = "test key two 9876543210";
    std::filesystem::path outbox;
    // Writes the settings file into `dir` and returns its path.
    std::filesystem::path write(const std::filesystem::path& dir) const;
};

class ServiceProcess {
public:
    // Starts `gridora-service --db DB --config CONFIG --listen 127.0.0.1:0` and
    // waits until it listens; fails the test when it does not.
    ServiceProcess(const std::string& db, const std::filesystem::path& config, const std::filesystem::path& logFile);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool isRunning() const { return m_pid > 0; }
    int port() const { return m_port; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void kill9();

    // POSTs a JSON body to a protocol path with the authorisation header;
    // the answer's body, or "" when no answer came.
    std::string post(const std::string& path, const std::string& json, const std::string& credential) const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// The text of a string member of a JSON object ("" when missing).
std::string member(const std::string& json, const char* name);

}  // namespace pgtest

#include "scratch_db.h"

namespace pgtest {

// Two instances on one fresh PostgreSQL database, as behind a load balancer.
class TwoInstancesFixture : public ::testing::Test {
protected:
    void SetUp() override;
    ServiceProcess& instance(int i) { return i % 2 ? *m_b : *m_a; }
    // POSTs through instance i % 2 with the settings' credential.
    std::string post(int i, const std::string& path, const std::string& body) {
        return instance(i).post(path, body, m_settings.credential);
    }
    // A field sealed with the host's credential cipher and the settings' keys.
    std::string sealed(const std::string& plain) const;

    ScratchDb m_db;
    TempDir m_dir;
    ServiceSettings m_settings;
    std::unique_ptr<ServiceProcess> m_a, m_b;
};

}  // namespace pgtest

// A fresh, empty database on the throw-away PostgreSQL that ctest starts (the
// `pg` fixture, scripts/pg-scratch), dropped again when the test ends. Each test
// gets its own, so the tests run in parallel without seeing each other's rows.
#pragma once

#include <string>

namespace pgtest {

// The server's URL from the fixture's state file (GRIDORA_TEST_PG_STATE, by
// default the build tree's), or GRIDORA_TEST_PG_URL; empty when neither is there.
std::string serverUrl();

class ScratchDb {
public:
    ScratchDb();  // fails the test (not a skip) when no server is configured
    ~ScratchDb();
    ScratchDb(const ScratchDb&) = delete;
    ScratchDb& operator=(const ScratchDb&) = delete;

    const std::string& url() const { return m_url; }
    const std::string& name() const { return m_name; }
    // Runs one SQL text on the scratch database and returns the first value of
    // the first row ("" for none); for checks that look past the service.
    std::string scalar(const std::string& sql) const;

private:
    std::string m_server;
    std::string m_name;
    std::string m_url;
};

}  // namespace pgtest

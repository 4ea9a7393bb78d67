/*
 * Each statement runs on a short-lived connection of its own. The constructor finds the server and
 * creates a database there under a random name, and later checks use the same URL with that name
 * put in. An empty name means that no database was made, and the destructor then does nothing.
 */
#include "scratch_db.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace pgtest {
namespace {

std::string runOn(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    std::string value, error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, sql.c_str());
        ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(r);
        else if (PQntuples(r) > 0 && PQnfields(r) > 0)
            value = PQgetvalue(r, 0, 0);
        PQclear(r);
    }
    PQfinish(conn);
    // Thrown only after the result and the connection are released, so a failing statement leaks
    // neither.
    if (!error.empty()) throw std::runtime_error(error);
    return value;
}

// postgresql://user:pw@host:port/DB[?…] with DB replaced.
std::string withDatabase(const std::string& url, const std::string& db) {
    size_t scheme = url.find("://");
    size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    size_t query = url.find('?');
    std::string base = slash == std::string::npos ? url.substr(0, query) : url.substr(0, slash);
    std::string tail = query == std::string::npos ? "" : url.substr(query);
    return base + "/" + db + tail;
}

}  // namespace

std::string serverUrl() {
    const char* state = std::getenv("GRIDORA_TEST_PG_STATE");
#ifdef GRIDORA_PG_STATE
    if (!state) state = GRIDORA_PG_STATE;
#endif
    if (state) {
        std::ifstream in(state);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("PG_URL=", 0) == 0) return line.substr(7);
    }
    if (const char* url = std::getenv("GRIDORA_TEST_PG_URL")) return url;
    return {};
}

ScratchDb::ScratchDb() : m_server(serverUrl()) {
    if (m_server.empty()) {
        ADD_FAILURE() << "no PostgreSQL for this test: run it through ctest (fixture pg) "
                         "or set GRIDORA_TEST_PG_URL";
        return;
    }
    std::random_device rd;
    m_name = "t" + std::to_string(rd()) + std::to_string(rd());
    runOn(m_server, "CREATE DATABASE " + m_name);
    m_url = withDatabase(m_server, m_name);
}

ScratchDb::~ScratchDb() {
    if (m_name.empty()) return;
    // An exception leaving a destructor would end the whole test program, so it is reported as a
    // failure instead.
    try {
        // PostgreSQL cannot drop the database a session is connected to, hence the server's URL.
        // FORCE ends sessions that are still open.
        runOn(m_server, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    } catch (const std::exception& e) {
        ADD_FAILURE() << "dropping " << m_name << ": " << e.what();
    }
}

std::string ScratchDb::scalar(const std::string& sql) const { return runOn(m_url, sql); }

}  // namespace pgtest

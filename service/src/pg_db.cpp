// The PostgreSQL driver (libpq from Debian). Each connection prepares a
// statement the first time it sees its text and keeps it. Writing
// transactions run at PostgreSQL's READ COMMITTED: the store's writes lock the
// row they depend on first (the device row, an account's balance in one
// UPDATE) and change shared counters with atomic upserts in one order, so row
// locks are enough, and hot counters queue instead of failing as SERIALIZABLE
// would make them. Reading transactions run at REPEATABLE READ (one snapshot).
// A deadlock or serialisation failure is reported busy; the store runs it again.
// The schema is created and migrated under one advisory lock (lockSchema), so
// instances that start together on an empty database run each migration once.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "pg_db.h"

namespace service::sql {
namespace {

// Type oids of the columns the store reads (server/catalog/pg_type.h values).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

// Any fixed number: the lock only has to be the same in every instance.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7325190461)";

bool isBusyState(const char* state) {
    if (!state) return false;
    const std::string s = state;
    // serialization failure, deadlock, lock not available
    return s == "40001" || s == "40P01" || s == "55P03";
}

std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

class PgConnection final : public Connection {
public:
    explicit PgConnection(const std::string& url) : m_conn(PQconnectdb(url.c_str())) {
        if (!m_conn) throw Error("out of memory opening a PostgreSQL connection");
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const std::string message = trimmed(PQerrorMessage(m_conn));
            PQfinish(m_conn);
            m_conn = nullptr;
            throw Error("cannot connect to PostgreSQL: " + message, true);
        }
        // Notices ("already exists, skipping") are not errors; keep them off stderr.
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
        configure();
    }

    ~PgConnection() override { PQfinish(m_conn); }

    // BEGIN is not sent on its own: it travels with the transaction's first
    // statement in one pipeline, one round trip fewer per transaction (the
    // service's time goes mostly into round trips). The store opens its
    // reading transactions as a plain "BEGIN" through exec(): they must see
    // one snapshot, which PostgreSQL gives at REPEATABLE READ (a transaction
    // that only reads never fails there).
    Rows exec(std::string_view sql, std::span<const Value> params) override {
        if (sql == "BEGIN") {
            m_pendingBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ";
            return {};
        }
        if (sql == "COMMIT" || sql == "ROLLBACK") {
            finish(sql == "COMMIT" ? "COMMIT" : "ROLLBACK");
            return {};
        }
        if (m_pendingBegin) {
            // Nothing has reached the server yet, so a dropped connection may be retried.
            const char* beginSql = m_pendingBegin;
            m_pendingBegin = nullptr;
            return retryOnceIfIdle([&] { return execOnce(sql, params, beginSql); });
        }
        return retryOnceIfIdle([&] { return execOnce(sql, params, nullptr); });
    }

    void begin() override { m_pendingBegin = "BEGIN"; }
    void commit() override { finish("COMMIT"); }
    void rollback() override {
        const bool begun = m_inTransaction;
        m_pendingBegin = nullptr;
        m_inTransaction = false;
        if (begun && PQstatus(m_conn) == CONNECTION_OK) PQclear(PQexec(m_conn, "ROLLBACK"));
    }
    bool ping() override {
        try {
            return !exec("SELECT 1", {}).empty();
        } catch (const Error&) {
            return false;
        }
    }
    void lockSchema() override { exec(kSchemaLock, {}); }

private:
    struct Result {
        explicit Result(PGresult* r) : m_r(r) {}
        ~Result() { PQclear(m_r); }
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        PGresult* get() const { return m_r; }
        PGresult* m_r;
    };

    // libpq learns that the server dropped an idle connection (a restart, a
    // proxy's idle limit) only when it next sends. Outside a transaction that
    // statement is sent once more on a fresh session: it was a BEGIN, a read,
    // or a score write, which applied twice leaves the same best scores.
    // Inside one it is not: that transaction is gone and the store must hear so.
    template <typename F>
    auto retryOnceIfIdle(F&& f) -> decltype(f()) {
        if (m_inTransaction) return f();
        try {
            return f();
        } catch (const Error&) {
            if (PQstatus(m_conn) == CONNECTION_OK) throw;
        }
        PQreset(m_conn);
        m_inTransaction = false;
        m_statements.clear();  // prepared statements died with the old session
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw Error("PostgreSQL connection lost: " + trimmed(PQerrorMessage(m_conn)), true);
        configure();
        return f();
    }

    // The store's statements are short index lookups whose best plan does not
    // depend on the values: planning them once per connection, not on every
    // run (PostgreSQL replans range queries each time), halves a rank's cost.
    // Without parallel workers: a generic plan guesses a "LIMIT $n" at a tenth
    // of the table, and at a million rows PostgreSQL would then gather the top
    // ten with worker processes, 25 ms instead of 0.2.
    void configure() {
        Result result(PQexec(m_conn, "SET plan_cache_mode = force_generic_plan; SET max_parallel_workers_per_gather = 0"));
        check(result.get());
    }

    static std::string formatReal(double d) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", d);
        return buffer;
    }

    Rows execOnce(std::string_view sql, std::span<const Value> params, const char* beginSql) {
        const std::string& name = prepare(sql);
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const Value& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v)) {
                values[i] = nullptr;
                continue;
            }
            if (const auto* n = std::get_if<int64_t>(&v)) texts[i] = std::to_string(*n);
            else if (const auto* d = std::get_if<double>(&v)) texts[i] = formatReal(*d);
            else texts[i] = std::get<std::string>(v);
            values[i] = texts[i].c_str();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        const int n = static_cast<int>(params.size());
        if (!beginSql) {
            Result result(PQexecPrepared(m_conn, name.c_str(), n, values.data(), lengths.data(), nullptr, 0));
            check(result.get());
            return toRows(result.get());
        }
        if (PQenterPipelineMode(m_conn) != 1) throw Error("PostgreSQL: cannot start a pipeline", false);
        PQsendQueryParams(m_conn, beginSql, 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQsendQueryPrepared(m_conn, name.c_str(), n, values.data(), lengths.data(), nullptr, 0);
        PQpipelineSync(m_conn);
        // Each command's result is followed by a null; the sync ends the pipeline.
        Result begun(PQgetResult(m_conn));
        PQclear(PQgetResult(m_conn));
        Result result(PQgetResult(m_conn));
        PQclear(PQgetResult(m_conn));
        for (int i = 0; i < 8; ++i) {
            PGresult* r = PQgetResult(m_conn);
            const bool synced = r && PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (synced || PQstatus(m_conn) != CONNECTION_OK) break;
        }
        PQexitPipelineMode(m_conn);
        check(begun.get());
        m_inTransaction = true;  // from here a failure needs the store's rollback
        check(result.get());
        return toRows(result.get());
    }

    // Ends a transaction; one that never sent a statement was never begun.
    void finish(const char* sql) {
        const bool begun = m_inTransaction;
        m_pendingBegin = nullptr;
        m_inTransaction = false;
        if (begun) run(sql);
    }

    void run(const char* sql) {
        Result result(PQexec(m_conn, sql));
        check(result.get());
    }

    const std::string& prepare(std::string_view sql) {
        auto it = m_statements.find(std::string(sql));
        if (it != m_statements.end()) return it->second;
        std::string name = "s" + std::to_string(m_statements.size() + 1);
        Result result(PQprepare(m_conn, name.c_str(), std::string(sql).c_str(), 0, nullptr));
        check(result.get());
        return m_statements.emplace(std::string(sql), std::move(name)).first->second;
    }

    void check(PGresult* r) {
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const std::string message = trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn));
        if (state && std::string(state) == "23505") throw ConstraintError(message);
        // A connection lost outside a transaction is worth another try on a fresh one.
        const bool lost = PQstatus(m_conn) != CONNECTION_OK;
        throw Error(message.empty() ? "PostgreSQL connection lost" : message,
                    isBusyState(state) || (lost && !m_inTransaction));
    }

    static Rows toRows(PGresult* r) {
        const int n = PQntuples(r), cols = PQnfields(r);
        Rows rows;
        rows.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Row row;
            row.columns.reserve(static_cast<size_t>(cols));
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(r, i, c)) {
                    row.columns.emplace_back(nullptr);
                    continue;
                }
                const char* text = PQgetvalue(r, i, c);
                switch (PQftype(r, c)) {
                    case kInt8:
                    case kInt4:
                    case kInt2: row.columns.emplace_back(int64_t{std::strtoll(text, nullptr, 10)}); break;
                    case kFloat8:
                    case kFloat4:
                    case kNumeric: row.columns.emplace_back(std::strtod(text, nullptr)); break;
                    case kBool: row.columns.emplace_back(int64_t{text[0] == 't' ? 1 : 0}); break;
                    default:
                        row.columns.emplace_back(std::string(text, static_cast<size_t>(PQgetlength(r, i, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    PGconn* m_conn;
    bool m_inTransaction = false;       // a BEGIN reached the server
    const char* m_pendingBegin = nullptr;  // a BEGIN to send with the next statement
    std::unordered_map<std::string, std::string> m_statements;  // SQL text -> statement name
};

class PgDatabase final : public Database {
public:
    explicit PgDatabase(std::string url) : m_url(std::move(url)) {}
    std::unique_ptr<Connection> connect() override { return std::make_unique<PgConnection>(m_url); }
    std::string engine() const override { return "postgresql"; }

private:
    std::string m_url;
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& url) {
    auto db = std::make_unique<PgDatabase>(url);
    db->connect();  // an unreachable server fails the start, not the first request
    return db;
}

}  // namespace service::sql

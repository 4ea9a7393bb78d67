// The database driver under the store: run one SQL statement with numbered
// parameters, in or out of a transaction. The store's SQL is written once for
// every engine: parameters are $1, $2, ... (a driver rewrites them if its engine
// wants another form), types are TEXT, BIGINT and DOUBLE PRECISION, and only
// INSERT ... ON CONFLICT, RETURNING and plain joins are used.
//
// A second engine plugs in by implementing Connection and Database and adding
// its URL scheme to openDatabase() (store_factory.cpp), e.g. "postgresql://".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace service::sql {

using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

// One result row; a column read as another type converts (NULL reads as 0 or "").
struct Row {
    std::vector<Value> columns;

    bool isNull(size_t i) const;
    int64_t integer(size_t i) const;
    double real(size_t i) const;
    std::string text(size_t i) const;
};
using Rows = std::vector<Row>;

// A row met by Connection::scan(): read in place, valid only during the call
// that is handed it (texts view the engine's buffer).
class RowView {
public:
    virtual ~RowView() = default;
    virtual bool isNull(size_t i) const = 0;
    virtual int64_t integer(size_t i) const = 0;
    virtual double real(size_t i) const = 0;
    virtual std::string_view text(size_t i) const = 0;
};
using EachRow = std::function<void(const RowView& row)>;

// Any failure of the engine. `busy` marks one worth retrying (a lock timeout,
// a serialisation failure); the store retries those a few times.
class Error : public std::runtime_error {
public:
    Error(const std::string& what, bool busy = false) : std::runtime_error(what), m_busy(busy) {}
    bool busy() const { return m_busy; }

private:
    bool m_busy;
};

// A unique-key violation: the store turns it into "name already taken".
class ConstraintError : public Error {
public:
    using Error::Error;
};

// One connection, used by one thread at a time.
class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement (prepared once per connection and kept) and returns its rows.
    virtual Rows exec(std::string_view sql, std::span<const Value> params = {}) = 0;
    // The same, handing each row on as it is read instead of keeping them all
    // (millions of rows, each with its texts, cost more to keep than to read).
    // This default runs exec().
    virtual void scan(std::string_view sql, std::span<const Value> params, const EachRow& each);
    // A transaction that writes; the engine must take its write locks so that
    // two of them never deadlock on a read followed by a write. (For a read
    // snapshot the store sends plain "BEGIN" and "COMMIT" through exec().)
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;  // never throws
    // True when the database answers a trivial query.
    virtual bool ping() = 0;
    // Inside a transaction: waits until no other instance is migrating the
    // schema (engines whose writers already exclude each other do nothing).
    virtual void lockSchema() {}

    Rows exec(std::string_view sql, std::initializer_list<Value> params) {
        return exec(sql, std::span<const Value>(params.begin(), params.size()));
    }
    void scan(std::string_view sql, std::initializer_list<Value> params, const EachRow& each) {
        scan(sql, std::span<const Value>(params.begin(), params.size()), each);
    }
};

class Database {
public:
    virtual ~Database() = default;
    virtual std::unique_ptr<Connection> connect() = 0;
    // The engine's name for logs and /healthz.
    virtual std::string engine() const = 0;
};

// "postgresql://..." and "postgres://..." need a driver that registers itself;
// anything else is a SQLite file path (or "file:" URI). Throws Error.
std::unique_ptr<Database> openDatabase(const std::string& url);

// The SQLite driver (WAL, busy time-out, prepared statement cache).
std::unique_ptr<Database> openSqlite(const std::string& path);

// Lets another driver register a URL scheme ("postgresql") at start-up.
using DatabaseFactory = std::unique_ptr<Database> (*)(const std::string& url);
void registerScheme(const std::string& scheme, DatabaseFactory factory);

}  // namespace service::sql

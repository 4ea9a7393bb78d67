// Choosing the database engine by the --db value, and the row accessors.
#include <cmath>
#include <map>
#include <mutex>

#include "service/sql.h"
#include "service/store.h"
#include "sql_store.h"
#include "pg_db.h"

namespace service::sql {
namespace {

// Guards the table behind schemes(): registerScheme writes it and openDatabase reads it only while
// holding this lock.
std::mutex g_mutex;
// A function-local static is built on the first call, so a driver may register from a static
// initializer in another source file. The reference comes back unlocked; the caller must already
// hold g_mutex.
std::map<std::string, DatabaseFactory>& schemes() {
    static std::map<std::string, DatabaseFactory> table;
    return table;
}

}  // namespace

bool Row::isNull(size_t i) const { return i >= columns.size() || std::holds_alternative<std::nullptr_t>(columns[i]); }

// Converts instead of failing: 2.9 gives 2, "12abc" gives 12, and null, NaN, infinity or a missing
// column gives 0. Use isNull to tell a stored 0 from no value.
int64_t Row::integer(size_t i) const {
    if (i >= columns.size()) return 0;
    const Value& v = columns[i];
    if (const auto* n = std::get_if<int64_t>(&v)) return *n;
    if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? static_cast<int64_t>(*d) : 0;
    if (const auto* s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double Row::real(size_t i) const {
    if (i >= columns.size()) return 0;
    const Value& v = columns[i];
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* n = std::get_if<int64_t>(&v)) return static_cast<double>(*n);
    if (const auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::string Row::text(size_t i) const {
    if (i >= columns.size()) return {};
    const Value& v = columns[i];
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    // std::to_string writes six decimals, so 1.5 reads as "1.500000".
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

void Connection::scan(std::string_view sql, std::span<const Value> params, const EachRow& each) {
    // A Row seen through the view; a text read of another type converts into `scratch`.
    struct View final : RowView {
        const Row* row = nullptr;
        mutable std::string scratch;
        bool isNull(size_t i) const override { return row->isNull(i); }
        int64_t integer(size_t i) const override { return row->integer(i); }
        double real(size_t i) const override { return row->real(i); }
        // A string column is returned as a view into the row itself. Any other column shares the
        // one scratch buffer, so reading a second such column overwrites the first result; copy
        // the text to keep it beyond that or beyond the callback.
        std::string_view text(size_t i) const override {
            if (i < row->columns.size())
                if (const auto* s = std::get_if<std::string>(&row->columns[i])) return *s;
            scratch = row->text(i);
            return scratch;
        }
    } view;
    for (const Row& r : exec(sql, params)) {
        view.row = &r;
        each(view);
    }
}

// Registering a scheme again replaces its factory.
void registerScheme(const std::string& scheme, DatabaseFactory factory) {
    std::lock_guard lock(g_mutex);
    schemes()[scheme] = factory;
}

std::unique_ptr<Database> openDatabase(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon != std::string::npos) {
        const std::string scheme = url.substr(0, colon);
        DatabaseFactory factory = nullptr;
        {
            // The lock covers only the lookup. The factory runs after it is released, so slow
            // opening blocks nobody and a factory may itself call registerScheme.
            std::lock_guard lock(g_mutex);
            const auto it = schemes().find(scheme);
            if (it != schemes().end()) factory = it->second;
        }
        // Reached only when no factory is registered, so a registered "postgres" driver takes
        // precedence over the built-in one.
        if (!factory && (scheme == "postgresql" || scheme == "postgres")) return openPostgres(url);
        if (!factory) throw Error("no database driver for \"" + scheme + "://\" in this build");
        return factory(url);
    }
    // Without "://" the whole string goes to SQLite, so "scores.db" needs no scheme.
    return openSqlite(url);
}

}  // namespace service::sql

namespace service {

std::unique_ptr<Store> openStore(const std::string& dbUrl) {
    return std::make_unique<SqlStore>(sql::openDatabase(dbUrl));
}

}  // namespace service

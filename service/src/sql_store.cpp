// Every rule's SQL, written once for SQLite and PostgreSQL alike (the change
// log's position is the one place where the engines differ).
//
// Ranks and lists are answered from the instance's memory (LiveRanks), kept
// current by score_log: every score write appends one entry in the same
// transaction as its best scores, and a read first applies the entries it
// has not seen. `best` stays the record the memory loads from; its `seq` is
// the log id of the entry that set the score, so a loaded board and one
// built from the log order equal scores alike.
//
// Log positions. SQLite runs one writer at a time, so ids become visible in
// order and "id > last id seen" misses nothing. PostgreSQL hands out ids
// before commit, so an id can become visible after a higher one. There each
// entry keeps its writer's transaction id, and a read asks, in one
// snapshot, for the entries with `writer` >= the xmin of the previous read's
// snapshot: a transaction that commits later was still running then (its
// id is at least that xmin) or began after it.
//
// Locking. Each score write first updates its device row, which in PostgreSQL
// holds that row's lock to the end of the transaction, so two writes for one
// device never race on its best scores or its version.
#include "sql_store.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include "live_ranks.h"
#include "periods.h"
#include "write_combiner.h"

namespace service {
namespace {

using sql::Connection;
using sql::Value;

constexpr int kRetries = 5;
// Log entries older than this go; an instance further behind reloads its boards.
constexpr int64_t kLogKeepSeconds = 300;
// How often an instance trims the log, at most.
constexpr int64_t kTrimEverySeconds = 30;
// Ended rate-limit windows deleted with each counted failure: more than one
// row a failure, so the table never holds many more rows than open windows.
constexpr int64_t kPruneBatch = 16;
// PostgreSQL score writes in one statement at most.
constexpr size_t kMaxBatch = 64;

struct Migration {
    int64_t version;
    std::vector<const char*> statements;
    // Run after the shared ones, on that engine only.
    std::vector<const char*> sqlite = {}, postgresql = {};
};

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {1,
         {
             "CREATE TABLE devices (did TEXT PRIMARY KEY, game TEXT NOT NULL, pid TEXT,"
             " name TEXT NOT NULL DEFAULT '', city TEXT NOT NULL DEFAULT '', cont TEXT NOT NULL DEFAULT '',"
             " backup TEXT, backup_at BIGINT, created BIGINT NOT NULL)",
             "CREATE INDEX devices_by_account ON devices (pid, game, backup_at)",
             "CREATE TABLE best (game TEXT NOT NULL, period TEXT NOT NULL, did TEXT NOT NULL,"
             " scr DOUBLE PRECISION NOT NULL, at BIGINT NOT NULL, PRIMARY KEY (game, period, did))",
             "CREATE INDEX best_order ON best (game, period, scr DESC, at, did)",
             "CREATE TABLE score_buckets (game TEXT NOT NULL, period TEXT NOT NULL, lvl BIGINT NOT NULL,"
             " b BIGINT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (game, period, lvl, b))",
             // The rank reads n beside the key: from the index alone.
             "CREATE INDEX score_buckets_counts ON score_buckets (game, period, lvl, b, n)",
             "CREATE TABLE accounts (pid TEXT PRIMARY KEY, public_id TEXT NOT NULL UNIQUE, uid TEXT NOT NULL,"
             " uid_key TEXT NOT NULL UNIQUE, email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE,"
             " name TEXT NOT NULL, city TEXT NOT NULL, cont TEXT NOT NULL, pass_hash TEXT NOT NULL,"
             " coins BIGINT NOT NULL DEFAULT 0, created BIGINT NOT NULL)",
             "CREATE INDEX accounts_by_coins ON accounts (coins)",
             "CREATE TABLE reset_tokens (token_hash TEXT PRIMARY KEY, pid TEXT NOT NULL, expires BIGINT NOT NULL)",
         }},
        {2,
         {
             // One row per limited key; `ends` is when its window closes.
             "CREATE TABLE rate_limits (scope TEXT NOT NULL, limit_key TEXT NOT NULL, ends BIGINT NOT NULL,"
             " n BIGINT NOT NULL, PRIMARY KEY (scope, limit_key))",
             "CREATE INDEX rate_limits_by_end ON rate_limits (ends)",
         }},
        {3,
         {
             // Coin exchanges a client named: a resent one is applied once.
             "CREATE TABLE coin_exchanges (pid TEXT NOT NULL, xid TEXT NOT NULL, delta BIGINT NOT NULL,"
             " applied BIGINT NOT NULL, PRIMARY KEY (pid, xid))",
         }},
        {4,
         {
             // Shown details change in the order of this version, bumped under the device's row lock.
             "ALTER TABLE devices ADD COLUMN ver BIGINT NOT NULL DEFAULT 0",
             "ALTER TABLE best ADD COLUMN seq BIGINT NOT NULL DEFAULT 0",
             // Kept rows keep their order (time, then device) below every new log id.
             "UPDATE best SET seq = r.n - 4611686018427387904 FROM (SELECT game AS g, period AS p, did AS d,"
             " ROW_NUMBER() OVER (ORDER BY at, did) AS n FROM best) r"
             " WHERE best.game = r.g AND best.period = r.p AND best.did = r.d",
             // Lists and ranks come from memory now.
             "DROP INDEX best_order",
             "DROP TABLE score_buckets",
             // The highest position trimmed off the log.
             "CREATE TABLE score_log_trim (id BIGINT PRIMARY KEY, upto BIGINT NOT NULL)",
             "INSERT INTO score_log_trim (id, upto) VALUES (1, 0)",
         },
         {
             "CREATE TABLE score_log (id INTEGER PRIMARY KEY AUTOINCREMENT, writer BIGINT, game TEXT NOT NULL,"
             " did TEXT NOT NULL, ver BIGINT NOT NULL, scr DOUBLE PRECISION, at BIGINT NOT NULL, name TEXT NOT NULL,"
             " city TEXT NOT NULL, cont TEXT NOT NULL, public_id TEXT NOT NULL, logged BIGINT NOT NULL)",
             "CREATE INDEX score_log_by_age ON score_log (logged)",
         },
         {
             "CREATE TABLE score_log (id BIGSERIAL PRIMARY KEY,"
             " writer BIGINT NOT NULL DEFAULT (pg_current_xact_id()::text::bigint), game TEXT NOT NULL,"
             " did TEXT NOT NULL, ver BIGINT NOT NULL, scr DOUBLE PRECISION, at BIGINT NOT NULL, name TEXT NOT NULL,"
             " city TEXT NOT NULL, cont TEXT NOT NULL, public_id TEXT NOT NULL, logged BIGINT NOT NULL)",
             "CREATE INDEX score_log_by_writer ON score_log (writer)",
             "CREATE INDEX score_log_by_age ON score_log (logged)",
         }},
        {5,
         {
             // A backup changes no indexed column any more: an update can stay
             // on its page. An account has a few devices to sort.
             "DROP INDEX devices_by_account",
             "CREATE INDEX devices_by_account ON devices (pid, game)",
         },
         {},
         {
             // Every write appended to these indexes' last pages, where the
             // writers queued: the reader needs the writer's, the trim goes by
             // transaction ids, and the sequence alone keeps ids unique.
             "ALTER TABLE score_log DROP CONSTRAINT score_log_pkey",
             "DROP INDEX score_log_by_age",
             // Room on each page for a row's next version (set for pages
             // written from now on).
             "ALTER TABLE devices SET (fillfactor = 80)",
             "ALTER TABLE best SET (fillfactor = 80)",
         }},
        {6,
         {},
         {
             // A board loads from this index alone, in key order, however
             // the rows lie in the table (in the order devices first scored).
             "CREATE INDEX best_board ON best (game, period, did, scr, seq)",
         },
         {}},
    };
    return list;
}

// Runs f(connection) in a writing transaction, again when the engine reports
// a lock time-out or a serialisation failure.
template <typename F>
auto inTransaction(Connection& c, F&& f) {
    for (int attempt = 1;; ++attempt) {
        try {
            c.begin();
            if constexpr (std::is_void_v<decltype(f(c))>) {
                f(c);
                c.commit();
                return;
            } else {
                auto result = f(c);
                c.commit();
                return result;
            }
        } catch (const sql::Error& e) {
            c.rollback();
            if (!e.busy() || attempt >= kRetries) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * attempt));
        } catch (...) {
            c.rollback();
            throw;
        }
    }
}

constexpr const char* kAccountColumns =
    "SELECT pid, public_id, uid, uid_key, email, email_key, name, city, cont, pass_hash, coins, created FROM accounts ";

int64_t wallClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The best-score upsert for n periods in one statement: a score replaces the
// kept one only when higher, so the first device to reach a score keeps its place.
const std::string& bestUpsert(size_t periods) {
    static const std::vector<std::string> byCount = [] {
        std::vector<std::string> list(8);
        for (size_t n = 1; n < list.size(); ++n) {
            std::string q = "INSERT INTO best (game, period, did, scr, at, seq) VALUES ";
            for (size_t i = 0; i < n; ++i)
                q += (i ? ", " : "") + std::string("($1, $") + std::to_string(6 + i) + ", $2, $3, $4, $5)";
            list[n] = q + " ON CONFLICT (game, period, did) DO UPDATE SET scr = excluded.scr, at = excluded.at,"
                          " seq = excluded.seq WHERE excluded.scr > best.scr";
        }
        return list;
    }();
    if (periods == 0 || periods >= byCount.size()) throw sql::Error("a score counts in 1 to 7 periods");
    return byCount[periods];
}

// PostgreSQL runs the whole score write as one statement on its own, one
// round trip: the device row first (its lock orders two writes for one
// device), then the log entry from its RETURNING, then the best scores from
// the entry's. $1 name, $2 city, $3 cont, $4 did, $5 game, $6 score,
// $7 time, $8 wall clock, $9 the backup (when kept), then the periods.
const std::string& pgScoreWrite(size_t periods, bool backup) {
    static const auto build = [](size_t n, bool withBackup) {
        const size_t first = withBackup ? 10 : 9;
        std::string q = "WITH d AS (UPDATE devices SET name = $1, city = $2, cont = $3, ver = ver + 1";
        if (withBackup) q += ", backup = $9, backup_at = $7";
        q += " WHERE did = $4 AND game = $5 RETURNING did, ver, pid),"
             " l AS (INSERT INTO score_log (game, did, ver, scr, at, name, city, cont, public_id, logged)"
             " SELECT $5::text, d.did, d.ver, $6::double precision, $7::bigint, $1::text, $2::text, $3::text,"
             " COALESCE((SELECT a.public_id FROM accounts a WHERE a.pid = d.pid), ''), $8::bigint FROM d RETURNING id),"
             " b AS (INSERT INTO best (game, period, did, scr, at, seq)"
             " SELECT $5::text, p.period, $4::text, $6::double precision, $7::bigint, l.id FROM l CROSS JOIN (VALUES ";
        for (size_t i = 0; i < n; ++i) q += (i ? ", ($" : "($") + std::to_string(first + i) + "::text)";
        return q + ") AS p(period) ON CONFLICT (game, period, did) DO UPDATE SET scr = excluded.scr,"
                   " at = excluded.at, seq = excluded.seq WHERE excluded.scr > best.scr)"
                   " SELECT id FROM l";
    };
    static const std::vector<std::array<std::string, 2>> byCount = [&] {
        std::vector<std::array<std::string, 2>> list(8);
        for (size_t n = 1; n < list.size(); ++n) list[n] = {build(n, false), build(n, true)};
        return list;
    }();
    if (periods == 0 || periods >= byCount.size()) throw sql::Error("a score counts in 1 to 7 periods");
    return byCount[periods][backup ? 1 : 0];
}

// Many score writes as one statement on PostgreSQL, each value an array of
// one element per write ($9 and $10 pair each write's number, from 1, with
// each of its periods): the same three steps as pgScoreWrite. Returns the
// numbers of the writes whose device exists. $8 is the wall clock.
constexpr const char* kPgScoreBatch =
    "WITH w AS (SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::text[],"
    " $6::double precision[], $7::bigint[], $11::text[]) WITH ORDINALITY"
    " AS w(name, city, cont, did, game, scr, at, backup, n)),"
    " d AS (UPDATE devices SET name = w.name, city = w.city, cont = w.cont, ver = devices.ver + 1,"
    " backup = COALESCE(w.backup, devices.backup),"
    " backup_at = CASE WHEN w.backup IS NULL THEN devices.backup_at ELSE w.at END"
    " FROM w WHERE devices.did = w.did AND devices.game = w.game RETURNING w.n, devices.ver, devices.pid),"
    " l AS (INSERT INTO score_log (game, did, ver, scr, at, name, city, cont, public_id, logged)"
    " SELECT w.game, w.did, d.ver, w.scr, w.at, w.name, w.city, w.cont,"
    " COALESCE((SELECT a.public_id FROM accounts a WHERE a.pid = d.pid), ''), $8::bigint"
    " FROM d JOIN w ON w.n = d.n ORDER BY w.n RETURNING id, did),"
    " b AS (INSERT INTO best (game, period, did, scr, at, seq)"
    " SELECT w.game, p.period, w.did, w.scr, w.at, l.id FROM l JOIN w ON w.did = l.did"
    " JOIN unnest($9::bigint[], $10::text[]) AS p(n, period) ON p.n = w.n"
    " ON CONFLICT (game, period, did) DO UPDATE SET scr = excluded.scr, at = excluded.at,"
    " seq = excluded.seq WHERE excluded.scr > best.scr)"
    " SELECT n FROM d";

// An array parameter in PostgreSQL's text form; nullopt is NULL.
class PgArray {
public:
    void add(const std::optional<std::string>& value) {
        m_text += m_text.size() > 1 ? "," : "";
        if (!value) {
            m_text += "NULL";
            return;
        }
        m_text += '"';
        for (char ch : *value) {
            if (ch == '"' || ch == '\\') m_text += '\\';
            m_text += ch;
        }
        m_text += '"';
    }
    void add(int64_t n) { m_text += (m_text.size() > 1 ? "," : "") + std::to_string(n); }
    void add(double d) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", d);
        m_text += (m_text.size() > 1 ? "," : "") + std::string(buffer);
    }
    Value value() const { return m_text + "}"; }

private:
    std::string m_text = "{";
};

constexpr const char* kLogInsert =
    "INSERT INTO score_log (game, did, ver, scr, at, name, city, cont, public_id, logged)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id";

}  // namespace

// A pooled connection, back in the pool when the lease ends, unless its
// engine failed (it may be broken): then it is dropped.
class SqlStore::Lease {
public:
    explicit Lease(SqlStore& store) : m_store(store), m_connection(store.acquire()) {}
    ~Lease() {
        if (std::uncaught_exceptions() == m_exceptions) m_store.release(std::move(m_connection));
    }
    Connection& operator*() { return *m_connection; }
    Connection* operator->() { return m_connection.get(); }

private:
    SqlStore& m_store;
    std::unique_ptr<Connection> m_connection;
    int m_exceptions = std::uncaught_exceptions();
};

SqlStore::SqlStore(std::unique_ptr<sql::Database> db)
    : m_db(std::move(db)), m_postgres(m_db->engine() == "postgresql") {
    migrate();
    if (!m_postgres) {
        m_watch = m_db->connect();
        m_watch->exec("PRAGMA busy_timeout = 0", {});
    }
    if (m_postgres)
        m_combiner = std::make_unique<WriteCombiner>(
            WriteCombiner::Runner{.batch = [this](const std::vector<const ScoreWrite*>& w) { return recordBatch(w); },
                                  .one = [this](const ScoreWrite& w) { return recordAlone(w); }},
            kMaxBatch, kWriteStatementsAtOnce);
    m_ranks = std::make_unique<LiveRanks>(LiveRanks::Source{
        .load = [this](const std::string& game, const std::string& period, RankMemory::Load& load) {
            return loadBoard(game, period, load);
        },
        .read = [this](int64_t cursor) { return readLog(cursor); },
        .version = m_watch ? std::function<std::optional<int64_t>()>([this] { return dataVersion(); }) : nullptr,
    });
}

SqlStore::~SqlStore() = default;

int64_t SqlStore::schemaVersion() { return migrations().back().version; }

std::unique_ptr<Connection> SqlStore::acquire() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto c = std::move(m_idle.back());
            m_idle.pop_back();
            return c;
        }
    }
    return m_db->connect();
}

void SqlStore::release(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(connection));
}

// Each migration is one transaction with its version row, so a crash in the
// middle leaves the previous version whole and the next start runs it again.
void SqlStore::migrate() {
    Lease c(*this);
    inTransaction(*c, [](Connection& tx) {
        tx.lockSchema();
        tx.exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)", {});
    });
    for (const Migration& m : migrations()) {
        inTransaction(*c, [&](Connection& tx) {
            tx.lockSchema();
            const auto rows = tx.exec("SELECT COALESCE(MAX(version), 0) FROM schema_version", {});
            if (rows[0].integer(0) >= m.version) return;
            for (const char* statement : m.statements) tx.exec(statement, {});
            for (const char* statement : m_postgres ? m.postgresql : m.sqlite) tx.exec(statement, {});
            tx.exec("INSERT INTO schema_version (version) VALUES ($1)", {m.version});
        });
    }
    const auto rows = c->exec("SELECT COALESCE(MAX(version), 0) FROM schema_version", {});
    if (rows[0].integer(0) > schemaVersion())
        throw sql::Error("the database was written by a newer version of the service (schema " +
                         std::to_string(rows[0].integer(0)) + ")");
}

bool SqlStore::healthy() {
    try {
        Lease c(*this);
        return c->ping();
    } catch (const sql::Error&) {
        return false;
    }
}

bool SqlStore::takesWrites() {
    try {
        Lease c(*this);
        inTransaction(*c, [](Connection& tx) {
            tx.exec("UPDATE schema_version SET version = version"
                    " WHERE version = (SELECT MAX(version) FROM schema_version)", {});
        });
        return true;
    } catch (const sql::Error&) {
        return false;
    }
}

void SqlStore::createDevice(const std::string& did, const std::string& game, int64_t now) {
    Lease c(*this);
    inTransaction(*c, [&](Connection& tx) {
        tx.exec("INSERT INTO devices (did, game, created) VALUES ($1, $2, $3)", {did, game, now});
    });
}

// On PostgreSQL through the combiner: one statement for many writes when
// they arrive together, the single statement otherwise.
bool SqlStore::recordScore(const ScoreWrite& w) {
    const bool recorded = m_combiner ? m_combiner->write(w) : recordAlone(w);
    if (recorded) trimLog();
    return recorded;
}

// SQLite: three statements in one transaction, the device row (its version,
// its account), the log entry, and the best scores of every period at once.
bool SqlStore::recordAlone(const ScoreWrite& w) {
    Lease c(*this);
    if (m_postgres) {
        std::vector<Value> params{w.name, w.city, w.cont, w.did, w.game, w.scr, w.now, wallClock()};
        if (w.backup) params.emplace_back(*w.backup);
        for (const std::string& period : w.periods) params.emplace_back(period);
        for (int attempt = 1;; ++attempt) {
            try {
                return !c->exec(pgScoreWrite(w.periods.size(), w.backup.has_value()), params).empty();
            } catch (const sql::Error& e) {
                if (!e.busy() || attempt >= kRetries) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(2 * attempt));
            }
        }
    }
    return inTransaction(*c, [&](Connection& tx) {
        const auto found =
            w.backup ? tx.exec("UPDATE devices SET name = $1, city = $2, cont = $3, backup = $4, backup_at = $5,"
                               " ver = ver + 1 WHERE did = $6 AND game = $7 RETURNING ver,"
                               " COALESCE((SELECT public_id FROM accounts WHERE accounts.pid = devices.pid), '')",
                               {w.name, w.city, w.cont, *w.backup, w.now, w.did, w.game})
                     : tx.exec("UPDATE devices SET name = $1, city = $2, cont = $3, ver = ver + 1"
                               " WHERE did = $4 AND game = $5 RETURNING ver,"
                               " COALESCE((SELECT public_id FROM accounts WHERE accounts.pid = devices.pid), '')",
                               {w.name, w.city, w.cont, w.did, w.game});
        if (found.empty()) return false;
        const int64_t seq = tx.exec(kLogInsert, {w.game, w.did, found[0].integer(0), w.scr, w.now, w.name, w.city,
                                                 w.cont, found[0].text(1), wallClock()})[0]
                                .integer(0);
        std::vector<Value> params{w.game, w.did, w.scr, w.now, seq};
        for (const std::string& period : w.periods) params.emplace_back(period);
        tx.exec(bestUpsert(w.periods.size()), params);
        return true;
    });
}

// One statement, no retry of its own: the combiner runs the writes of a
// failed batch again one by one. Sorted by device, so that two instances'
// batches lock device rows in one order and do not deadlock.
std::vector<bool> SqlStore::recordBatch(const std::vector<const ScoreWrite*>& writes) {
    std::vector<size_t> order(writes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return writes[a]->did < writes[b]->did; });
    PgArray names, cities, conts, dids, games, scores, times, backups, periodOf, periods;
    for (size_t k = 0; k < order.size(); ++k) {
        const ScoreWrite& w = *writes[order[k]];
        names.add(w.name);
        cities.add(w.city);
        conts.add(w.cont);
        dids.add(w.did);
        games.add(w.game);
        scores.add(w.scr);
        times.add(w.now);
        backups.add(w.backup);
        for (const std::string& period : w.periods) {
            periodOf.add(static_cast<int64_t>(k + 1));
            periods.add(period);
        }
    }
    Lease c(*this);
    const auto rows = c->exec(kPgScoreBatch, {names.value(), cities.value(), conts.value(), dids.value(),
                                              games.value(), scores.value(), times.value(), wallClock(),
                                              periodOf.value(), periods.value(), backups.value()});
    std::vector<bool> recorded(writes.size(), false);
    for (const sql::Row& r : rows) {
        const int64_t n = r.integer(0);
        if (n < 1 || n > static_cast<int64_t>(order.size())) throw sql::Error("a batch answered an unknown write");
        recorded[order[static_cast<size_t>(n - 1)]] = true;
    }
    return recorded;
}

// The lists show the account's public id: the link is a log entry too.
AccountResult SqlStore::linkDevice(const std::string& game, const std::string& did, const std::string& pid) {
    Lease c(*this);
    return inTransaction(*c, [&](Connection& tx) {
        const auto account = tx.exec("SELECT public_id FROM accounts WHERE pid = $1", {pid});
        if (account.empty()) return AccountResult::unknown;
        const auto rows = tx.exec("UPDATE devices SET pid = $1, ver = ver + 1 WHERE did = $2 AND game = $3"
                                  " RETURNING ver, name, city, cont, created",
                                  {pid, did, game});
        if (rows.empty()) return AccountResult::unknown;
        const sql::Row& d = rows[0];
        tx.exec(kLogInsert, {game, did, d.integer(0), nullptr, d.integer(4), d.text(1), d.text(2), d.text(3),
                             account[0].text(0), wallClock()});
        return AccountResult::ok;
    });
}

std::optional<std::string> SqlStore::latestBackup(const std::string& game, const std::string& pid) {
    Lease c(*this);
    const auto rows = c->exec(
        "SELECT backup FROM devices WHERE pid = $1 AND game = $2 AND backup IS NOT NULL"
        " ORDER BY backup_at DESC, did LIMIT 1",
        {pid, game});
    if (rows.empty()) return std::nullopt;
    return rows[0].text(0);
}

ScoreList SqlStore::scoreList(const ListQuery& q) { return m_ranks->list(q); }

std::optional<ScoreList> SqlStore::scoreListNow(const ListQuery& q, std::chrono::steady_clock::time_point arrived) {
    return m_ranks->listNow(q, arrived);
}

// A new read transaction on the watch connection compares the log's header
// with the one it saw last: the number changes with any commit by any other
// connection, in this process or another. Busy (a log being recovered) is
// "cannot tell", never a wait.
std::optional<int64_t> SqlStore::dataVersion() {
    std::lock_guard lock(m_watchMutex);
    try {
        const auto rows = m_watch->exec("PRAGMA data_version", {});
        if (!rows.empty()) return rows[0].integer(0);
    } catch (const sql::Error&) {
    }
    return std::nullopt;
}

std::optional<int64_t> SqlStore::rank(const std::string& game, const std::string& period, const std::string& did) {
    return m_ranks->rank(game, period, did);
}

namespace {

constexpr const char* kShown =
    "d.ver, d.name, d.city, d.cont, COALESCE(a.public_id, '') FROM devices d LEFT JOIN accounts a ON a.pid = d.pid";

}  // namespace

// One snapshot for the position and every row, so that the board is exactly
// the log up to that position. Rows are handed on as they are read, never
// kept as a result.
//
// PostgreSQL joins by hashing: one statement. SQLite would search the
// devices once for each of millions of rows; reading the scores and the
// game's devices each straight through is several times cheaper, unless the
// board holds few of the devices (a new day's): then device by device.
int64_t SqlStore::loadBoard(const std::string& game, const std::string& period, RankMemory::Load& load) {
    Lease c(*this);
    if (m_postgres) {
        c->exec("BEGIN", {});
        try {
            const int64_t position = c->exec("SELECT pg_snapshot_xmin(pg_current_snapshot())::text::bigint", {})[0]
                                         .integer(0);
            // In chunks: the driver keeps a statement's whole result.
            constexpr int64_t kChunk = 20000;
            const std::string chunk = std::string("SELECT b.did, b.scr, b.seq, ") + kShown +
                                      " JOIN best b ON b.did = d.did WHERE b.game = $1 AND b.period = $2"
                                      " AND b.did > $3 ORDER BY b.did LIMIT $4";
            for (std::string after;;) {
                int64_t rows = 0;
                c->scan(chunk, {game, period, after, kChunk}, [&](const sql::RowView& r) {
                    load.score(r.text(0), r.real(1), r.integer(2));
                    load.describe(r.text(0), r.integer(3), r.text(4), r.text(5), r.text(6), r.text(7));
                    after = r.text(0);
                    ++rows;
                });
                if (rows < kChunk) break;
            }
            c->exec("COMMIT", {});
            return position;
        } catch (...) {
            c->rollback();
            throw;
        }
    }
    return loadSqliteBoard(game, period, load, *c);
}

namespace {

// Begins a read transaction; the log's position it stands at.
int64_t beginAtPosition(Connection& c) {
    c.exec("BEGIN", {});
    return c.exec("SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'score_log'), 0)", {})[0].integer(0);
}

// For a straight read of a table, reads through SQLite's own small page
// cache instead of the mapped file: every page read through the map stays in
// the process's resident set, and for pages read one after another copying
// costs about as much as mapping. (The scores' connection keeps its map: that
// paid while their rows were searched one by one in the table; read from
// their covering index now, it was not measured again.)
class UnmappedReads {
public:
    explicit UnmappedReads(Connection& c) : m_c(c), m_mapped(c.exec("PRAGMA mmap_size", {})[0].integer(0)) {
        c.exec("PRAGMA mmap_size=0", {});
    }
    ~UnmappedReads() {
        try {
            m_c.exec("PRAGMA mmap_size=" + std::to_string(m_mapped), {});
        } catch (const sql::Error&) {
        }
    }
    UnmappedReads(const UnmappedReads&) = delete;
    UnmappedReads& operator=(const UnmappedReads&) = delete;

private:
    Connection& m_c;
    int64_t m_mapped;
};

}  // namespace

// A large board reads its scores and the game's devices at once, on two
// connections, one core each. Both must see the same data: every write that
// changes a board appends to the log in its transaction, and SQLite commits
// one transaction at a time, so two snapshots at the same log position hold
// the same scores, devices and public ids.
int64_t SqlStore::loadSqliteBoard(const std::string& game, const std::string& period, RankMemory::Load& load,
                                  Connection& c) {
    try {
        const int64_t position = beginAtPosition(c);
        // Devices are never deleted: the highest rowid is about how many there are.
        const int64_t devices = c.exec("SELECT COALESCE(MAX(rowid), 0) FROM devices", {})[0].integer(0);
        // The all-time board holds about every device of its game: each one
        // becomes known while the scores are read beside.
        if (period == "all") {
            load.reserve(static_cast<size_t>(devices));
            Lease other(*this);
            const UnmappedReads straight(*other);  // reads the devices
            for (int attempt = 0; attempt < 4; ++attempt) {
                if (beginAtPosition(*other) == position) {
                    return loadSqliteBoardTwice(game, period, load, c, *other, position);
                }
                other->rollback();  // a write came between the two: try again
            }
        }
        c.scan(kBoardScores, {game, period},
               [&load](const sql::RowView& r) { load.score(r.text(0), r.real(1), r.integer(2)); });
        // A search costs about as much as reading this many devices.
        constexpr int64_t kSearchCost = 16;
        auto describe = [&load](std::string_view did, const sql::RowView& r, size_t from) {
            load.describe(did, r.integer(from), r.text(from + 1), r.text(from + 2), r.text(from + 3),
                          r.text(from + 4));
        };
        if (static_cast<int64_t>(load.size()) * kSearchCost >= devices) {
            c.scan(std::string("SELECT d.did, ") + kShown + " WHERE d.game = $1", {game},
                   [&](const sql::RowView& r) { describe(r.text(0), r, 1); });
        } else {
            const std::string one = std::string("SELECT ") + kShown + " WHERE d.did = $1";
            load.eachDevice([&](std::string_view did) {
                c.scan(one, {std::string(did)}, [&](const sql::RowView& r) { describe(did, r, 0); });
            });
        }
        c.exec("COMMIT", {});
        return position;
    } catch (...) {
        c.rollback();
        throw;
    }
}

// Both connections are in read transactions at `position`. The scores'
// thread numbers the board's devices as it reads them and then builds the
// board; this one reads the devices' details, keeping them in batches until
// every score is in, then indexes the scored devices and joins the details
// to them while the board is being built.
int64_t SqlStore::loadSqliteBoardTwice(const std::string& game, const std::string& period, RankMemory::Load& load,
                                       Connection& scores, Connection& devices, int64_t position) {
    std::mutex mutex;
    std::condition_variable change;
    bool scored = false, failed = false;
    std::exception_ptr failure;
    std::thread reader([&] {
        try {
            scores.scan(kBoardScores, {game, period},
                        [&load](const sql::RowView& r) { load.score(r.text(0), r.real(1), r.integer(2)); });
            scores.exec("COMMIT", {});
            {
                std::lock_guard lock(mutex);
                scored = true;
            }
            change.notify_all();
            load.build();
        } catch (...) {
            failure = std::current_exception();
            std::lock_guard lock(mutex);
            failed = true;
            change.notify_all();
        }
    });
    constexpr size_t kBatch = 65536;
    std::vector<RankMemory::Details> waiting(1);
    waiting.back().reserve(kBatch);
    bool indexed = false;
    // Once the scores are in: the index, then the batches read so far.
    auto joinIfScored = [&](bool wait) {
        if (!indexed) {
            std::unique_lock lock(mutex);
            if (wait) change.wait(lock, [&] { return scored || failed; });
            if (failed) throw sql::Error("the board's scores could not be read");
            if (!scored) return;
            lock.unlock();
            load.index();
            indexed = true;
        }
        for (const RankMemory::Details& d : waiting) load.describe(d);
        waiting.clear();
    };
    try {
        // Without a join: most devices have no account, and for those a join still costs a search.
        const std::string account = "SELECT public_id FROM accounts WHERE pid = $1";
        devices.scan("SELECT did, ver, name, city, cont, pid FROM devices WHERE game = $1", {game},
                     [&](const sql::RowView& r) {
                         std::string publicId;
                         if (!r.isNull(5)) {
                             const auto found = devices.exec(account, {std::string(r.text(5))});
                             if (!found.empty()) publicId = found[0].text(0);
                         }
                         waiting.back().add(r.text(0), r.integer(1), r.text(2), r.text(3), r.text(4), publicId);
                         if (waiting.back().size() < kBatch) return;
                         joinIfScored(false);
                         waiting.emplace_back().reserve(kBatch);
                     });
        devices.exec("COMMIT", {});
        joinIfScored(true);
    } catch (...) {
        reader.join();
        devices.rollback();
        if (failure) std::rethrow_exception(failure);
        throw;
    }
    reader.join();
    if (failure) std::rethrow_exception(failure);
    return position;
}

// One statement, so one snapshot: the trim mark, the entries and (on
// PostgreSQL) the snapshot's xmin, which is the next cursor.
LiveRanks::Changes SqlStore::readLog(int64_t cursor) {
    Lease c(*this);
    constexpr const char* kColumns =
        " l.id, l.game, l.did, l.ver, l.scr, l.at, l.name, l.city, l.cont, l.public_id FROM";
    static const std::string sqlite =
        std::string("SELECT m.upto, 0,") + kColumns +
        " (SELECT COALESCE((SELECT upto FROM score_log_trim WHERE id = 1), 0) AS upto) m"
        " LEFT JOIN score_log l ON l.id > $1 ORDER BY l.id";
    static const std::string postgres =
        std::string("SELECT m.upto, m.xmin,") + kColumns +
        " (SELECT COALESCE((SELECT upto FROM score_log_trim WHERE id = 1), 0) AS upto,"
        " pg_snapshot_xmin(pg_current_snapshot())::text::bigint AS xmin) m"
        " LEFT JOIN score_log l ON l.writer >= $1 ORDER BY l.id";
    const auto rows = c->exec(m_postgres ? postgres : sqlite, {cursor});
    LiveRanks::Changes changes;
    if (rows.empty()) return changes;
    const int64_t upto = rows[0].integer(0);
    changes.lost = m_postgres ? upto >= cursor : upto > cursor;
    changes.next = m_postgres ? rows[0].integer(1) : cursor;
    for (const sql::Row& r : rows) {
        if (r.isNull(2)) continue;  // the one row of an empty read
        LogEntry e{.order = r.integer(2), .game = r.text(3), .did = r.text(4), .ver = r.integer(5),
                   .scr = r.isNull(6) ? std::nullopt : std::optional<double>(r.real(6)), .at = r.integer(7),
                   .name = r.text(8), .city = r.text(9), .cont = r.text(10), .publicId = r.text(11)};
        if (!m_postgres) changes.next = std::max(changes.next, e.order);
        changes.entries.push_back(std::move(e));
    }
    return changes;
}

// By age, from time to time, in a transaction of its own after the write
// that triggered it has committed. The mark tells an instance whose cursor
// the trim passed that it missed entries. SQLite goes by the time logged;
// PostgreSQL by transaction ids this instance noted at each trim: every
// transaction below a snapshot's xmin had ended when the snapshot was
// taken, so a mark older than the keeping time bounds entries at least that
// old (the log keeps no index on its time).
void SqlStore::trimLog() {
    const int64_t now = wallClock();
    int64_t due = m_nextTrim.load();
    if (now < due || !m_nextTrim.compare_exchange_strong(due, now + kTrimEverySeconds)) return;
    try {
        Lease c(*this);
        if (m_postgres) {
            const int64_t xmin = c->exec("SELECT pg_snapshot_xmin(pg_current_snapshot())::text::bigint", {})[0].integer(0);
            int64_t below = 0;
            {
                std::lock_guard lock(m_mutex);
                m_trimMarks.emplace_back(now, xmin);
                while (!m_trimMarks.empty() && m_trimMarks.front().first <= now - kLogKeepSeconds) {
                    below = m_trimMarks.front().second;
                    m_trimMarks.pop_front();
                }
            }
            if (below == 0) return;
            inTransaction(*c, [&](Connection& tx) {
                tx.exec("DELETE FROM score_log WHERE writer < $1", {below});
                tx.exec("UPDATE score_log_trim SET upto = $1 WHERE id = 1 AND upto < $1", {below - 1});
            });
            return;
        }
        inTransaction(*c, [&](Connection& tx) {
            const auto top = tx.exec("SELECT MAX(id) FROM score_log WHERE logged < $1", {now - kLogKeepSeconds});
            if (top.empty() || top[0].isNull(0)) return;
            const int64_t upto = top[0].integer(0);
            tx.exec("DELETE FROM score_log WHERE logged < $1 AND id <= $2", {now - kLogKeepSeconds, upto});
            tx.exec("UPDATE score_log_trim SET upto = $1 WHERE id = 1 AND upto < $1", {upto});
        });
    } catch (const sql::Error&) {
        // The next write tries again; a longer log costs nothing but space.
        m_nextTrim = 0;
    }
}

AccountResult SqlStore::createAccount(const Account& a) {
    Lease c(*this);
    try {
        inTransaction(*c, [&](Connection& tx) {
            tx.exec("INSERT INTO accounts (pid, public_id, uid, uid_key, email, email_key, name, city, cont,"
                    " pass_hash, coins, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
                    {a.pid, a.publicId, a.uid, a.uidKey, a.email, a.emailKey, a.name, a.city, a.cont, a.passHash,
                     a.coins, a.created});
        });
        return AccountResult::ok;
    } catch (const sql::ConstraintError&) {
        return accountByUid(a.uidKey) ? AccountResult::uidTaken : AccountResult::emailTaken;
    }
}

std::optional<Account> SqlStore::accountWhere(const char* where, const std::string& key) {
    Lease c(*this);
    const auto rows = c->exec(std::string(kAccountColumns) + where, {key});
    if (rows.empty()) return std::nullopt;
    const auto& r = rows[0];
    Account a;
    a.pid = r.text(0);
    a.publicId = r.text(1);
    a.uid = r.text(2);
    a.uidKey = r.text(3);
    a.email = r.text(4);
    a.emailKey = r.text(5);
    a.name = r.text(6);
    a.city = r.text(7);
    a.cont = r.text(8);
    a.passHash = r.text(9);
    a.coins = r.integer(10);
    a.created = r.integer(11);
    return a;
}

std::optional<Account> SqlStore::accountByPid(const std::string& pid) { return accountWhere("WHERE pid = $1", pid); }
std::optional<Account> SqlStore::accountByUid(const std::string& k) { return accountWhere("WHERE uid_key = $1", k); }
std::optional<Account> SqlStore::accountByEmail(const std::string& k) {
    return accountWhere("WHERE email_key = $1", k);
}

AccountResult SqlStore::updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                                      const std::string& emailKey, const std::string& city, const std::string& cont,
                                      const std::string& passHash) {
    Lease c(*this);
    try {
        return inTransaction(*c, [&](Connection& tx) {
            const auto rows = tx.exec(
                "UPDATE accounts SET name = $1, email = $2, email_key = $3, city = $4, cont = $5,"
                " pass_hash = CASE WHEN $6 = '' THEN pass_hash ELSE $6 END WHERE pid = $7 RETURNING pid",
                {name, email, emailKey, city, cont, passHash, pid});
            return rows.empty() ? AccountResult::unknown : AccountResult::ok;
        });
    } catch (const sql::ConstraintError&) {
        return AccountResult::emailTaken;
    }
}

void SqlStore::addResetToken(const std::string& tokenHash, const std::string& pid, int64_t expires) {
    Lease c(*this);
    inTransaction(*c, [&](Connection& tx) {
        tx.exec("INSERT INTO reset_tokens (token_hash, pid, expires) VALUES ($1, $2, $3)", {tokenHash, pid, expires});
    });
}

bool SqlStore::consumeResetToken(const std::string& tokenHash, int64_t now, const std::string& passHash,
                                 const std::string& newPid) {
    Lease c(*this);
    return inTransaction(*c, [&](Connection& tx) {
        const auto rows = tx.exec("DELETE FROM reset_tokens WHERE token_hash = $1 RETURNING pid, expires", {tokenHash});
        if (rows.empty() || rows[0].integer(1) < now) return false;
        const std::string pid = rows[0].text(0);
        tx.exec("UPDATE accounts SET pass_hash = $1, pid = $2 WHERE pid = $3", {passHash, newPid, pid});
        tx.exec("UPDATE devices SET pid = $1 WHERE pid = $2", {newPid, pid});  // backups stay the account's
        // An exchange resent after the new login must still be known as applied.
        tx.exec("UPDATE coin_exchanges SET pid = $1 WHERE pid = $2", {newPid, pid});
        tx.exec("DELETE FROM reset_tokens WHERE pid = $1", {pid});  // the other links die with the old password
        return true;
    });
}

std::optional<int64_t> SqlStore::coins(const std::string& pid) {
    Lease c(*this);
    const auto rows = c->exec("SELECT coins FROM accounts WHERE pid = $1", {pid});
    if (rows.empty()) return std::nullopt;
    return rows[0].integer(0);
}

CoinResult SqlStore::changeCoins(const std::string& pid, int64_t delta, int64_t& balance) {
    Lease c(*this);
    return inTransaction(*c, [&](Connection& tx) {
        // One statement that checks and changes: concurrent removals can never
        // take the balance below zero, in either engine.
        const auto rows = tx.exec(
            "UPDATE accounts SET coins = coins + $1 WHERE pid = $2 AND coins + $1 >= 0 RETURNING coins", {delta, pid});
        if (!rows.empty()) {
            balance = rows[0].integer(0);
            return CoinResult::ok;
        }
        return tx.exec("SELECT pid FROM accounts WHERE pid = $1", {pid}).empty() ? CoinResult::unknown
                                                                                   : CoinResult::insufficient;
    });
}

CoinResult SqlStore::exchangeCoins(const std::string& pid, const std::string& xid, int64_t delta,
                                   int64_t& balance) {
    Lease c(*this);
    return inTransaction(*c, [&](Connection& tx) {
        // The exchange's row first: a second request with the id (in
        // PostgreSQL one running at the same time waits here) finds it and
        // applies nothing.
        const auto fresh = tx.exec(
            "INSERT INTO coin_exchanges (pid, xid, delta, applied) VALUES ($1, $2, $3, 0)"
            " ON CONFLICT (pid, xid) DO NOTHING RETURNING applied",
            {pid, xid, delta});
        if (fresh.empty()) {
            const auto now = tx.exec("SELECT coins FROM accounts WHERE pid = $1", {pid});
            if (now.empty()) return CoinResult::unknown;
            balance = now[0].integer(0);
            const auto first = tx.exec("SELECT applied FROM coin_exchanges WHERE pid = $1 AND xid = $2", {pid, xid});
            return first[0].integer(0) != 0 ? CoinResult::ok : CoinResult::insufficient;
        }
        const auto rows = tx.exec(
            "UPDATE accounts SET coins = coins + $1 WHERE pid = $2 AND coins + $1 >= 0 RETURNING coins", {delta, pid});
        if (!rows.empty()) {
            tx.exec("UPDATE coin_exchanges SET applied = 1 WHERE pid = $1 AND xid = $2", {pid, xid});
            balance = rows[0].integer(0);
            return CoinResult::ok;
        }
        const auto now = tx.exec("SELECT coins FROM accounts WHERE pid = $1", {pid});
        if (now.empty()) {
            tx.exec("DELETE FROM coin_exchanges WHERE pid = $1 AND xid = $2", {pid, xid});
            return CoinResult::unknown;
        }
        balance = now[0].integer(0);
        return CoinResult::insufficient;  // kept: a resend is refused the same way
    });
}

std::vector<ScoreRow> SqlStore::richest(int count) {
    Lease c(*this);
    const auto rows = c->exec(
        "SELECT name, city, cont, coins, public_id FROM accounts WHERE coins > 0"
        " ORDER BY coins DESC, created, pid LIMIT $1",
        {int64_t{count}});
    std::vector<ScoreRow> out;
    for (const auto& r : rows) out.push_back({r.text(0), r.text(1), r.text(2), r.text(4), static_cast<double>(r.integer(3))});
    return out;
}

std::optional<int64_t> SqlStore::coinRank(const std::string& pid) {
    Lease c(*this);
    const auto mine = c->exec("SELECT coins FROM accounts WHERE pid = $1", {pid});
    if (mine.empty() || mine[0].integer(0) <= 0) return std::nullopt;
    return 1 + c->exec("SELECT COUNT(*) FROM accounts WHERE coins > $1", {mine[0].integer(0)})[0].integer(0);
}

int64_t SqlStore::countFailure(const std::string& scope, const std::string& key, int64_t now, int64_t window) {
    Lease c(*this);
    const int64_t count = inTransaction(*c, [&](Connection& tx) {
        // One statement reads and writes the row, so concurrent instances never
        // lose a count. Both engines evaluate every SET expression on the old
        // row, so `n` and `ends` test the same window.
        return tx
            .exec("INSERT INTO rate_limits (scope, limit_key, ends, n) VALUES ($1, $2, $3, 1)"
                  " ON CONFLICT (scope, limit_key) DO UPDATE SET"
                  " n = CASE WHEN rate_limits.ends <= $4 THEN 1 ELSE rate_limits.n + 1 END,"
                  " ends = CASE WHEN rate_limits.ends <= $4 THEN excluded.ends ELSE rate_limits.ends END"
                  " RETURNING n",
                  {scope, key, now + window, now})[0]
            .integer(0);
    });
    // Its own transaction, after the count is safe: two instances pruning the
    // same rows may deadlock in PostgreSQL, and a lost prune costs nothing.
    try {
        inTransaction(*c, [&](Connection& tx) {
            tx.exec("DELETE FROM rate_limits WHERE (scope, limit_key) IN"
                    " (SELECT scope, limit_key FROM rate_limits WHERE ends <= $1 LIMIT $2)",
                    {now, kPruneBatch});
        });
    } catch (const sql::Error&) {
    }
    return count;
}

int64_t SqlStore::failures(const std::string& scope, const std::string& key, int64_t now) {
    Lease c(*this);
    const auto rows =
        c->exec("SELECT n FROM rate_limits WHERE scope = $1 AND limit_key = $2 AND ends > $3", {scope, key, now});
    return rows.empty() ? 0 : rows[0].integer(0);
}

void SqlStore::clearFailures(const std::string& scope, const std::string& key) {
    Lease c(*this);
    inTransaction(*c, [&](Connection& tx) {
        tx.exec("DELETE FROM rate_limits WHERE scope = $1 AND limit_key = $2", {scope, key});
    });
}

}  // namespace service

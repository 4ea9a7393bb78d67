// Every rule's SQL, written once for SQLite and PostgreSQL alike.
//
// Ranks. A device's rank in a period is 1 + the number of devices with a
// strictly better score (equal scores share a rank). Counting those rows one
// by one costs as many rows as there are better players, so the counts live in
// score_buckets, kept in the same transaction as the best score: level k holds,
// for every bucket floor(score / 64^k), how many devices of the period have
// their best score in it. The devices above a score are the bucket counts above
// it on each level inside the next level's bucket, plus the rows in its own
// level-0 bucket: at most 63 bucket rows a level and six levels, whatever the
// number of devices. Being rows in the database, the counts are the same for
// every instance that shares it.
//
// Locking. Each score write first updates its device row, which in PostgreSQL
// holds that row's lock to the end of the transaction, so the read of the
// current best that follows cannot race another write for the same device.
// Bucket rows are changed in one order (level, then bucket) so that two
// writers never wait on each other in a circle.
#include "sql_store.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace service {
namespace {

using sql::Connection;
using sql::Value;

constexpr int kLevels = 8;
constexpr int64_t kFanOut = 16;
constexpr int kRetries = 5;
// Ended rate-limit windows deleted with each counted failure: more than one
// row a failure, so the table never holds many more rows than open windows.
constexpr int64_t kPruneBatch = 16;

struct Migration {
    int64_t version;
    std::vector<const char*> statements;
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
    };
    return list;
}

int64_t bucketOf(double scr, int level) {
    int64_t b = static_cast<int64_t>(std::floor(scr));
    for (int k = 0; k < level; ++k) b /= kFanOut;
    return b;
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

void moveBuckets(Connection& c, const std::string& game, const std::string& period, std::optional<double> from,
                 double to) {
    struct Change {
        int64_t level, bucket, delta;
    };
    std::vector<Change> changes;
    for (int k = 0; k < kLevels; ++k) {
        const int64_t newBucket = bucketOf(to, k);
        if (from) {
            const int64_t oldBucket = bucketOf(*from, k);
            if (oldBucket == newBucket) continue;
            changes.push_back({k, oldBucket, -1});
        }
        changes.push_back({k, newBucket, 1});
    }
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return std::tie(a.level, a.bucket) < std::tie(b.level, b.bucket); });
    for (const Change& ch : changes)
        c.exec("INSERT INTO score_buckets (game, period, lvl, b, n) VALUES ($1, $2, $3, $4, $5)"
               " ON CONFLICT (game, period, lvl, b) DO UPDATE SET n = score_buckets.n + excluded.n",
               {game, period, ch.level, ch.bucket, ch.delta});
}

std::optional<double> bestScore(Connection& c, const std::string& game, const std::string& period,
                                const std::string& did) {
    const auto rows = c.exec("SELECT scr FROM best WHERE game = $1 AND period = $2 AND did = $3", {game, period, did});
    if (rows.empty()) return std::nullopt;
    return rows[0].real(0);
}

std::vector<ScoreRow> toScoreRows(const sql::Rows& rows) {
    std::vector<ScoreRow> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back({r.text(0), r.text(1), r.text(2), r.text(4), r.real(3)});
    return out;
}

constexpr const char* kAccountColumns =
    "SELECT pid, public_id, uid, uid_key, email, email_key, name, city, cont, pass_hash, coins, created FROM accounts ";

std::vector<ScoreRow> topScoresOn(Connection& c, const std::string& game, const std::string& period, int count,
                                  bool ascending) {
    constexpr const char* kDescending =
        "SELECT d.name, d.city, d.cont, b.scr, COALESCE(a.public_id, '') FROM best b"
        " JOIN devices d ON d.did = b.did LEFT JOIN accounts a ON a.pid = d.pid"
        " WHERE b.game = $1 AND b.period = $2 ORDER BY b.scr DESC, b.at, b.did LIMIT $3";
    constexpr const char* kAscending =
        "SELECT d.name, d.city, d.cont, b.scr, COALESCE(a.public_id, '') FROM best b"
        " JOIN devices d ON d.did = b.did LEFT JOIN accounts a ON a.pid = d.pid"
        " WHERE b.game = $1 AND b.period = $2 ORDER BY b.scr, b.at DESC, b.did DESC LIMIT $3";
    return toScoreRows(c.exec(ascending ? kAscending : kDescending, {game, period, int64_t{count}}));
}

std::vector<ScoreRow> scoresAheadOn(Connection& c, const std::string& game, const std::string& period,
                                    const std::string& did, int count) {
    // A device without a score stands below everyone.
    const double mine = bestScore(c, game, period, did).value_or(-1.0);
    auto rows = toScoreRows(c.exec(
        "SELECT d.name, d.city, d.cont, b.scr, COALESCE(a.public_id, '') FROM best b"
        " JOIN devices d ON d.did = b.did LEFT JOIN accounts a ON a.pid = d.pid"
        " WHERE b.game = $1 AND b.period = $2 AND b.scr > $3 ORDER BY b.scr, b.at DESC, b.did DESC LIMIT $4",
        {game, period, mine, int64_t{count}}));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::optional<int64_t> rankOn(Connection& c, const std::string& game, const std::string& period, const std::string& did) {
    const auto mine = bestScore(c, game, period, did);
    if (!mine) return std::nullopt;
    // Bucket counts above the score, level by level (see the top of this file),
    // and the better scores in its own level-0 bucket, in one statement.
    static const std::string query = [] {
        std::string q =
            "SELECT (SELECT COUNT(*) FROM best WHERE game = $1 AND period = $2 AND scr > $3 AND scr < $4)"
            " + (SELECT COALESCE(SUM(n), 0) FROM (";
        int next = 5;
        for (int k = 0; k < kLevels; ++k) {
            if (k > 0) q += " UNION ALL ";
            q += "SELECT n FROM score_buckets WHERE game = $1 AND period = $2 AND lvl = " + std::to_string(k) +
                 " AND b > $" + std::to_string(next++);
            if (k + 1 < kLevels) q += " AND b < $" + std::to_string(next++);
        }
        return q + ") above)";
    }();
    std::vector<Value> params{game, period, *mine, static_cast<double>(bucketOf(*mine, 0) + 1)};
    params.reserve(4 + 2 * kLevels);
    for (int k = 0; k < kLevels; ++k) {
        const int64_t b = bucketOf(*mine, k);
        params.emplace_back(b);
        if (k + 1 < kLevels) params.emplace_back((b / kFanOut + 1) * kFanOut);
    }
    return 1 + c.exec(query, params)[0].integer(0);
}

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

SqlStore::SqlStore(std::unique_ptr<sql::Database> db) : m_db(std::move(db)) { migrate(); }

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

bool SqlStore::recordScore(const ScoreWrite& w) {
    Lease c(*this);
    return inTransaction(*c, [&](Connection& tx) {
        const auto found =
            w.backup ? tx.exec("UPDATE devices SET name = $1, city = $2, cont = $3, backup = $4, backup_at = $5"
                               " WHERE did = $6 AND game = $7 RETURNING did",
                               {w.name, w.city, w.cont, *w.backup, w.now, w.did, w.game})
                     : tx.exec("UPDATE devices SET name = $1, city = $2, cont = $3"
                               " WHERE did = $4 AND game = $5 RETURNING did",
                               {w.name, w.city, w.cont, w.did, w.game});
        if (found.empty()) return false;
        for (const std::string& period : w.periods) {
            const auto old = bestScore(tx, w.game, period, w.did);
            if (!old) {
                tx.exec("INSERT INTO best (game, period, did, scr, at) VALUES ($1, $2, $3, $4, $5)",
                        {w.game, period, w.did, w.scr, w.now});
            } else if (w.scr > *old) {
                tx.exec("UPDATE best SET scr = $1, at = $2 WHERE game = $3 AND period = $4 AND did = $5",
                        {w.scr, w.now, w.game, period, w.did});
            } else {
                continue;
            }
            moveBuckets(tx, w.game, period, old, w.scr);
        }
        return true;
    });
}

AccountResult SqlStore::linkDevice(const std::string& game, const std::string& did, const std::string& pid) {
    Lease c(*this);
    return inTransaction(*c, [&](Connection& tx) {
        if (tx.exec("SELECT pid FROM accounts WHERE pid = $1", {pid}).empty()) return AccountResult::unknown;
        const auto rows =
            tx.exec("UPDATE devices SET pid = $1 WHERE did = $2 AND game = $3 RETURNING did", {pid, did, game});
        return rows.empty() ? AccountResult::unknown : AccountResult::ok;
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

ScoreList SqlStore::scoreList(const ListQuery& q) {
    Lease c(*this);
    // One read transaction: one snapshot, and one round of file locks in SQLite.
    c->exec("BEGIN", {});
    try {
        ScoreList list;
        list.rank = q.did.empty() ? std::nullopt : rankOn(*c, q.game, q.period, q.did);
        if (q.count > 0)
            list.rows = q.ahead ? scoresAheadOn(*c, q.game, q.period, q.did, q.count)
                                : topScoresOn(*c, q.game, q.period, q.count, q.ascending);
        c->exec("COMMIT", {});
        return list;
    } catch (...) {
        c->rollback();
        throw;
    }
}

std::optional<int64_t> SqlStore::rank(const std::string& game, const std::string& period, const std::string& did) {
    Lease c(*this);
    return rankOn(*c, game, period, did);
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

// The store over a sql::Database (see store.h): the schema and its
// migrations, a pool of connections, every rule's SQL, and the change log
// that keeps each instance's leaderboards (LiveRanks) current.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "live_ranks.h"
#include "write_combiner.h"
#include "service/sql.h"
#include "service/store.h"

namespace service {

class SqlStore final : public Store {
public:
    explicit SqlStore(std::unique_ptr<sql::Database> db);
    ~SqlStore() override;

    // The schema version this build writes.
    static int64_t schemaVersion();

    // A SQLite board's scores at start ($1 game, $2 period): read from an
    // index alone, in key order, whatever the table's row order.
    static constexpr const char* kBoardScores = "SELECT did, scr, seq FROM best WHERE game = $1 AND period = $2";

    // Combined PostgreSQL score-write statements running at once, per instance.
    static constexpr size_t kWriteStatementsAtOnce = 4;
    // PostgreSQL's score writes waiting to be sent together (for tests).
    size_t queuedWrites() { return m_combiner ? m_combiner->waiting() : 0; }

    bool healthy() override;
    bool takesWrites() override;

    void createDevice(const std::string& did, const std::string& game, int64_t now) override;
    bool recordScore(const ScoreWrite& write) override;
    AccountResult linkDevice(const std::string& game, const std::string& did, const std::string& pid) override;
    std::optional<std::string> latestBackup(const std::string& game, const std::string& pid) override;
    ScoreList scoreList(const ListQuery& query) override;
    std::optional<ScoreList> scoreListNow(const ListQuery& query, std::chrono::steady_clock::time_point arrived) override;
    // Only where a commit can be told without a round trip (SQLite's data_version).
    bool answersNow() const override { return m_watch != nullptr; }
    std::optional<int64_t> rank(const std::string& game, const std::string& period, const std::string& did) override;

    AccountResult createAccount(const Account& account) override;
    std::optional<Account> accountByPid(const std::string& pid) override;
    std::optional<Account> accountByUid(const std::string& uidKey) override;
    std::optional<Account> accountByEmail(const std::string& emailKey) override;
    AccountResult updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                                const std::string& emailKey, const std::string& city, const std::string& cont,
                                const std::string& passHash) override;
    void addResetToken(const std::string& tokenHash, const std::string& pid, int64_t expires) override;
    bool consumeResetToken(const std::string& tokenHash, int64_t now, const std::string& passHash,
                           const std::string& newPid) override;

    std::optional<int64_t> coins(const std::string& pid) override;
    CoinResult changeCoins(const std::string& pid, int64_t delta, int64_t& balance) override;
    CoinResult exchangeCoins(const std::string& pid, const std::string& xid, int64_t delta,
                             int64_t& balance) override;
    std::vector<ScoreRow> richest(int count) override;
    std::optional<int64_t> coinRank(const std::string& pid) override;

    int64_t countFailure(const std::string& scope, const std::string& key, int64_t now, int64_t window) override;
    int64_t failures(const std::string& scope, const std::string& key, int64_t now) override;
    void clearFailures(const std::string& scope, const std::string& key) override;

private:
    class Lease;
    std::unique_ptr<sql::Connection> acquire();
    void release(std::unique_ptr<sql::Connection> connection);
    void migrate();
    std::optional<Account> accountWhere(const char* sql, const std::string& key);
    int64_t loadBoard(const std::string& game, const std::string& period, RankMemory::Load& load);
    int64_t loadSqliteBoard(const std::string& game, const std::string& period, RankMemory::Load& load,
                            sql::Connection& c);
    int64_t loadSqliteBoardTwice(const std::string& game, const std::string& period, RankMemory::Load& load,
                                 sql::Connection& scores, sql::Connection& devices, int64_t position);
    LiveRanks::Changes readLog(int64_t cursor);
    std::optional<int64_t> dataVersion();
    bool recordAlone(const ScoreWrite& write);
    std::vector<bool> recordBatch(const std::vector<const ScoreWrite*>& writes);
    void trimLog();

    std::unique_ptr<sql::Database> m_db;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<sql::Connection>> m_idle;
    bool m_postgres = false;  // where the change log's positions differ
    // SQLite: a connection of its own that only asks whether anything was
    // committed since (data_version), never waiting for a lock.
    std::mutex m_watchMutex;
    std::unique_ptr<sql::Connection> m_watch;
    std::unique_ptr<WriteCombiner> m_combiner;  // PostgreSQL's score writes
    std::unique_ptr<LiveRanks> m_ranks;
    std::atomic<int64_t> m_nextTrim{0};
    std::deque<std::pair<int64_t, int64_t>> m_trimMarks;  // PostgreSQL: (time, xmin then), under m_mutex
};

}  // namespace service

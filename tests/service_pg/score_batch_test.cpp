// Score writes that queue behind busy ones reach PostgreSQL in one
// statement: texts of any shape arrive as sent, a device that does not exist
// is "not recorded", and one write the database refuses fails alone while the
// rest of its batch is recorded.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <future>
#include <thread>

#include "scratch_db.h"
#include "service/sql.h"
#include "sql_store.h"

namespace {

using service::ScoreWrite;
using service::SqlStore;

// The locks live on a PostgreSQL connection of the fixture's own, outside the store, so the test
// decides when the store's running writes may go on. SetUp makes the devices, runQueued takes and
// releases the locks, and TearDown closes the connection.
class ScoreBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_db.url().empty());
        m_store = std::make_unique<SqlStore>(service::sql::openDatabase(m_db.url()));
        // The number of held devices follows the store's own limit on statements at once, so
        // locking them all can fill every slot whatever that limit is.
        for (size_t i = 0; i < SqlStore::kWriteStatementsAtOnce; ++i) m_held.push_back("held" + std::to_string(i));
        for (const std::string& did : m_held) m_store->createDevice(did, "gridora", 1);
        for (const char* did : {"a", "b", "c", "bad"}) m_store->createDevice(did, "gridora", 1);
        m_holder = PQconnectdb(m_db.url().c_str());
    }
    // GoogleTest runs this even after a failed assertion in SetUp; PQfinish does nothing with the
    // null pointer m_holder then still has.
    void TearDown() override { PQfinish(m_holder); }

    // The explicit BEGIN keeps the transaction, and with it the row locks, open after PQexec
    // returns; only the later COMMIT lets the waiting writes proceed. The pattern leaves a, b, c
    // and bad unlocked.
    void hold(bool on) {
        PQclear(PQexec(m_holder, on ? "BEGIN; SELECT did FROM devices WHERE did LIKE 'held%' FOR UPDATE" : "COMMIT"));
    }
    static ScoreWrite write(const std::string& did, double scr, const std::string& name) {
        return ScoreWrite{.game = "gridora", .did = did, .name = name, .city = "c", .cont = "k", .scr = scr,
                          .backup = "YmFja3Vw", .now = 1000, .periods = {"all", "d1"}};
    }

    // Runs `queued` while every writing slot waits on a held device, so they
    // queue and go out together; each write's outcome ("recorded", "not
    // recorded" or "failed").
    std::vector<std::string> runQueued(const std::vector<ScoreWrite>& queued) {
        hold(true);
        // The write is taken by value, so a task never refers to a temporary of the loop that
        // started it. A database error becomes a text, so get() below does not throw it.
        auto run = [this](ScoreWrite w) -> std::string {
            try {
                return m_store->recordScore(w) ? "recorded" : "not recorded";
            } catch (const service::sql::Error&) {
                return "failed";
            }
        };
        // One at a time, so that each takes a slot of its own.
        const std::string waiting = "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                                    " AND wait_event_type = 'Lock'";
        std::vector<std::future<std::string>> held;
        for (const std::string& did : m_held) {
            held.push_back(std::async(std::launch::async, run, write(did, 1, "h")));
            const std::string count = std::to_string(held.size());
            // Waits up to 500 × 10 ms = 5 s for the number of lock waiters to match the writes
            // started. The query looks at the current database alone, so tests running in parallel
            // do not add to it.
            for (int i = 0; i < 500 && m_db.scalar(waiting) != count; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(m_db.scalar(waiting), count);
        }
        std::vector<std::future<std::string>> futures;
        for (const ScoreWrite& w : queued) futures.push_back(std::async(std::launch::async, run, w));
        // The locks must stay until every write has queued; one that came after the release could
        // miss the shared batch.
        for (int i = 0; i < 500 && m_store->queuedWrites() != queued.size(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // An expectation that lets the function go on matters here: hold(false) must still be
        // reached, because futures from std::async wait for their tasks when destroyed.
        EXPECT_EQ(m_store->queuedWrites(), queued.size());
        hold(false);
        for (auto& f : held) EXPECT_EQ(f.get(), "recorded");
        std::vector<std::string> outcomes;
        // Outcomes follow the order of `queued`, not the order in which the writes finished.
        for (auto& f : futures) outcomes.push_back(f.get());
        return outcomes;
    }

    // Declared first and so destroyed last: the store is gone before its database is dropped.
    pgtest::ScratchDb m_db;
    std::unique_ptr<SqlStore> m_store;
    PGconn* m_holder = nullptr;
    std::vector<std::string> m_held;  // one device per writing slot
};

TEST_F(ScoreBatch, TextsOfAnyShapeArriveAsSentInOneTransaction) {
    // Quotes, backslashes, commas, braces and the bare word NULL all have a meaning in
    // PostgreSQL's array text, and an empty text is easily confused with a null.
    const std::vector<std::string> names = {R"(q"u\o,te {x})", "NULL", "", "Zürich 東京"};
    ASSERT_EQ(runQueued({write("a", 10, names[0]), write("b", 20.5, names[1]), write("c", 1e15, names[2]),
                         write("ghost", 5, names[3])}),
              (std::vector<std::string>{"recorded", "recorded", "recorded", "not recorded"}));
    EXPECT_EQ(m_db.scalar("SELECT COUNT(DISTINCT writer) FROM score_log WHERE did IN ('a', 'b', 'c')"), "1");
    // string_agg skips nulls, so a name stored as null would lose its separator too. The empty
    // name of c must leave a trailing "|".
    EXPECT_EQ(m_db.scalar("SELECT string_agg(name, '|' ORDER BY did) FROM score_log WHERE did IN ('a', 'b', 'c')"),
              names[0] + "|" + names[1] + "|" + names[2]);
    EXPECT_EQ(m_db.scalar("SELECT string_agg(name || '/' || backup || '/' || ver, '|' ORDER BY did) FROM devices"
                          " WHERE did IN ('a', 'b', 'c')"),
              names[0] + "/YmFja3Vw/1|" + names[1] + "/YmFja3Vw/1|/YmFja3Vw/1");
    // Three devices with two periods each give six entries, and "true" shows that the best score
    // points at the log row of the same write.
    EXPECT_EQ(m_db.scalar("SELECT string_agg(b.period || '=' || b.scr || '@' || (b.seq = l.id), ',' ORDER BY b.did, b.period)"
                          " FROM best b JOIN score_log l USING (did) WHERE b.did IN ('a', 'b', 'c')"),
              "all=10@true,d1=10@true,all=20.5@true,d1=20.5@true,all=1e+15@true,d1=1e+15@true");
}

TEST_F(ScoreBatch, OneRefusedWriteFailsAloneAndTheRestAreRecorded) {
    ScoreWrite refused = write("bad", 30, "bad");
    refused.periods = {"all", "all"};  // one statement cannot change a row twice
    // The refused write stands second, so there are good writes on both sides of it.
    ASSERT_EQ(runQueued({write("a", 10, "a"), refused, write("b", 20, "b"), write("c", 5, "c")}),
              (std::vector<std::string>{"recorded", "failed", "recorded", "recorded"}));
    EXPECT_EQ(m_db.scalar("SELECT string_agg(did || '=' || scr, ',' ORDER BY did) FROM best WHERE period = 'all'"
                          " AND did IN ('a', 'b', 'c', 'bad')"),
              "a=10,b=20,c=5");
    // Neither a log row nor a raised version may remain from the refused write.
    EXPECT_EQ(m_db.scalar("SELECT COUNT(*) FROM score_log WHERE did = 'bad'"), "0");
    EXPECT_EQ(m_db.scalar("SELECT ver FROM devices WHERE did = 'bad'"), "0");
}

}  // namespace

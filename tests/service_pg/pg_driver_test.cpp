// The PostgreSQL driver: values survive the trip both ways, failures map to
// the errors the store acts on, and a connection outlives a server-side drop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pg_db.h"
#include "scratch_db.h"
#include "service/sql.h"

namespace sql = service::sql;

namespace {

class PgDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_db.url().empty());
        m_database = sql::openDatabase(m_db.url());
        m_conn = m_database->connect();
        m_conn->exec("CREATE TABLE t (k TEXT PRIMARY KEY, n BIGINT, d DOUBLE PRECISION, s TEXT)", {});
    }
    pgtest::ScratchDb m_db;
    std::unique_ptr<sql::Database> m_database;
    std::unique_ptr<sql::Connection> m_conn;
};

TEST_F(PgDriver, ValuesRoundTrip) {
    struct Case {
        std::string key;
        sql::Value n, d, s;
    } cases[] = {
        {"plain", int64_t{42}, 1.5, std::string("text")},
        {"limits", int64_t{INT64_MIN}, 1e308, std::string("")},
        {"nulls", nullptr, nullptr, nullptr},
        {"quotes", int64_t{-1}, -0.1, std::string("it's \"$1\" ; DROP TABLE t; --")},
        {"utf8", int64_t{0}, 123456789.125, std::string("Zürich 東京 \xF0\x9F\x98\x80")},
    };
    for (const auto& c : cases)
        m_conn->exec("INSERT INTO t (k, n, d, s) VALUES ($1, $2, $3, $4)", {c.key, c.n, c.d, c.s});
    for (const auto& c : cases) {
        sql::Rows rows = m_conn->exec("SELECT n, d, s FROM t WHERE k = $1", {c.key});
        ASSERT_EQ(rows.size(), 1u) << c.key;
        EXPECT_EQ(rows[0].columns[0], c.n) << c.key;
        EXPECT_EQ(rows[0].columns[1], c.d) << c.key;
        EXPECT_EQ(rows[0].columns[2], c.s) << c.key;
    }
    EXPECT_EQ(m_database->engine(), "postgresql");
    EXPECT_TRUE(m_conn->ping());
}

TEST_F(PgDriver, DuplicateKeyIsAConstraintError) {
    m_conn->exec("INSERT INTO t (k) VALUES ($1)", {std::string("a")});
    EXPECT_THROW(m_conn->exec("INSERT INTO t (k) VALUES ($1)", {std::string("a")}), sql::ConstraintError);
    try {
        m_conn->exec("SELECT nosuchcolumn FROM t", {});
        FAIL() << "a bad statement must throw";
    } catch (const sql::ConstraintError&) {
        FAIL() << "not a constraint";
    } catch (const sql::Error& e) {
        EXPECT_FALSE(e.busy());
    }
}

// Two writers that lock the same two rows in opposite orders: PostgreSQL
// breaks the circle and the loser hears "busy", so the store runs it again.
TEST_F(PgDriver, DeadlockReportsBusy) {
    m_conn->exec("INSERT INTO t (k, n) VALUES ('a', 0), ('b', 0)", {});
    auto other = m_database->connect();
    m_conn->begin();
    other->begin();
    m_conn->exec("UPDATE t SET n = n + 1 WHERE k = 'a'", {});
    other->exec("UPDATE t SET n = n + 1 WHERE k = 'b'", {});
    std::atomic<int> busy{0}, committed{0};
    auto finish = [&](sql::Connection& c, const char* key) {
        try {
            c.exec("UPDATE t SET n = n + 1 WHERE k = $1", {std::string(key)});
            c.commit();
            ++committed;
        } catch (const sql::Error& e) {
            if (e.busy()) ++busy;
            c.rollback();
        }
    };
    std::thread first([&] { finish(*m_conn, "b"); });
    finish(*other, "a");
    first.join();
    EXPECT_EQ(busy.load(), 1);
    EXPECT_EQ(committed.load(), 1);
    EXPECT_EQ(m_conn->exec("SELECT SUM(n) FROM t", {})[0].integer(0), 2);
}

// A reading transaction sees one snapshot: a rank and the list read in it
// agree even while another connection commits between the two statements.
TEST_F(PgDriver, ReadTransactionSeesOneSnapshot) {
    m_conn->exec("INSERT INTO t (k, n) VALUES ('r', 1)", {});
    auto writer = m_database->connect();
    m_conn->exec("BEGIN", {});
    EXPECT_EQ(m_conn->exec("SELECT n FROM t WHERE k = 'r'", {})[0].integer(0), 1);
    writer->exec("UPDATE t SET n = 2 WHERE k = 'r'", {});
    EXPECT_EQ(m_conn->exec("SELECT n FROM t WHERE k = 'r'", {})[0].integer(0), 1);
    m_conn->exec("COMMIT", {});
    EXPECT_EQ(m_conn->exec("SELECT n FROM t WHERE k = 'r'", {})[0].integer(0), 2);
}

// A transaction whose first statement fails (its BEGIN went with it) leaves,
// after the rollback, a connection that works; one that sent nothing ends
// cleanly too.
TEST_F(PgDriver, FailedFirstStatementRollsBackCleanly) {
    m_conn->begin();
    EXPECT_THROW(m_conn->exec("INSERT INTO t (k, n) VALUES ($1, $2)", {nullptr, int64_t{1}}), sql::Error);
    m_conn->rollback();
    m_conn->begin();
    m_conn->exec("INSERT INTO t (k, n) VALUES ('ok', 1)", {});
    m_conn->commit();
    m_conn->exec("BEGIN", {});
    m_conn->exec("COMMIT", {});
    m_conn->begin();
    m_conn->commit();
    EXPECT_EQ(m_conn->exec("SELECT COUNT(*) FROM t", {})[0].integer(0), 1);
}

TEST_F(PgDriver, ReconnectsAfterTheServerDropsAnIdleConnection) {
    m_conn->exec("INSERT INTO t (k, n) VALUES ($1, $2)", {std::string("x"), int64_t{1}});
    auto admin = m_database->connect();
    admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                "AND pid <> pg_backend_pid()",
                {});
    // The next statement finds the connection dead, opens it again and re-prepares.
    sql::Rows rows = m_conn->exec("SELECT n FROM t WHERE k = $1", {std::string("x")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(0), 1);
}

TEST(PgDriverOpen, UnreachableServerFailsAtOpen) {
    EXPECT_THROW(sql::openDatabase("postgresql://nobody:x@127.0.0.1:1/none?connect_timeout=2"), sql::Error);
}

}  // namespace

// The schema: created on first open, left alone on the next; a database
// written by a newer build, or a file that is no database, is refused and left
// as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "crypto.h"
#include "scratch_folder.h"
#include "service/sql.h"
#include "service/store.h"
#include "sql_store.h"

namespace service {
namespace {

class Migration : public ::testing::Test {
protected:
    testing::ScratchFolder m_folder{"gridora-migration-"};
    std::string m_db = m_folder.db();
};

TEST_F(Migration, CreatesTheSchemaOnceAndKeepsItsData) {
    openStore(m_db)->createDevice("d1", "gridora", 1);
    auto store = openStore(m_db);  // a second start: nothing to migrate
    auto c = sql::openDatabase(m_db)->connect();
    // A row per migration, each written once.
    const auto versions = c->exec("SELECT version FROM schema_version ORDER BY version", {});
    ASSERT_EQ(versions.size(), static_cast<size_t>(SqlStore::schemaVersion()));
    for (size_t i = 0; i < versions.size(); ++i) EXPECT_EQ(versions[i].integer(0), static_cast<int64_t>(i + 1));
    EXPECT_EQ(c->exec("SELECT did FROM devices", {}).size(), 1u);
}

// Through the table's key index a board whose rows lie in the order devices
// first scored reads the file in random order: several times slower.
TEST_F(Migration, TheBoardLoadsFromACoveringIndex) {
    openStore(m_db);
    auto c = sql::openDatabase(m_db)->connect();
    const auto plan = c->exec(std::string("EXPLAIN QUERY PLAN ") + SqlStore::kBoardScores, {"gridora", "all"});
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].text(3).find("USING COVERING INDEX"), std::string::npos) << plan[0].text(3);
}

TEST_F(Migration, RefusesADatabaseFromANewerBuild) {
    openStore(m_db);
    sql::openDatabase(m_db)->connect()->exec("INSERT INTO schema_version (version) VALUES ($1)",
                                             {SqlStore::schemaVersion() + 1});
    EXPECT_THROW(openStore(m_db), sql::Error);
}

TEST_F(Migration, ANonDatabaseFileIsAnErrorNotACrash) {
    const std::string text = "this is not a database, but a text file long enough to have a header";
    { std::ofstream(m_db) << text; }
    EXPECT_THROW(openStore(m_db), sql::Error);
    std::ostringstream kept;
    kept << std::ifstream(m_db).rdbuf();
    EXPECT_EQ(kept.str(), text);  // left as it was
    EXPECT_THROW(sql::openDatabase("mysql://nowhere"), sql::Error);
}

}  // namespace
}  // namespace service

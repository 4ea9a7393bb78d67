// The user-default store: typed round trips, defaults, conversions between
// types, persistence across a reopen and across a crash, failed writes tried
// again, read-only files read, damaged files moved aside, and the in-memory
// fallback for places that cannot hold a file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/log.h"
#include "engine/user_default.h"
#include "temp_dir.h"
#include "without_root.h"

namespace engine {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogQuiet(true);
        setLogSink([this](const LogLine& line) { m_log.push_back(line.text); });
    }
    void TearDown() override {
        setLogSink(nullptr);
        setLogQuiet(false);
    }

    TempDir m_dir;
    std::vector<std::string> m_log;
};

std::string randomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(gen() & 0xff);
    return bytes;
}

TEST_F(StoreTest, EveryTypeRoundTripsAndSurvivesReopen) {
    const std::string path = m_dir / "UserDefault.sqlite";
    const auto check = [](const UserDefault& s) {
        EXPECT_EQ(s.getInt("min"), std::numeric_limits<int>::min());
        EXPECT_EQ(s.getInt("max"), std::numeric_limits<int>::max());
        EXPECT_EQ(s.getDouble("xppoints"), 1234.75);
        EXPECT_EQ(s.getDouble("tiny"), std::numeric_limits<double>::denorm_min());
        EXPECT_EQ(s.getDouble("huge"), std::numeric_limits<double>::max());
        EXPECT_EQ(s.getDouble("inf"), -std::numeric_limits<double>::infinity());
        EXPECT_TRUE(std::signbit(s.getDouble("negzero", 1.0)));
        EXPECT_TRUE(std::isnan(s.getDouble("nan")));
        EXPECT_EQ(s.getFloat("musicvol"), 0.1f);
        EXPECT_EQ(s.getFloat("fmax"), std::numeric_limits<float>::max());
        EXPECT_TRUE(s.getBool("music", false));
        EXPECT_FALSE(s.getBool("sound", true));
        EXPECT_EQ(s.getString("name"), "Ünïcode name");
    };
    {
        UserDefault s(path);
        ASSERT_TRUE(s.isPersistent());
        s.setInt("min", std::numeric_limits<int>::min());
        s.setInt("max", std::numeric_limits<int>::max());
        s.setDouble("xppoints", 1234.75);
        s.setDouble("tiny", std::numeric_limits<double>::denorm_min());
        s.setDouble("huge", std::numeric_limits<double>::max());
        s.setDouble("inf", -std::numeric_limits<double>::infinity());
        s.setDouble("negzero", 0.0);
        s.setDouble("negzero", -0.0);  // equal to 0.0 but not the same value
        s.setDouble("nan", std::numeric_limits<double>::quiet_NaN());
        s.setFloat("musicvol", 0.1f);
        s.setFloat("fmax", std::numeric_limits<float>::max());
        s.setBool("music", true);
        s.setBool("sound", false);
        s.setString("name", "Ünïcode name");
        check(s);
    }
    UserDefault reopened(path);
    check(reopened);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(StoreTest, MissingKeysGiveTheCallersDefault) {
    const std::string path = m_dir / "UserDefault.sqlite";
    {
        UserDefault s(path);
        s.setInt("gone", 5);
        s.remove("gone");
        EXPECT_FALSE(s.hasKey("gone"));
    }
    UserDefault s(path);
    for (const char* key : {"gone", "never"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(s.hasKey(key));
        EXPECT_EQ(s.getInt(key, 7), 7);
        EXPECT_EQ(s.getDouble(key, 2.5), 2.5);
        EXPECT_EQ(s.getFloat(key, 0.5f), 0.5f);
        EXPECT_TRUE(s.getBool(key, true));
        EXPECT_EQ(s.getString(key, "User"), "User");
    }
    EXPECT_EQ(s.getInt("never"), 0);
    EXPECT_EQ(s.getString("never"), "");
}

TEST_F(StoreTest, TextsOfAnyLengthAndBytesRoundTrip) {
    const std::string path = m_dir / "UserDefault.sqlite";
    const std::string megabyte = randomBytes(1 << 20, 42);
    const std::string zeros("a\0b\0\0c", 6);
    ASSERT_NE(megabyte.find('\0'), std::string::npos);
    {
        UserDefault s(path);
        s.setString("backup", megabyte);
        s.setString("zeros", zeros);
        s.setString("empty", "");
    }
    UserDefault s(path);
    EXPECT_TRUE(s.getString("backup") == megabyte);  // not EXPECT_EQ: no 1 MB diff on failure
    EXPECT_EQ(s.getString("backup").size(), megabyte.size());
    EXPECT_EQ(s.getString("zeros"), zeros);
    EXPECT_TRUE(s.hasKey("empty"));  // stored empty text is not a missing key
    EXPECT_EQ(s.getString("empty", "default"), "");
}

// What a value stored as one type reads as through every getter: numbers
// convert as numbers, text stays text, and a read across the two gives the
// default (-1, -1.5, -2.5, true and "def" here).
struct ConversionCase {
    const char* name;
    std::function<void(UserDefault&)> store;
    int asInt;
    double asDouble;
    float asFloat;
    bool asBool;
    std::string asString;
};

// The case's name, where GoogleTest (and so ctest's test list) would print raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class StoreConversionTest : public StoreTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(StoreConversionTest, ReadsAsEveryType) {
    const auto& c = GetParam();
    const std::string path = m_dir / "UserDefault.sqlite";
    const auto check = [&c](const UserDefault& s) {
        EXPECT_EQ(s.getInt("k", -1), c.asInt);
        EXPECT_EQ(s.getDouble("k", -1.5), c.asDouble);
        EXPECT_EQ(s.getFloat("k", -2.5f), c.asFloat);
        EXPECT_EQ(s.getBool("k", true), c.asBool);
        EXPECT_EQ(s.getString("k", "def"), c.asString);
    };
    {
        UserDefault s(path);
        c.store(s);
        check(s);
    }
    UserDefault reopened(path);  // the type must survive the file too
    check(reopened);
}

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    Types, StoreConversionTest,
    ::testing::Values(
        ConversionCase{"Int", [](UserDefault& s) { s.setInt("k", 7); }, 7, 7.0, 7.f, true, "def"},
        ConversionCase{"IntZero", [](UserDefault& s) { s.setInt("k", 0); }, 0, 0.0, 0.f, false, "def"},
        ConversionCase{"Double", [](UserDefault& s) { s.setDouble("k", 2.75); }, 2, 2.75, 2.75f, true, "def"},
        ConversionCase{"NegativeDoubleTruncates", [](UserDefault& s) { s.setDouble("k", -2.75); }, -2, -2.75,
                       -2.75f, true, "def"},
        ConversionCase{"HugeDoubleSaturates", [](UserDefault& s) { s.setDouble("k", 1e300); }, kIntMax, 1e300,
                       kInfF, true, "def"},
        ConversionCase{"HugeNegativeDoubleSaturates", [](UserDefault& s) { s.setDouble("k", -1e300); }, kIntMin,
                       -1e300, -kInfF, true, "def"},
        ConversionCase{"Float", [](UserDefault& s) { s.setFloat("k", 0.5f); }, 0, 0.5, 0.5f, true, "def"},
        ConversionCase{"BoolTrue", [](UserDefault& s) { s.setBool("k", true); }, 1, 1.0, 1.f, true, "def"},
        ConversionCase{"BoolFalse", [](UserDefault& s) { s.setBool("k", false); }, 0, 0.0, 0.f, false, "def"},
        ConversionCase{"NumericText", [](UserDefault& s) { s.setString("k", "12"); }, -1, -1.5, -2.5f, true, "12"},
        ConversionCase{"TextReplacedByInt",
                       [](UserDefault& s) {
                           s.setString("k", "old");
                           s.setInt("k", 3);
                       },
                       3, 3.0, 3.f, true, "def"},
        ConversionCase{"IntReplacedByText",
                       [](UserDefault& s) {
                           s.setInt("k", 3);
                           s.setString("k", "new");
                       },
                       -1, -1.5, -2.5f, true, "new"}),
    [](const auto& test) { return std::string(test.param.name); });

// Runs `body` in a child process that must end it with ::_exit, as a kill or a
// crash would: no destructor runs, so nothing is closed. True when the child
// exits with 0.
bool runAndCrash(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == -1) return false;
    if (child == 0) {
        body();
        ::_exit(2);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(StoreTest, ABatchCommitsTogetherAndSurvivesACrashAfterIt) {
    const std::string path = m_dir / "UserDefault.sqlite";
    ASSERT_TRUE(runAndCrash([&] {
        UserDefault s(path);
        {
            UserDefault::Batch outer(s);
            s.setInt("bestscore", 102);
            {
                UserDefault::Batch inner(s);  // joins the outer group
                s.setInt("sessionscore", 102);
            }
            s.setDouble("xppoints", 76.5);
            EXPECT_EQ(s.getInt("sessionscore"), 102);  // reads see the group at once
        }
        {
            UserDefault::Batch unfinished(s);  // dies before its end: none of it counts
            s.setInt("bestscore", 999);
            ::_exit(s.isPersistent() ? 0 : 1);
        }
    }));
    UserDefault s(path);
    EXPECT_EQ(s.getInt("bestscore"), 102);
    EXPECT_EQ(s.getInt("sessionscore"), 102);
    EXPECT_EQ(s.getDouble("xppoints"), 76.5);
}

TEST_F(StoreTest, CommittedSetsSurviveACrash) {
    const std::string path = m_dir / "UserDefault.sqlite";
    { UserDefault(path).setInt("bestscore", 10); }  // an earlier, clean run
    const std::string backup = randomBytes(4096, 7);

    ASSERT_TRUE(runAndCrash([&] {
        UserDefault s(path);  // a run that dies mid-game
        for (int move = 1; move <= 100; ++move) {
            s.setInt("bestscore", 10 + move);
            s.setInt("sessionscore", move);
            s.setDouble("xppoints", move * 0.75);
        }
        s.setString("backup", backup);
        ::_exit(s.isPersistent() ? 0 : 1);
    }));
    // A clean close would have folded the log back into the file.
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));

    UserDefault s(path);
    EXPECT_EQ(s.getInt("bestscore"), 110);
    EXPECT_EQ(s.getInt("sessionscore"), 100);
    EXPECT_EQ(s.getDouble("xppoints"), 75.0);
    EXPECT_TRUE(s.getString("backup") == backup);
}

TEST_F(StoreTest, CreatesMissingParentFolders) {
    const std::string path = m_dir / "a/b/c/UserDefault.sqlite";
    {
        UserDefault s(path);
        EXPECT_TRUE(s.isPersistent());
        s.setInt("btheme", 3);
    }
    EXPECT_EQ(UserDefault(path).getInt("btheme"), 3);
}

// A store that cannot use its file still works, in memory, and says so once.
void expectWorksInMemory(UserDefault& s, const std::vector<std::string>& log) {
    EXPECT_FALSE(s.isPersistent());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(s.path()), std::string::npos) << log[0];
    s.setInt("bestscore", 42);
    s.setString("backup", std::string(100000, 'x'));
    EXPECT_EQ(s.getInt("bestscore"), 42);
    EXPECT_EQ(s.getString("backup").size(), 100000u);
    EXPECT_EQ(log.size(), 1u);  // no line per set
}

TEST_F(StoreTest, UnusablePlaceFallsBackToMemory) {
    writeFile(m_dir.path() / "plain-file", "x");
    std::filesystem::create_directories(m_dir.path() / "folder.sqlite");
    for (const std::string& path : {m_dir / "plain-file/UserDefault.sqlite", m_dir / "folder.sqlite"}) {
        SCOPED_TRACE(path);
        m_log.clear();
        UserDefault s(path);
        expectWorksInMemory(s, m_log);
    }
}

// Values a store holds on disk before a test takes its file's rights away.
void writeRecord(const std::string& path) {
    UserDefault s(path);
    s.setInt("bestscore", 120);
    s.setDouble("xppoints", 90.75);
}

// A readable file the store may not write: the record is read, new values
// live in memory, the file stays as it was, and that is logged once. Run
// without root, whose writes pass through file modes.
TEST_F(StoreTest, ReadableButUnwritableFileIsReadAndKeepsChangesInMemory) {
    struct Case {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        bool leftoverLog;  // a crashed run's log beside the file
    };
    const Case cases[] = {
        {"file 0444", 0444, 0755, false},
        {"folder 0555", 0644, 0555, false},
        {"file 0444 with a crashed run's log", 0444, 0555, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = m_dir.path() / c.name;
        const std::string path = (folder / "userdefault.db").string();
        writeRecord(path);
        if (c.leftoverLog) {
            ASSERT_TRUE(runAndCrash([&] {
                UserDefault s(path);
                s.setInt("sessionscore", 33);
                ::_exit(s.isPersistent() ? 0 : 1);
            }));
        }
        testsupport::giveToChild(m_dir.path());
        for (const char* suffix : {"", "-wal", "-shm"})
            if (std::filesystem::exists(path + suffix)) {
                ASSERT_EQ(::chmod((path + suffix).c_str(), c.fileMode), 0);
            }
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const std::string before = readFile(path);
        EXPECT_TRUE(testsupport::runWithoutRoot([&] {
            m_log.clear();
            UserDefault s(path);
            EXPECT_EQ(s.getInt("bestscore"), 120);
            EXPECT_EQ(s.getDouble("xppoints"), 90.75);
            if (c.leftoverLog) {
                EXPECT_EQ(s.getInt("sessionscore"), 33);
            }
            EXPECT_FALSE(s.isPersistent());
            s.setInt("bestscore", 130);
            EXPECT_EQ(s.getInt("bestscore"), 130);
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_NE(m_log[0].find("read-only"), std::string::npos) << m_log[0];
        }));
        EXPECT_TRUE(readFile(path) == before);
        if (!c.leftoverLog) {  // reading made no index or log a writable run would trip over
            EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
            EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        }
    }
}

TEST_F(StoreTest, UnwritableFolderFallsBackToMemory) {
    const auto locked = m_dir.path() / "locked";
    std::filesystem::create_directories(locked);
    testsupport::giveToChild(m_dir.path());
    ::chmod(locked.c_str(), 0500);
    EXPECT_TRUE(testsupport::runWithoutRoot([&] {
        for (const std::string& path :
             {(locked / "UserDefault.sqlite").string(), (locked / "sub/UserDefault.sqlite").string()}) {
            SCOPED_TRACE(path);
            m_log.clear();
            UserDefault s(path);
            expectWorksInMemory(s, m_log);
        }
    }));
}

// A write that fails (the file is busy past the time-out, the disk is full)
// keeps its value dirty: it is written with the next commit, or at close.
TEST_F(StoreTest, AFailedWriteIsWrittenLater) {
    for (const bool byNextCommit : {true, false}) {
        SCOPED_TRACE(byNextCommit ? "next commit" : "close");
        const std::string path = m_dir / (byNextCommit ? "next.sqlite" : "close.sqlite");
        {
            UserDefault s(path);
            s.setInt("bestscore", 1);
            s.remove("never");
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            s.setInt("bestscore", 250);  // waits for the lock, then gives up
            s.remove("gone-too-late");
            EXPECT_EQ(s.getInt("bestscore"), 250);
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            if (byNextCommit) {
                s.setInt("sessionscore", 7);
                EXPECT_EQ(UserDefault(path).getInt("bestscore"), 250) << "written with the next commit";
            }
        }
        UserDefault reopened(path);
        EXPECT_EQ(reopened.getInt("bestscore"), 250);
        EXPECT_EQ(m_log.size(), 1u) << "one line for the failure, none per value";
        m_log.clear();
    }
}

// What a group changes together reaches the file together, also when its
// commit failed and the values are written later: a settled coin exchange
// (its journal entry removed, the credits set) must never be half on disk.
TEST_F(StoreTest, AFailedGroupReachesTheFileWholeOrNotAtAll) {
    const std::string path = m_dir / "group.sqlite";
    UserDefault s(path);
    s.setDouble("xppoints", 100);
    s.setString("coinexchange", "pending");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    auto exec = [&](const char* sql) { return sqlite3_exec(other, sql, nullptr, nullptr, nullptr); };
    auto onDisk = [&] {
        UserDefault reader(path);
        return std::to_string(reader.getDouble("xppoints")) + "/" + reader.getString("coinexchange");
    };
    const std::string before = onDisk(), after = std::to_string(3100.0) + "/";

    ASSERT_EQ(exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        UserDefault::Batch settle(s);
        s.remove("coinexchange");  // first in the group: it must not go on its own
        s.setDouble("xppoints", 3100);
    }  // waits for the lock, then gives up
    ASSERT_EQ(exec("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(onDisk(), before);

    // The next write retries the group's values and fails part way.
    ASSERT_EQ(exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON kv WHEN NEW.key = 'xppoints'"
                   " BEGIN SELECT RAISE(ABORT, 'refused'); END"), SQLITE_OK);
    ASSERT_EQ(exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON kv WHEN NEW.key = 'xppoints'"
                   " BEGIN SELECT RAISE(ABORT, 'refused'); END"), SQLITE_OK);
    s.setInt("gamecount", 1);
    EXPECT_EQ(onDisk(), before) << "none of the group, not its removal alone";

    ASSERT_EQ(exec("DROP TRIGGER refuse_insert"), SQLITE_OK);
    ASSERT_EQ(exec("DROP TRIGGER refuse_update"), SQLITE_OK);
    sqlite3_close(other);
    s.setInt("gamecount", 2);
    EXPECT_EQ(onDisk(), after);
    EXPECT_EQ(s.getDouble("xppoints"), 3100);
}

// Damaged files: never used, never "repaired" in place (the player's scores
// may still be recoverable from the bytes), but moved aside under a name with
// the time in it; the store starts a fresh file, so this session's progress
// is kept.
// The moved-aside copies of a store file (not their logs).
std::vector<std::filesystem::path> movedAside(const std::string& path) {
    std::vector<std::filesystem::path> found;
    const std::filesystem::path p(path);
    const std::string prefix = p.filename().string() + ".damaged-";
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm")) found.push_back(entry.path());
    }
    return found;
}

void expectFreshStoreAfterDamage(const std::string& path, const std::vector<std::string>& log) {
    ASSERT_EQ(log.size(), 1u);
    const auto aside = movedAside(path);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(log[0].find(aside[0].string()), std::string::npos) << log[0];
    UserDefault reopened(path);
    EXPECT_TRUE(reopened.isPersistent());
    EXPECT_EQ(reopened.getInt("bestscore"), 42);
}

TEST_F(StoreTest, DamagedFileIsMovedAsideAndAFreshOneStarted) {
    const std::string good = m_dir / "good.sqlite";
    {
        UserDefault s(good);
        for (int i = 0; i < 50; ++i) s.setString("key" + std::to_string(i), std::string(200, 'v'));
    }
    const std::string database = readFile(good);
    ASSERT_GT(database.size(), 8192u);
    std::string brokenPage = database;
    brokenPage.replace(4096, 4096, std::string(4096, '\xff'));

    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"text", std::string(5000, 'g') + "not a database"},
        {"binary", randomBytes(10000, 3)},
        {"brokenPage", brokenPage},
        {"truncated", database.substr(0, 6000)},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const std::string path = m_dir / (std::string(name) + "/userdefault.db");
        writeFile(path, bytes);
        m_log.clear();
        {
            UserDefault s(path);
            EXPECT_TRUE(s.isPersistent());
            EXPECT_TRUE(s.wasDamaged()) << "the game tells the player once";
            s.setInt("bestscore", 42);
        }
        EXPECT_FALSE(UserDefault(path).wasDamaged());
        expectFreshStoreAfterDamage(path, m_log);
        const auto aside = movedAside(path);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(readFile(aside[0]) == bytes);
    }
}

TEST_F(StoreTest, DamagedFileThatCannotBeMovedAsideIsLeftUntouched) {
    const auto folder = m_dir.path() / "locked";
    const std::string path = (folder / "userdefault.db").string();
    const std::string bytes = std::string(5000, 'g') + "not a database";
    writeFile(path, bytes);
    testsupport::giveToChild(m_dir.path());
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_TRUE(testsupport::runWithoutRoot([&] {
        UserDefault s(path);
        expectWorksInMemory(s, m_log);
    }));
    EXPECT_TRUE(readFile(path) == bytes);
    EXPECT_TRUE(movedAside(path).empty());
}

// Page numbers held in a SQLite write-ahead log: a 32-byte header, then frames
// of a 24-byte header (page number first, big-endian) and one page.
std::set<uint32_t> pagesInLog(const std::string& log, size_t pageSize) {
    std::set<uint32_t> pages;
    for (size_t at = 32; at + 24 + pageSize <= log.size(); at += 24 + pageSize) {
        uint32_t page = 0;
        for (size_t i = 0; i < 4; ++i) page = page << 8 | static_cast<uint8_t>(log[at + i]);
        pages.insert(page);
    }
    return pages;
}

// A crash leaves committed sets in the log beside the file. If the file is
// then found damaged, closing must not fold that log into it either: both
// are moved aside as they were.
TEST_F(StoreTest, DamagedFileWithLeftoverLogIsMovedAsideWithIt) {
    const std::string path = m_dir / "UserDefault.sqlite";
    {
        UserDefault s(path);
        for (int i = 0; i < 50; ++i) s.setString("key" + std::to_string(i), std::string(200, 'v'));
    }
    ASSERT_TRUE(runAndCrash([&] {
        UserDefault s(path);
        s.setString("key0", "changed");
        ::_exit(s.isPersistent() ? 0 : 1);
    }));
    const std::string log = readFile(path + "-wal");
    constexpr size_t kPage = 4096;
    const auto logged = pagesInLog(log, kPage);
    ASSERT_FALSE(logged.empty());

    // Break a page the log does not cover, so the damage shows through.
    std::string damaged = readFile(path);
    uint32_t victim = static_cast<uint32_t>(damaged.size() / kPage);
    while (victim > 1 && logged.count(victim)) --victim;
    ASSERT_GT(victim, 1u);
    damaged.replace((victim - 1) * kPage, kPage, std::string(kPage, '\xff'));
    writeFile(path, damaged);
    {
        UserDefault s(path);
        s.setInt("bestscore", 42);
    }
    expectFreshStoreAfterDamage(path, m_log);
    const auto aside = movedAside(path);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readFile(aside[0]) == damaged);
    EXPECT_TRUE(readFile(aside[0].string() + "-wal") == log);
}

// Removed values must not stay readable in the file's free pages.
TEST_F(StoreTest, RemovedValuesLeaveNoBytesInTheFile) {
    const std::string path = m_dir / "UserDefault.sqlite";
    const std::string secret = "tell-no-one-" + std::string(64, 'q');
    {
        UserDefault s(path);
        for (int i = 0; i < 20; ++i) s.setString("key" + std::to_string(i), std::string(300, 'v'));
        s.setString("pwd", secret);
    }
    {
        UserDefault s(path);
        s.remove("pwd");
    }
    ASSERT_FALSE(std::filesystem::exists(path + "-wal"));  // folded back at close
    EXPECT_EQ(readFile(path).find("tell-no-one"), std::string::npos);
}

}  // namespace
}  // namespace engine

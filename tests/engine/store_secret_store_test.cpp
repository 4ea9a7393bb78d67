// The secret store: values round trip and persist, the file and its folder
// are owner-only whatever the umask, and no value ever reaches the log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/user_default.h"
#include "temp_dir.h"
#include "without_root.h"

namespace engine {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogQuiet(true);
        setLogSink([this](const LogLine& line) { m_log.push_back(line.text); });
        m_oldUmask = ::umask(0);  // the widest umask: modes must not follow it
    }
    void TearDown() override {
        ::umask(m_oldUmask);
        setLogSink(nullptr);
        setLogQuiet(false);
    }

    TempDir m_dir;
    std::vector<std::string> m_log;
    mode_t m_oldUmask = 0;
};

TEST_F(SecretStoreTest, ValuesRoundTripAndPersist) {
    const std::string path = m_dir / "secrets/secrets.sqlite";
    const std::string binary("p\0w\xff" "d", 5);
    {
        SecretStore s(path);
        s.set("pwd", "hunter2");
        s.set("token", binary);
        s.set("gone", "x");
        s.remove("gone");
        EXPECT_EQ(s.get("pwd"), "hunter2");
    }
    SecretStore s(path);
    EXPECT_EQ(s.get("pwd"), "hunter2");
    EXPECT_EQ(s.get("token"), binary);
    EXPECT_EQ(s.get("gone"), std::nullopt);
    EXPECT_EQ(s.get("never"), std::nullopt);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SecretStoreTest, FolderAndFilesAreOwnerOnlyWhateverTheUmask) {
    // 0: everything would be world-writable; 0277: the owner could not write.
    for (const mode_t mask : {mode_t{0}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const std::string top = m_dir / ("umask" + std::to_string(mask));
        const std::string path = top + "/b/secrets.sqlite";
        SecretStore s(path);
        s.set("pwd", "hunter2");  // the write-ahead log exists from here on
        EXPECT_EQ(modeOf(top), 0700u);
        EXPECT_EQ(modeOf(top + "/b"), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(path + "-wal"), 0600u);
    }
}

TEST_F(SecretStoreTest, WiderExistingFileIsTightened) {
    const std::string path = m_dir / "secrets.sqlite";
    { SecretStore(path).set("pwd", "hunter2"); }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);

    SecretStore s(path);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(s.get("pwd"), "hunter2");
    EXPECT_EQ(modeOf(m_dir.path()), 0755u);  // a folder we did not make is the user's business
}

TEST_F(SecretStoreTest, DamagedFileIsMovedAsideOwnerOnlyAndNoValueIsLogged) {
    const std::string path = m_dir / "secrets.sqlite";
    const std::string garbage(3000, 'g');
    writeFile(path, garbage);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
        SecretStore s(path);
        EXPECT_TRUE(s.set("pwd", "hunter2"));  // a fresh file holds it
    }
    EXPECT_EQ(SecretStore(path).get("pwd"), "hunter2");
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].find("hunter2"), std::string::npos) << m_log[0];
    const auto at = m_log[0].find(path + ".damaged-");
    ASSERT_NE(at, std::string::npos) << m_log[0];
    const std::string aside = m_log[0].substr(at, m_log[0].find(' ', at) - at);
    EXPECT_TRUE(readFile(aside) == garbage);
    EXPECT_EQ(modeOf(aside), 0600u);
}

// A secret file the program may read but not write still gives its values;
// a set says it did not reach the file, so a caller keeps its other copy.
TEST_F(SecretStoreTest, ReadOnlyFileIsReadAndSetsSayTheyStayedInMemory) {
    const std::string path = m_dir / "secure/secrets.db";
    { SecretStore(path).set("pwd", "hunter2"); }
    testsupport::giveToChild(m_dir.path());
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    EXPECT_TRUE(testsupport::runWithoutRoot([&] {
        SecretStore s(path);
        EXPECT_EQ(s.get("pwd"), "hunter2");
        EXPECT_FALSE(s.set("pwd", "changed"));
        EXPECT_EQ(s.get("pwd"), "changed");
    }));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(SecretStore(path).get("pwd"), "hunter2");
}

TEST_F(SecretStoreTest, UnusablePlaceLeavesOtherFilesAlone) {
    const std::string plain = m_dir / "plain-file";
    writeFile(plain, "x");
    ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
    SecretStore s(plain + "/secrets.sqlite");  // a file where a folder should be
    EXPECT_FALSE(s.set("pwd", "hunter2"));
    EXPECT_EQ(s.get("pwd"), "hunter2");
    EXPECT_EQ(modeOf(plain), 0644u);
    EXPECT_EQ(readFile(plain), "x");
    EXPECT_EQ(m_log.size(), 1u);
}

}  // namespace
}  // namespace engine

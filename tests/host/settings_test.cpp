// The settings file and its environment overrides, as both sides read them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/director.h"
#include "common/base64.h"
#include "common/settings.h"
#include "host_test_support.h"

namespace {

using host::Settings;

// The parser's line rules in one text: comment and blank lines are skipped, blanks around keys and
// values are trimmed, a CR before the line feed is dropped, and the first '=' splits the line.
TEST(Settings, ParsesKeyValueLinesByTheFileRules) {
    const Settings s = Settings::parse(
        "# service of the local run\n"
        "service_url = http://127.0.0.1:8765\r\n"
        "   \n"
        "\tkey1=  YWJj+/0=  \n"        // the value keeps its Base64 padding
        "key2 = a=b=c\n"              // everything after the first '='
        "service_url = http://127.0.0.1:9000\n"  // a later line wins
        "just some words\n"
        "= value without key\n"
        "consent =\n");
    EXPECT_EQ(s.serviceUrl(), "http://127.0.0.1:9000");
    EXPECT_EQ(s.key1(), "YWJj+/0=");
    EXPECT_EQ(s.key2(), "a=b=c");
    // A key with nothing after '=' is present with an empty value, so get() returns "" and not the
    // fallback. Only a key that is absent gives the fallback.
    EXPECT_TRUE(s.has("consent"));
    EXPECT_EQ(s.get("consent", "x"), "");
    EXPECT_EQ(s.get("missing", "fallback"), "fallback");
    ASSERT_EQ(s.problems().size(), 2u);
    EXPECT_EQ(s.problems()[0], "line 7: not a key = value line");
}

TEST(Settings, EnvironmentOverridesUnlessUnsetOrEmpty) {
    Settings s = Settings::parse("service_credential = fromfile\nkey1 = k1\nextra_key = e\n");
    const std::map<std::string, std::string> env = {
        {"GRIDORA_SERVICE_CREDENTIAL", "fromenv"},
        {"GRIDORA_KEY1", ""},
        {"GRIDORA_KEY2", "k2env"},
        {"GRIDORA_EXTRA_KEY", "e2"},
        {"GRIDORA_OWN_KEY", "o"},
        {"GRIDORA_UNNAMED_KEY", "u"},
    };
    // The lookup is passed in, so the test reads this map and not the process environment. It
    // answers like getenv: nullptr for an unset name, and a pointer into env otherwise, which
    // stays valid as long as the map does.
    s.applyEnvironment(
        [&env](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        {"own_key"});
    EXPECT_EQ(s.serviceCredential(), "fromenv");
    // GRIDORA_KEY1 is set but empty, so the value from the file stays.
    EXPECT_EQ(s.key1(), "k1");
    EXPECT_EQ(s.key2(), "k2env");  // a known key need not be in the file
    EXPECT_EQ(s.get("extra_key"), "e2");
    EXPECT_EQ(s.get("own_key"), "o");  // a program's own key need not be in the file either
    // This key is not in the file, not a known key and not in the list passed above, so its
    // variable is ignored.
    EXPECT_FALSE(s.has("unnamed_key"));
    EXPECT_EQ(Settings::environmentName("request_timeout_ms"), "GRIDORA_REQUEST_TIMEOUT_MS");
}

TEST(Settings, ServiceHostAndNumbers) {
    // serviceHost() keeps the host and its port and drops scheme, user info, path and query. An
    // address without a scheme works too, and an empty one gives an empty host.
    const std::pair<std::string, std::string> hosts[] = {
        {"http://127.0.0.1:8765", "127.0.0.1:8765"},
        {"https://svc.example.com/base/", "svc.example.com"},
        {"http://user:pw@h.example:81/x?y", "h.example:81"},
        {"svc.example.com/p", "svc.example.com"},
        {"", ""},
    };
    for (const auto& [url, hostName] : hosts) {
        Settings s;
        s.set(Settings::kServiceUrl, url);
        EXPECT_EQ(s.serviceHost(), hostName) << url;
    }
    // The whole value must be a number: "25x" gives the fallback 7, not 25. A negative number is
    // accepted.
    const Settings n = Settings::parse("a = 250\nb = 25x\nc = -3\n");
    EXPECT_EQ(n.getInt("a", 7), 250);
    EXPECT_EQ(n.getInt("b", 7), 7);
    EXPECT_EQ(n.getInt("c", 7), -3);
    EXPECT_EQ(n.getInt("none", 7), 7);
}

TEST(Settings, ActiveSettingsFollowTheDirectorsDataFolder) {
    hosttest::TempDir first;
    hosttest::TempDir second;
    first.write(Settings::kFileName, "service_url = http://first\n");
    second.write(Settings::kFileName, "service_url = http://second\n");
    {
        // The inner scope ends the first director before the second one is made, so each check
        // sees the settings of the one director alive.
        engine::Director director({.headless = true, .dataDir = first.path()});
        EXPECT_EQ(host::activeSettings().serviceUrl(), "http://first");
    }
    engine::Director director({.headless = true, .dataDir = second.path()});
    EXPECT_EQ(host::activeSettings().serviceUrl(), "http://second");
    // Settings put in place by hand win over those loaded from the second director's folder.
    Settings replaced;
    replaced.set(Settings::kServiceUrl, "http://replaced");
    host::setActiveSettings(replaced);
    EXPECT_EQ(host::activeSettings().serviceUrl(), "http://replaced");
}

// A folder that does not exist is no problem to report: the result is simply empty.
TEST(Settings, MissingFileGivesEmptySettings) {
    hosttest::TempDir dir;
    const Settings s = Settings::load(dir.path() + "/does-not-exist");
    EXPECT_TRUE(s.problems().empty());
    EXPECT_FALSE(s.has("consent"));
}

// The native reader and the Java host read the same files the same way:
// each gives the file's .expected description (a non-UTF-8 byte in a
// comment once made the Java host drop the whole file).
class SettingsFiles : public hosttest::HostFixture {
protected:
    // Binary mode keeps CRs and non-UTF-8 bytes as they are in the file, which both the parser and
    // the comparison depend on.
    static std::string readAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes the values first, then the problems, one per line. The result is compared as a whole
    // with the .expected file, so a change of this format or of the order of values() means
    // changing those files as well.
    static std::string describe(const Settings& s) {
        std::string out;
        for (const auto& [key, value] : s.values()) out += key + "=" + value + "\n";
        for (const auto& problem : s.problems()) out += "problem: " + problem + "\n";
        return out;
    }
};

TEST_F(SettingsFiles, BothReadersGiveTheSameValuesAndProblems) {
    if (!startHost()) return;
    // The folder is found from the path of this source file, so the test needs the source tree
    // where it was compiled.
    const auto folder = std::filesystem::path(__FILE__).parent_path() / "../../host/testdata/settings";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".conf") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        auto expectedPath = entry.path();
        // replace_extension() changes expectedPath in place. It is a copy, so entry.path() still
        // names the .conf file that both readers open below.
        const std::string expected = readAll(expectedPath.replace_extension(".expected"));
        EXPECT_EQ(describe(Settings::parse(readAll(entry.path()))), expected);
        // The Java side returns its description in Base64, which is plain ASCII, so any byte of it
        // gets through the JNI string conversion unchanged.
        const std::string java = base64::base64_decode(callStaticString(
            "com/qn/nw/SettingsProbe", "describe", "(Ljava/lang/String;)Ljava/lang/String;",
            {hosttest::objectArg(javaString(entry.path().string()))}));
        EXPECT_EQ(java, expected);
    }
    // Without this check, a folder with no .conf file would let the test pass with nothing
    // compared.
    EXPECT_GT(files, 0) << folder;
}

TEST_F(SettingsFiles, AFileOthersMayReadIsWarnedAboutOnce) {
    m_dir.write("gridora.conf", "service_credential = Z3P7JZXoQWIuO5jz\n");
    const std::string path = m_dir.path() + "/gridora.conf";
    // The order of the modes matters. 0600 gives no warning, 0640 gives one for its two loads, and
    // 0644 gives none because this path has already been warned about.
    for (const mode_t mode : {0600, 0640, 0644}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        m_log.clear();
        Settings::load(m_dir.path());
        Settings::load(m_dir.path());
        size_t warnings = 0;
        // Each comparison adds 0 or 1, so this counts the lines that hold the warning. The log was
        // cleared for this mode, so earlier warnings are not counted.
        for (const auto& line : m_log.lines()) warnings += line.text.find("readable by others") != std::string::npos;
        EXPECT_EQ(warnings, mode == 0640 ? 1u : 0u) << "once per file and process";
    }
}

}  // namespace

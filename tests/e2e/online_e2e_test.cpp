// The online client end to end: the real launcher, headless with the Java
// host, against the real service on loopback with a fresh SQLite database.
// Each test is one small story of one or two devices.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "engine/user_default.h"
#include "common/base64.h"

namespace {

std::string randomKey() {
    std::random_device rd;
    std::string bytes(64, '\0');
    for (auto& b : bytes) b = static_cast<char>(rd());
    return base64::base64_encode(bytes);
}

// Signs up as annlee on the open leaderboard screen, then logs in.
const char* const kSignUpAndLogIn = R"(
press Login
press Signup
press Enter Display Name
type Ann Lee
press Enter User Name
type annlee
press Enter Password
type s3cret
press Enter Emailid
type ann@example.com
press New Account
await Account created successfully!
press Close
press Enter User Name
type annlee
press Enter Password
type s3cret
press Login
await Logout
)";

// From a logged-in leaderboard: logs out and types a wrong password for annlee.
const char* const kLogOutAndTypeAWrongPassword = R"(press Logout
press Login
press Enter User Name
type annlee
press Enter Password
type wrong)";

class Online : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string credential = base64::base64_encode("e2e:" + randomKey().substr(0, 7));
        const std::string keys = "service_credential = " + credential + "\nkey1 = " + randomKey() +
                                 "\nkey2 = " + randomKey() + "\n";
        m_service = std::make_unique<e2e::Service>(m_folder, keys + "password_iterations = 1000\noutbox_dir = " +
                                                                 m_folder.file("outbox") + "\n");
        ASSERT_FALSE(m_service->url().empty()) << e2e::readFile(m_service->log());
        m_gameSettings = "service_url = " + m_service->url() + "\n" + keys + "consent = 0\n";
        m_credential = credential;
    }

    // A device: a data folder with the game's settings (and XP points, if any).
    std::string device(const std::string& name, double xp = 0) {
        const std::string dir = m_folder.file(name);
        e2e::writeFile(dir + "/gridora.conf", m_gameSettings);
        if (xp > 0) engine::UserDefault(dir + "/userdefault.db").setDouble("xppoints", xp);
        return dir;
    }

    void play(const std::string& dir, const std::string& script, const std::string& extra = {}) {
        const auto run = e2e::runGame(dir, script, extra);
        ASSERT_EQ(run.exitCode, 0) << run.output << "\n--- service ---\n" << e2e::readFile(m_service->log());
    }

    static double xp(const std::string& dir) { return engine::UserDefault(dir + "/userdefault.db").getDouble("xppoints"); }
    static std::string stored(const std::string& dir, const char* key) {
        return engine::UserDefault(dir + "/userdefault.db").getString(key);
    }

    // One request to the service as the host sends it.
    std::string ask(const std::string& path, const std::string& body) {
        httplib::Client client(m_service->url());
        auto res = client.Post(path, {{"VelmorAuth", "Basic " + m_credential}}, body, "application/json");
        return res ? res->body : std::string();
    }

    e2e::TempFolder m_folder;
    std::unique_ptr<e2e::Service> m_service;
    std::string m_gameSettings, m_credential;
};

TEST_F(Online, FirstStartRegistersAndTheOverlayOpensTheTodayList) {
    const std::string dir = device("a");
    play(dir, "sleep 3\n");
    const std::string devid = stored(dir, "devid");
    ASSERT_FALSE(devid.empty()) << "the background instance registered the device";
    const std::string list = ask("/Score.svc/Rest/topscores",
                                 R"({"game":"gridora","report":"daily","did":")" + devid +
                                     R"(","count":10,"asc":0,"cat":1})");
    EXPECT_NE(list.find(R"("rank":"1")"), std::string::npos) << "the first entry was posted: " << list;

    // Second start: pause, the overlay's leaderboard button, the Today tab.
    play(dir, "wait 90\ntap 72 62\nwait 5\ntap 160 830\nwait 5\npress Today\nawait MY RANK: 1\nawait User\n"
              "screenshot " + dir + "/today.png\n");
}

TEST_F(Online, PostedNameWithSpacesAndAccentsIsListed) {
    const std::string dir = device("a", 1520);
    play(dir, "sleep 2\n");
    play(dir, R"(
sleep 1
press User
key backspace
key backspace
key backspace
key backspace
type José da Silva
press Post Score
await Score updated Successfully! | Score backedup Successfully! | Error!
press Today
await José da Silva
await 1520
)", "--open leaderboard");
}

TEST_F(Online, BackupOnOneDeviceRestoresOnAnother) {
    const std::string a = device("a", 4321);
    play(a, std::string("sleep 2\n") + kSignUpAndLogIn + "press Backup Score\nawait Score backedup Successfully!\n",
         "--open leaderboard");
    EXPECT_FALSE(stored(a, "pid").empty());
    EXPECT_EQ(stored(a, "uid"), "annlee");

    const std::string b = device("b");
    play(b, R"(
sleep 2
press Restore Score
press Enter User Name
type annlee
press Enter Password
type s3cret
press Login
await Score restored Successfully!
await My Score:     4321
)", "--open leaderboard");
    EXPECT_DOUBLE_EQ(xp(b), 4321);
}

TEST_F(Online, WrongPasswordRecoveryAndProfileEdit) {
    const std::string a = device("a");
    play(a, std::string("sleep 1\n") + kSignUpAndLogIn + kLogOutAndTypeAWrongPassword + R"(
press Login
await User name or Password incorrect!
press Forgot Password
press Enter emailid
type ann@example.com
press Recover Password
await Password has been send to the registered email id
press Close
press *****
key backspace
key backspace
key backspace
key backspace
key backspace
type s3cret
press Modify Profile
await Ann Lee
press Enter City name
type Lisbon
press Modify
await Updated successfully!
press Close
press Modify Profile
await Lisbon
)", "--open leaderboard");
    bool mailed = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.file("outbox")))
        mailed = mailed || entry.is_regular_file();
    EXPECT_TRUE(mailed) << "the reset mail is in the outbox";
}

TEST_F(Online, CoinStoreExchangesCreditsForCoins) {
    const std::string a = device("a", 5000);
    play(a, std::string("sleep 1\n") + kSignUpAndLogIn, "--open leaderboard");
    play(a, R"(
await Successfully fetched coins!
press Tap to enter amount
type 2000
press Cash Out
await Coins chashedout successfully!
await Game Credits: 3000
await Total Coins: 2
)", "--open coinstore");
    EXPECT_DOUBLE_EQ(xp(a), 3000);
}

// The stuck screens of old, against the real service: a failed credential
// check then Close brings the Submit tab back and the lists still load; Today
// then Week tapped at once each fill their own table.
TEST_F(Online, ScreensNeverGetStuck) {
    const std::string a = device("a", 1520);
    play(a, std::string("sleep 2\n") + kSignUpAndLogIn + kLogOutAndTypeAWrongPassword + R"(
press Modify Profile
await User name or Password incorrect!
press Close
await Post Score
press Today
press Week
await MY RANK: 1
press Today
await MY RANK: 1
await 1520
screenshot )" + a + "/today.png\n",
         "--open leaderboard");
}

// The exchange with a bad network and a player who kills the game: at each
// step, once the game has run again, the credits plus the coins at 1000
// credits each are what they were, and the coins the store shows are the
// service's.
TEST_F(Online, CoinExchangeSurvivesLostAnswersKillsAndDoubleTaps) {
    const std::string a = device("a", 5000);
    play(a, std::string("sleep 1\n") + kSignUpAndLogIn, "--open leaderboard");
    const std::string pid = stored(a, "pid");
    ASSERT_FALSE(pid.empty());
    auto coins = [&] {
        const std::string answer = ask("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})");
        const auto at = answer.find(R"("crd":")");
        return at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + 7);
    };
    auto journal = [&] { return stored(a, "coinexchange"); };
    auto settled = [&](double credits, int held) {
        EXPECT_DOUBLE_EQ(xp(a), credits);
        EXPECT_EQ(coins(), held);
        EXPECT_EQ(journal(), "");
        EXPECT_DOUBLE_EQ(xp(a) + 1000.0 * coins(), 5000) << "nothing lost, nothing made";
    };

    e2e::Proxy proxy(m_service->url());
    ASSERT_FALSE(proxy.url().empty());
    e2e::writeFile(a + "/gridora.conf", m_gameSettings + "service_url = " + proxy.url() +
                                            "\nrequest_timeout_ms = 1500\n");
    const std::string cashOut1000 = "await Successfully fetched coins!\npress Tap to enter amount\ntype 1000\n"
                                    "press Cash Out\n";

    // The answer is lost: the service took the exchange, the game did not hear it.
    proxy.setMode(e2e::Proxy::Mode::dropAnswer);
    play(a, "await Successfully fetched coins!\npress Tap to enter amount\ntype 2000\npress Cash Out\n"
            "await Error! while updating coins\n",
         "--open coinstore");
    EXPECT_EQ(coins(), 2);
    EXPECT_DOUBLE_EQ(xp(a), 5000);
    EXPECT_NE(journal(), "");
    proxy.setMode(e2e::Proxy::Mode::pass);
    play(a, "await Coins chashedout successfully!\nawait Total Coins: 2\nawait Game Credits: 3000\n",
         "--open coinstore");
    settled(3000, 2);

    // Killed after the exchange was journalled, before it reached the
    // service: the next start sends it, with no screen open.
    proxy.setMode(e2e::Proxy::Mode::holdRequest);
    auto game = e2e::startGame(a, cashOut1000 + "sleep 60\n", "--open coinstore");
    ASSERT_TRUE(e2e::waitFor([&] { return proxy.seen() >= 4; }, 60)) << e2e::readFile(game.outputFile);
    e2e::killGame(game);
    EXPECT_EQ(coins(), 2);
    EXPECT_NE(journal(), "");
    proxy.setMode(e2e::Proxy::Mode::pass);
    play(a, "sleep 4\n");
    settled(2000, 3);

    // Killed after the service applied it, before the answer came back.
    proxy.setMode(e2e::Proxy::Mode::dropAnswer);
    const int forwarded = proxy.forwarded();
    game = e2e::startGame(a, "await Successfully fetched coins!\npress Tap to enter amount\ntype 1\npress Cash In\n"
                             "sleep 60\n",
                          "--open coinstore");
    ASSERT_TRUE(e2e::waitFor([&] { return proxy.forwarded() > forwarded; }, 60)) << e2e::readFile(game.outputFile);
    e2e::killGame(game);
    EXPECT_EQ(coins(), 2);
    EXPECT_DOUBLE_EQ(xp(a), 2000);
    proxy.setMode(e2e::Proxy::Mode::pass);
    play(a, "await Coins cashedin successfully!\nawait Total Coins: 2\nawait Game Credits: 3000\n", "--open coinstore");
    settled(3000, 2);

    // Killed after it was settled: nothing is sent again.
    const int answered = proxy.answered();
    game = e2e::startGame(a, cashOut1000 + "await Coins chashedout successfully!\nsleep 60\n", "--open coinstore");
    ASSERT_TRUE(e2e::waitFor([&] { return proxy.answered() > answered; }, 60)) << e2e::readFile(game.outputFile);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    e2e::killGame(game);
    const int seen = proxy.seen();
    play(a, "sleep 3\n");
    EXPECT_EQ(proxy.seen(), seen);
    settled(2000, 3);

    // Two quick taps on each button: one exchange each.
    play(a, cashOut1000 + "press Cash Out\nawait Coins chashedout successfully!\nawait Total Coins: 4\n",
         "--open coinstore");
    settled(1000, 4);
    play(a, "await Successfully fetched coins!\npress Tap to enter amount\ntype 2\npress Cash In\npress Cash In\n"
            "await Coins cashedin successfully!\nawait Total Coins: 2\nawait Game Credits: 3000\n",
         "--open coinstore");
    settled(3000, 2);
}

}  // namespace

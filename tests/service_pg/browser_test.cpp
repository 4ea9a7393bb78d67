// The public pages in a real browser (headless Chromium), served by one
// instance while the scores go in through the other: the rows in the DOM are
// the "topscores" rows, markup in a name stays text, and the reset form works
// with no script, errors shown on the page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "browser.h"
#include "service_process.h"

namespace {

using pgtest::member;

// The profile lies in the fixture's own directory. The one-shot Chromium calls in a test can share
// it because each has ended before the next starts.
class Browser : public pgtest::TwoInstancesFixture {
protected:
    std::filesystem::path profile() const { return m_dir.path() / "chromium"; }
};

// Escapes just quotes and backslashes, so the input must hold no control characters. UTF-8 text
// passes unchanged, as the bytes of a multi-byte character never equal either of the two.
std::string jsonEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

TEST_F(Browser, LeaderboardRowsAreTheTopScoresAndMarkupStaysText) {
    const std::string hostile = "<b>Bold</b> & \"Co\" <script>alert(1)</script>";
    // Writes 104 scores, four more than a list shows, so the limit of 100 is tested too.
    for (int i = 0; i < 104; ++i) {
        const std::string did = member(post(0, "/Score.svc/Rest/devid", R"({"game":"gridora"})"), "devid");
        ASSERT_FALSE(did.empty());
        // Row 7 gets 2000 while the others stay below 1500, which keeps the markup inside the
        // first hundred. The others are all different, as 37 and 500 share no factor: i = 1 gives
        // 1037 and i = 14 gives 1000 + 518 % 500 = 1018. No order of ties can therefore disturb
        // the comparison by row.
        const std::string name = i == 7 ? hostile : "Player " + std::to_string(i);
        const std::string body = R"({"game":"gridora","did":")" + did + R"(","name":")" + jsonEscaped(name) +
                                 R"(","city":"Zürich","cont":"<CH>","scr":)" +
                                 std::to_string(i == 7 ? 2000 : 1000 + (i * 37) % 500) + "}";  // markup on top
        ASSERT_EQ(member(post(0, "/Score.svc/Rest/score", body), "status"), "success");
    }
    const std::string top = post(0, "/Score.svc/Rest/topscores",
                                 R"({"game":"gridora","report":"all","did":"","count":100,"asc":0,"cat":1})");
    const std::string dom = pgtest::chromiumDom(m_b->baseUrl() + "/", profile());
    ASSERT_NE(dom.find("<table"), std::string::npos) << dom.substr(0, 2000);

    const auto names = pgtest::cellsOf(dom, "<td class=\"name\"><span>", "</span>");
    const auto places = pgtest::cellsOf(dom, "<td class=\"where\">", "</td>");
    const auto scores = pgtest::cellsOf(dom, "<td class=\"score\">", "</td>");
    // These sizes must be asserted before the loop below indexes the three vectors side by side.
    ASSERT_EQ(names.size(), 100u);
    ASSERT_EQ(places.size(), 100u);
    ASSERT_EQ(scores.size(), 100u);
    // The answer's rows, in order, as the page must show them.
    std::vector<std::string> wantNames, wantScores;
    for (size_t at = top.find(R"("name":")"); at != std::string::npos; at = top.find(R"("name":")", at + 1)) {
        // The name is cut at the following "city" key and not at the next quote, because the
        // markup name contains escaped quotes. The offsets 8 and 7 are the lengths of the searched
        // keys with their opening quote.
        const size_t end = top.find(R"(","city")", at);
        std::string n = top.substr(at + 8, end - at - 8);
        // Only escaped quotes are undone, which is enough for names that hold no backslash.
        for (size_t q; (q = n.find("\\\"")) != std::string::npos;) n.replace(q, 2, "\"");
        wantNames.push_back(n);
        const size_t s = top.find(R"("scr":")", at) + 7;
        wantScores.push_back(top.substr(s, top.find('"', s) - s));
    }
    ASSERT_EQ(wantNames.size(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(names[i], wantNames[i]) << i;
        EXPECT_EQ(scores[i], wantScores[i]) << i;
        EXPECT_EQ(places[i], "Zürich / <CH>") << i;
    }
    // Ties the check to the literal name, so the row with markup must really be among those shown.
    EXPECT_NE(std::find(names.begin(), names.end(), hostile), names.end());
    // Chromium parsed no element out of the name or the country.
    EXPECT_EQ(dom.find("<b>Bold"), std::string::npos);
    // Searches the whole page, so this also requires that the page has no script of its own. The
    // name itself appears as "&lt;script" and does not match.
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    // Lower case, because Chromium serialises HTML element names that way: had "<CH>" been parsed
    // as a tag, it would show up as "<ch>".
    EXPECT_EQ(dom.find("<ch>"), std::string::npos);

    // Pictures to look at, phone and desktop; the other lists link from the page.
    const std::filesystem::path shots = GRIDORA_SCREENSHOT_DIR;
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(pgtest::chromiumScreenshot(m_b->baseUrl() + "/", 390, 844, shots / "leaderboard-phone.png", profile()));
    EXPECT_TRUE(
        pgtest::chromiumScreenshot(m_b->baseUrl() + "/", 1280, 900, shots / "leaderboard-desktop.png", profile()));
    const std::string daily = pgtest::chromiumDom(m_a->baseUrl() + "/leaderboard?report=daily", profile());
    EXPECT_NE(daily.find("href=\"/leaderboard?report=daily\" aria-current=\"page\""), std::string::npos);
    // The scores were all written just now, so the daily list is full as well.
    EXPECT_EQ(pgtest::cellsOf(daily, "<td class=\"score\">", "</td>").size(), 100u);
    const std::string unknown = pgtest::chromiumDom(m_a->baseUrl() + "/leaderboard?report=monthly", profile());
    EXPECT_NE(unknown.find("There is no such list"), std::string::npos);
}

// Returns the first file the directory yields, in no defined order, so the outbox should hold a
// single mail. An empty outbox gives an empty string.
std::string readMail(const std::filesystem::path& outbox) {
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return {};
}

TEST_F(Browser, ResetFormSetsTheNewPasswordOnceAndShowsErrors) {
    const std::string account = R"({"name":"Ann","uid":")" + sealed("ann") + R"(","pass":")" + sealed("old pass") +
                                R"(","email":")" + sealed("ann@example.org") + R"(","type":1})";
    ASSERT_FALSE(member(post(0, "/users.svc/Rest/account1", account), "pid").empty());
    ASSERT_EQ(member(post(1, "/users.svc/Rest/password1", R"({"email":")" + sealed("ann@example.org") + "\"}"),
                     "status"),
              "success");
    const std::string mail = readMail(m_settings.outbox);
    const size_t at = mail.find("token=");
    ASSERT_NE(at, std::string::npos) << mail;
    // The token runs from behind the 6 characters of "token=" to the end of its line, so nothing
    // may follow the link there. If no line break follows, substr takes the rest of the mail.
    const std::string token = mail.substr(at + 6, mail.find_first_of("\r\n", at) - at - 6);
    const std::string page = m_a->baseUrl() + "/reset?token=" + token;

    pgtest::WebDriver browser;
    ASSERT_TRUE(browser.isReady()) << "chromedriver did not start a session";
    // The steps depend on their order and share one token. The mismatch must not use it up, or the
    // second step would fail, and the third needs it spent. The second password consists largely
    // of characters that form encoding has to escape, so a decoding slip would show in the login
    // below.
    struct Step {
        std::string password, confirm, expect;
    } steps[] = {
        {"new pass 1", "new pass 2", "The two passwords differ"},
        {"np +&%=1", "np +&%=1", "Your new password is set"},
        {"again", "again", "This reset link is not valid"},  // spent
    };
    for (const auto& step : steps) {
        // Opening the page again gives empty fields, as type would otherwise add to the previous
        // text.
        ASSERT_TRUE(browser.open(page));
        ASSERT_TRUE(browser.type("#password", step.password));
        ASSERT_TRUE(browser.type("#confirm", step.confirm));
        ASSERT_TRUE(browser.click("button[type=submit]"));
        // waitFor also returns when its time is up, so the text is searched once more in what it
        // returned.
        EXPECT_NE(browser.waitFor(step.expect).find(step.expect), std::string::npos) << step.expect;
    }
    // Logs in through the service directly, which shows that the password was stored and not
    // merely reported as set.
    auto login = [&](const std::string& pass) {
        return member(post(1, "/users.svc/Rest/valid1",
                           R"({"uid":")" + sealed("ann") + R"(","pass":")" + sealed(pass) + "\"}"),
                      "valid");
    };
    EXPECT_EQ(login("np +&%=1"), "yes");
    EXPECT_EQ(login("old pass"), "no");
    // With an empty token the message is expected on opening, without submitting anything.
    ASSERT_TRUE(browser.open(m_a->baseUrl() + "/reset?token="));
    EXPECT_NE(browser.waitFor("This reset link is not valid").find("This reset link is not valid"), std::string::npos);
}

}  // namespace

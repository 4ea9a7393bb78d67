// The public pages: outside text can never become markup, the pages carry no
// script, and each state of the reset page shows what the player must see.
#include "web_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gs = service;

namespace {

bool contains(const std::string& haystack, std::string_view needle) {
    return haystack.find(needle) != std::string::npos;
}

// Each input character is escaped exactly once. "&amp;" becomes "&amp;amp;" because input is never
// taken as already escaped, and "<" must give "&lt;" and not "&amp;lt;", as it would if the
// ampersands were replaced last.
TEST(WebPages, EscapesEveryCharacterThatChangesMarkup) {
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"plain", "plain"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a&b", "a&amp;b"},
        {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
        {"it's", "it&#39;s"},
        {"&amp;", "&amp;amp;"},
        {"Zürich 東京", "Zürich 東京"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gs::htmlEscape(c.in), c.out) << c.in;
}

TEST(WebPages, LeaderboardShowsHostileRowsAsText) {
    std::vector<gs::PageRow> rows{
        {.place = 1, .name = "<b>Bold</b>", .city = "<i>Paris", .country = "F&R", .score = "1200"},
        {.place = 1, .name = "\"quote'", .city = "", .country = "", .score = "1200"},
        {.place = 3, .name = "Ann", .city = "Oslo", .country = "Norway", .score = "<9>"},
    };
    std::string page = gs::renderLeaderboardPage("weekly", rows);
    // Absence alone would also hold if a row were dropped, so the names and places are looked for
    // in their escaped form as well.
    EXPECT_FALSE(contains(page, "<b>Bold"));
    EXPECT_FALSE(contains(page, "<i>Paris"));
    EXPECT_FALSE(contains(page, "<9>"));
    EXPECT_TRUE(contains(page, "&lt;b&gt;Bold&lt;/b&gt;"));
    // City and country are joined by " / ", and each part is escaped while the separator stays as
    // it is.
    EXPECT_TRUE(contains(page, "&lt;i&gt;Paris / F&amp;R"));
    EXPECT_TRUE(contains(page, "&quot;quote&#39;"));
    EXPECT_TRUE(contains(page, "Oslo / Norway"));
    EXPECT_FALSE(contains(page, "<script"));
    // Tied rows share their place; the open tab is marked, the others link.
    auto count = [&](std::string_view needle) {
        size_t n = 0;
        // Moving on by one character from each hit finds them all and ends at npos.
        for (size_t at = page.find(needle); at != std::string::npos; at = page.find(needle, at + 1)) ++n;
        return n;
    };
    // The closing "<" belongs to the needle, so place 1 is not found in a place such as 10. Two
    // rows are tied at 1, and the next one is 3.
    EXPECT_EQ(count("<td class=\"place\">1<"), 2u);
    EXPECT_EQ(count("<td class=\"place\">3<"), 1u);
    EXPECT_TRUE(contains(page, "href=\"/leaderboard?report=weekly\" aria-current=\"page\""));
    // The ">" straight after the address shows that this tab carries no aria-current mark.
    EXPECT_TRUE(contains(page, "href=\"/leaderboard?report=daily\">"));
    EXPECT_TRUE(contains(page, "name=\"viewport\""));
}

TEST(WebPages, EmptyListSaysSoForEachPeriod) {
    // Going through the module's own list of reports covers a report added later too.
    for (auto report : gs::leaderboardReports()) {
        std::string page = gs::renderLeaderboardPage(report, {});
        EXPECT_TRUE(contains(page, "No scores")) << report;
        EXPECT_FALSE(contains(page, "<table")) << report;
    }
    EXPECT_TRUE(gs::isLeaderboardReport("all"));
    EXPECT_FALSE(gs::isLeaderboardReport("monthly"));
    // An empty name is no report either; it is not taken as a default.
    EXPECT_FALSE(gs::isLeaderboardReport(""));
}

TEST(WebPages, ResetPageStates) {
    // With no state given the page shows the form. The quote in the token would end the value
    // attribute if it were not escaped.
    std::string form = gs::renderResetPage({.token = "ab\"><x>", .error = "The two passwords differ."});
    EXPECT_TRUE(contains(form, "<form method=\"post\" action=\"/reset\">"));
    EXPECT_TRUE(contains(form, "name=\"token\" value=\"ab&quot;&gt;&lt;x&gt;\""));
    EXPECT_TRUE(contains(form, "The two passwords differ."));
    EXPECT_TRUE(contains(form, "name=\"password\""));
    EXPECT_TRUE(contains(form, "name=\"confirm\""));

    // Without an error text the error element must be missing altogether, not just empty.
    std::string fresh = gs::renderResetPage({.token = "t"});
    EXPECT_FALSE(contains(fresh, "class=\"error\""));

    std::string done = gs::renderResetPage({.state = gs::ResetPage::State::Done, .token = "secret-token"});
    EXPECT_FALSE(contains(done, "<form"));
    EXPECT_FALSE(contains(done, "secret-token"));  // a spent token is not echoed back
    EXPECT_TRUE(contains(done, "class=\"done\""));

    // A link that cannot be used offers no form, so the player is not asked for a password that
    // would be refused.
    std::string bad = gs::renderResetPage({.state = gs::ResetPage::State::BadLink, .token = "t"});
    EXPECT_FALSE(contains(bad, "<form"));
    EXPECT_TRUE(contains(bad, "expired or was already used"));
}

TEST(WebPages, HeadersForbidScriptFramingAndCaching) {
    std::string all;
    // Name and value are joined as "Name: value" lines, so one search can check that a value
    // belongs to its header.
    for (const auto& h : gs::pageHeaders()) all += std::string(h.name) + ": " + std::string(h.value) + "\n";
    EXPECT_TRUE(contains(all, "default-src 'none'"));
    // frame-ancestors does not fall back to default-src, so framing has to be forbidden by a
    // directive of its own.
    EXPECT_TRUE(contains(all, "frame-ancestors 'none'"));
    EXPECT_TRUE(contains(all, "Cache-Control: no-store"));
    EXPECT_TRUE(contains(all, "Referrer-Policy: no-referrer"));
}

}  // namespace

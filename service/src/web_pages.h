// The service's two public HTML pages, rendered on the server: the leaderboard
// (readable without script, on a phone or a desktop) and the password-reset form
// that the reset mail links to. Pure functions of their inputs: no storage, no
// HTTP; every outside text they show passes through htmlEscape.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace service {

// Escapes the five characters that can change HTML structure, for text and
// for quoted attribute values alike.
std::string htmlEscape(std::string_view text);

// One row as the page shows it; `place` is the row's rank in its period.
struct PageRow {
    long place = 0;
    std::string name;
    std::string city;
    std::string country;
    std::string score;  // the same text the score lists answer as "scr"
};

// The lists a page can show, in tab order: "daily", "weekly", "all".
std::span<const std::string_view> leaderboardReports();
bool isLeaderboardReport(std::string_view report);

// The leaderboard page of one period. `report` must be one of leaderboardReports().
std::string renderLeaderboardPage(std::string_view report, std::span<const PageRow> rows);

// The reset page in each of its states.
struct ResetPage {
    enum class State { Form, Done, BadLink };
    State state = State::Form;
    std::string token;  // carried by the form's hidden field
    std::string error;  // shown above the form; empty for none
};
std::string renderResetPage(const ResetPage& page);

// A small page for a request the pages cannot serve (unknown list, bad request).
std::string renderErrorPage(std::string_view title, std::string_view message);

// Headers every page answers with: no script, no framing by other sites, no
// caching of a page that carries a reset token, no token leaking in a referrer.
struct PageHeader {
    std::string_view name;
    std::string_view value;
};
std::span<const PageHeader> pageHeaders();

}  // namespace service

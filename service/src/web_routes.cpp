/*
 * Connects the HTTP server to the rules and the page renderers. addWebPages registers the
 * handlers, which share one Rules object by reference and keep no state between requests. For the
 * leaderboard, topRows sends Rules a "topscores" request and turns its JSON answer into page rows.
 * A password reset takes two requests: the GET shows a form carrying the token, and the POST
 * checks the fields before handing token and password to Rules. The HTML answers all leave through
 * sendPage, which adds the common headers.
 */
#include "web_routes.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "http/http_server.h"
#include "log.h"
#include "text.h"
#include "web_pages.h"

namespace service {
namespace {

constexpr int kRows = 100;
constexpr size_t kMaxPassword = 10;  // characters: what the game's password box takes
constexpr const char* kGame = "gridora";

http::Response sendPage(int status, std::string page) {
    http::Response res{.status = status, .contentType = "text/html; charset=utf-8", .body = std::move(page)};
    // Content-Type is skipped because the contentType field above already holds it.
    for (const auto& h : pageHeaders())
        if (h.name != "Content-Type") res.headers.emplace_back(std::string(h.name), std::string(h.value));
    return res;
}

// The rows of one period, from the "topscores" answer itself; a row's place
// is 1 + the rows with a better score, as the rank is.
std::optional<std::vector<PageRow>> topRows(Rules& rules, std::string_view report, const std::string& client) {
    // The report name is pasted into the JSON without escaping, so it must first have passed
    // isLeaderboardReport, as it does in leaderboard().
    const std::string body = std::string(R"({"game":")") + kGame + R"(","report":")" + std::string(report) +
                             R"(","did":"","count":)" + std::to_string(kRows) + R"(,"asc":0,"cat":1})";
    const Answer answer = rules.handle("topscores", body, client);
    rapidjson::Document doc;
    doc.Parse(answer.body.c_str(), answer.body.size());
    // An empty optional means the request failed and becomes a 503. An empty vector means there
    // are no scores and becomes a normal page.
    if (answer.status != 200 || doc.HasParseError() || !doc.IsObject()) return std::nullopt;
    const auto status = doc.FindMember("status");
    if (status == doc.MemberEnd() || !status->value.IsString() || std::string_view(status->value.GetString()) != "success")
        return std::nullopt;
    std::vector<PageRow> rows;
    const auto list = doc.FindMember("list");
    if (list == doc.MemberEnd() || !list->value.IsArray()) return rows;
    auto text = [](const rapidjson::Value& o, const char* name) -> std::string {
        const auto m = o.FindMember(name);
        return m != o.MemberEnd() && m->value.IsString() ? std::string(m->value.GetString(), m->value.GetStringLength())
                                                         : std::string();
    };
    double previous = 0;
    for (const auto& item : list->value.GetArray()) {
        if (!item.IsObject()) continue;
        // The place starts as the row's position and a tie then copies the place above: scores 90,
        // 80, 80, 70 give 1, 2, 2, 4. Only neighbours are compared, so equal scores must be
        // adjacent in the list. Skipped items leave no gap, since only stored rows count.
        PageRow row{.place = static_cast<long>(rows.size()) + 1, .name = text(item, "name"),
                    .city = text(item, "city"), .country = text(item, "cont"), .score = text(item, "scr")};
        // Scores are compared as numbers, so "10" and "10.0" tie. Text that is missing or not
        // numeric counts as 0.
        const double scr = std::strtod(row.score.c_str(), nullptr);
        if (!rows.empty() && scr == previous) row.place = rows.back().place;
        previous = scr;
        rows.push_back(std::move(row));
    }
    return rows;
}

http::Response leaderboard(Rules& rules, const http::Request& req) {
    const std::string report = req.param("report", "all");
    if (!isLeaderboardReport(report)) {
        return sendPage(400, renderErrorPage("Gridora leaderboard", "There is no such list. Choose Today, This week or All time."));
    }
    std::optional<std::vector<PageRow>> rows;
    try {
        rows = topRows(rules, report, req.remote);
    } catch (const std::exception& e) {
        // The exception text goes only to the log. rows stays empty, so the visitor gets the same
        // 503 as for a failed answer.
        logLine("leaderboard page: %s", escapeForLog(e.what()).c_str());
    }
    if (!rows) {
        return sendPage(503, renderErrorPage("Gridora leaderboard", "The leaderboard is not available right now. Try again later."));
    }
    return sendPage(200, renderLeaderboardPage(report, *rows));
}

http::Response resetForm(const http::Request& req) {
    const std::string token = req.param("token");
    // Checks only the token's form, in bytes: 128 pass, 129 do not. Whether the token is accepted
    // is decided when the form is posted. resetSubmit repeats this test, so change both together.
    if (token.empty() || token.size() > 128 || hasControl(token)) {
        return sendPage(400, renderResetPage({.state = ResetPage::State::BadLink}));
    }
    return sendPage(200, renderResetPage({.token = token}));
}

http::Response resetSubmit(Rules& rules, const http::Request& req) {
    const auto form = http::parseForm(req.body);  // the browser's form encoding
    auto field = [&](const char* name) {
        const auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string token = field("token"), password = field("password"), confirm = field("confirm");
    if (token.empty() || token.size() > 128 || hasControl(token)) {
        return sendPage(400, renderResetPage({.state = ResetPage::State::BadLink}));
    }
    std::string problem;
    // The first problem found is the one reported. The UTF-8 check must come before
    // characterCount, which counts correctly only on valid text. Ten "é" are 20 bytes but 10
    // characters and pass; eleven do not.
    if (password.empty()) problem = "Enter the new password in both fields.";
    else if (password != confirm) problem = "The two passwords differ. Enter the same new password twice.";
    else if (!isStrictUtf8(password) || hasControl(password)) problem = "The password must be one line of text.";
    else if (characterCount(password) > kMaxPassword)
        problem = "The password is too long: the game takes 1 to 10 characters.";
    if (!problem.empty()) {
        // The token goes back into the form so the visitor can try again without reopening the
        // link. The passwords are not sent back.
        return sendPage(400, renderResetPage({.token = token, .error = problem}));
    }
    bool reset = false;
    try {
        // False means the reset was refused and ends at the bad-link page without a form. An
        // exception gives a 503 that keeps form and token for another try.
        reset = rules.resetPassword(token, password);
    } catch (const std::exception& e) {
        logLine("reset page: %s", escapeForLog(e.what()).c_str());
        return sendPage(503, renderResetPage({.token = token, .error = "The password could not be set right now. Try again later."}));
    }
    if (!reset) {
        return sendPage(400, renderResetPage({.state = ResetPage::State::BadLink}));
    }
    logLine("password reset through the reset page");
    return sendPage(200, renderResetPage({.state = ResetPage::State::Done}));
}

}  // namespace

// The registered handlers hold rules by reference, so it must outlive the server's use of them.
void addWebPages(http::HttpServer& server, Rules& rules) {
    auto board = [&rules](const http::Request& req) { return leaderboard(rules, req); };
    server.route("GET", "/", http::Lane::worker, board);
    server.route("GET", "/leaderboard", http::Lane::worker, board);
    // Showing the form needs no Rules call, so it runs on the io lane, unlike the leaderboard,
    // which queries Rules on a worker.
    server.route("GET", "/reset", http::Lane::io, resetForm);
    // Setting the password hashes it.
    server.route("POST", "/reset", http::Lane::hash, [&rules](const http::Request& req) { return resetSubmit(rules, req); });
    // Asks crawlers to stay away from reset links, whose address carries the token; the
    // leaderboard stays open to them.
    server.route("GET", "/robots.txt", http::Lane::io, [](const http::Request&) {
        return http::Response{.contentType = "text/plain; charset=utf-8",
                              .body = "User-agent: *\nDisallow: /reset\n"};
    });
}

}  // namespace service

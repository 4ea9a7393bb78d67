// Server-rendered pages: one small stylesheet inline (the CSP allows inline
// style and nothing else), semantic markup that reads without CSS or script.
#include "web_pages.h"

#include <array>

namespace service {
namespace {

constexpr std::array<std::string_view, 3> kReports{"daily", "weekly", "all"};
// Paired with kReports by index: the title at position i labels the report at position i, so both
// arrays must keep the same order and length.
constexpr std::array<std::string_view, 3> kReportTitles{"Today", "This week", "All time"};

// The policy has to match the markup below: 'unsafe-inline' lets the style block from openPage
// apply, and form-action 'self' lets the reset form post to /reset. A script, image or outside
// stylesheet added to a page would be blocked until this changes.
constexpr std::array<PageHeader, 6> kHeaders{{
    {"Content-Security-Policy",
     "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
    {"Content-Type", "text/html; charset=utf-8"},
}};

// Each leaderboard row carries its place text twice, and the two media queries show one copy: up
// to 520px the small text under the name, from 521px the separate column. Change both widths
// together. openPage inserts this text unescaped, so it must never contain a closing style tag.
constexpr std::string_view kStyle = R"(
*{box-sizing:border-box}
body{margin:0;font:16px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,"Liberation Sans",sans-serif;background:#f3f0e8;color:#222}
header{background:#3b2f6b;color:#fff;padding:14px 16px}
header h1{margin:0;font-size:1.35em;letter-spacing:.02em}
main{max-width:760px;margin:0 auto;padding:12px}
nav{display:flex;gap:6px;margin:4px 0 12px}
nav a{flex:1;text-align:center;padding:10px 4px;border-radius:8px;background:#fff;color:#3b2f6b;text-decoration:none;font-weight:600;border:1px solid #d8d2c2}
nav a[aria-current]{background:#3b2f6b;color:#fff;border-color:#3b2f6b}
table{width:100%;border-collapse:collapse;background:#fff;border-radius:8px;overflow:hidden}
th,td{padding:8px 10px;text-align:left;vertical-align:top}
th{background:#e6e0d0;font-size:.85em;text-transform:uppercase;letter-spacing:.04em}
tr:nth-child(even) td{background:#faf8f3}
td.place,td.score,th.score{text-align:right;white-space:nowrap}
td.place{color:#777;width:3em}
td.score{font-weight:700;font-variant-numeric:tabular-nums}
td.name{overflow-wrap:anywhere;font-weight:600}
td.where{overflow-wrap:anywhere;color:#555}
p.empty{background:#fff;padding:16px;border-radius:8px;text-align:center}
form{background:#fff;padding:16px;border-radius:8px;max-width:420px}
label{display:block;margin:10px 0 4px;font-weight:600}
input[type=password]{width:100%;padding:10px;font-size:1em;border:1px solid #bbb;border-radius:6px}
button{margin-top:16px;width:100%;padding:12px;font-size:1em;font-weight:600;border:0;border-radius:6px;background:#3b2f6b;color:#fff}
.error{background:#fde8e8;color:#8a1111;border:1px solid #f0b4b4;padding:10px;border-radius:6px}
.done{background:#e5f6e8;color:#135c22;border:1px solid #a9dcb3;padding:10px;border-radius:6px}
@media (max-width:520px){
 body{font-size:15px}
 main{padding:8px}
 th.where,td.where{display:none}
 td.name small{display:block;font-weight:400;color:#555;overflow-wrap:anywhere}
}
@media (min-width:521px){td.name small{display:none}}
)";

// Leaves main, body and html open, so every page must end with closePage. The title is taken raw
// and escaped here for both the tab and the heading; a title escaped beforehand would show its
// entities as text.
void openPage(std::string& out, std::string_view title) {
    out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<title>";
    out += htmlEscape(title);
    out += "</title><style>";
    out += kStyle;
    out += "</style></head><body><header><h1>";
    out += htmlEscape(title);
    out += "</h1></header><main>";
}

void closePage(std::string& out) { out += "</main></body></html>\n"; }

std::string place(const PageRow& row) {
    // "city / country" as the game's list shows it; nothing for a row with neither.
    if (row.city.empty() && row.country.empty()) return {};
    // The separator stays when just one part is known: city "Oslo" without a country gives "Oslo /
    // ". The result is still unescaped.
    return row.city + " / " + row.country;
}

}  // namespace

// One pass over the input, so the ampersands it writes are not escaped again: a<b&c becomes
// a&lt;b&amp;c. Calling it twice on the same text does escape them again, so escape once, at
// output. Multi-byte UTF-8 passes through unchanged, because its bytes never equal one of the five
// characters.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::span<const std::string_view> leaderboardReports() { return kReports; }

// Exact and case-sensitive: "Daily" and an empty string are both refused.
bool isLeaderboardReport(std::string_view report) {
    for (auto r : kReports)
        if (r == report) return true;
    return false;
}

std::span<const PageHeader> pageHeaders() { return kHeaders; }

std::string renderLeaderboardPage(std::string_view report, std::span<const PageRow> rows) {
    std::string out;
    // Only a capacity estimate that saves regrowing: 100 rows reserve 4096 + 16000 = 20096 bytes.
    // Longer pages still grow as needed.
    out.reserve(4096 + rows.size() * 160);
    openPage(out, "Gridora leaderboard");
    out += "<nav>";
    // Filled by the tab loop when it meets the current report and used later as the table caption.
    // It stays empty if the report matches no tab.
    std::string_view title;
    for (size_t i = 0; i < kReports.size(); ++i) {
        bool current = kReports[i] == report;
        if (current) title = kReportTitles[i];
        out += "<a href=\"/leaderboard?report=";
        out += kReports[i];
        // Both branches begin with the quote that ends the href value and finish the opening tag,
        // so neither can be dropped alone.
        out += current ? "\" aria-current=\"page\">" : "\">";
        out += kReportTitles[i];
        out += "</a>";
    }
    out += "</nav>";
    if (rows.empty()) {
        out += "<p class=\"empty\">";
        // Whatever is neither "all" nor "daily" gets the weekly wording, so a new report needs its
        // own case here.
        out += report == "all" ? "No scores yet." : (report == "daily" ? "No scores today yet." : "No scores this week yet.");
        out += "</p>";
        closePage(out);
        return out;
    }
    out += "<table id=\"scores\" data-report=\"";
    out += htmlEscape(report);
    out += "\"><caption hidden>";
    out += title;
    out += "</caption><thead><tr><th class=\"place\">#</th><th class=\"name\">Player</th>"
           "<th class=\"where\">City / Country</th><th class=\"score\">Score</th></tr></thead><tbody>";
    for (const PageRow& row : rows) {
        // Escaped once and written twice below, as the small text under the name and as its own
        // column.
        std::string where = htmlEscape(place(row));
        out += "<tr><td class=\"place\">";
        // The place comes from the row and not from the loop position, so tied players can show
        // the same number.
        out += std::to_string(row.place);
        out += "</td><td class=\"name\"><span>";
        out += htmlEscape(row.name);
        out += "</span><small>";
        out += where;
        out += "</small></td><td class=\"where\">";
        out += where;
        out += "</td><td class=\"score\">";
        out += htmlEscape(row.score);
        out += "</td></tr>";
    }
    out += "</tbody></table>";
    closePage(out);
    return out;
}

// Only the Form state outputs the token and the input fields. Done and BadLink end in a message,
// and of these two only BadLink reads page.error.
std::string renderResetPage(const ResetPage& page) {
    std::string out;
    openPage(out, "Gridora password");
    switch (page.state) {
        case ResetPage::State::Done:
            out += "<p class=\"done\" id=\"result\">Your new password is set. Log in with it in the game.</p>";
            break;
        case ResetPage::State::BadLink:
            out += "<p class=\"error\" id=\"result\">";
            // Both branches are made string_view to give the conditional one type, without copying
            // the error text. The view is used up within this call, while page is still alive.
            out += htmlEscape(page.error.empty()
                                  ? std::string_view("This reset link is not valid: it has expired or was already used. "
                                                     "Ask for a new one in the game.")
                                  : std::string_view(page.error));
            out += "</p>";
            break;
        case ResetPage::State::Form:
            // In this state an error does not replace the form: the message stands above it so
            // that the visitor can correct the input and send it again.
            if (!page.error.empty()) {
                out += "<p class=\"error\" id=\"result\">";
                out += htmlEscape(page.error);
                out += "</p>";
            }
            out += "<form method=\"post\" action=\"/reset\"><input type=\"hidden\" name=\"token\" value=\"";
            out += htmlEscape(page.token);
            // The maxlength of 10 must stay in step with kMaxPassword in the routes. Browsers
            // count UTF-16 units, so an emoji may use two of the ten here while the server counts
            // it as one character. The limit binds only the browser, so resetSubmit checks the
            // length again.
            out += "\"><label for=\"password\">New password (1 to 10 characters, as the game takes)</label>"
                   "<input type=\"password\" id=\"password\" name=\"password\" autocomplete=\"new-password\""
                   " maxlength=\"10\" required>"
                   "<label for=\"confirm\">New password again</label>"
                   "<input type=\"password\" id=\"confirm\" name=\"confirm\" autocomplete=\"new-password\""
                   " maxlength=\"10\" required>"
                   "<button type=\"submit\">Set password</button></form>";
            break;
    }
    closePage(out);
    return out;
}

// Takes both texts raw: openPage escapes the title, and the message is escaped below.
std::string renderErrorPage(std::string_view title, std::string_view message) {
    std::string out;
    openPage(out, title);
    out += "<p class=\"error\" id=\"result\">";
    out += htmlEscape(message);
    out += "</p><p><a href=\"/\">Leaderboard</a></p>";
    closePage(out);
    return out;
}

}  // namespace service

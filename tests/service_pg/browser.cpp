/*
 * Drives headless Chromium along two paths. The one-shot calls build a shell command, run it to
 * its end and take the page from its standard output or a picture from a file. The WebDriver class
 * instead keeps a chromedriver child process and talks JSON over HTTP to it on a loopback port.
 * Its constructor must obtain a session id before the other calls make sense, because their
 * request paths are built from it. Replies are checked by their content, not by their HTTP status.
 */
#include "browser.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

namespace pgtest {
namespace {

// Root needs --no-sandbox (CI runs as root); the rest keeps Chromium quiet and
// independent of the machine: its own profile, no GPU, no first-run work.
std::string chromiumCommand(const std::filesystem::path& profile) {
    // The string ends in a space, so callers append their own switches and the URL directly. The
    // single quotes keep a path with spaces in one shell argument.
    return "chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-extensions "
           "--hide-scrollbars --user-data-dir='" +
           profile.string() + "' ";
}

// Waits until the command has ended and returns what it printed. The exit status is dropped, so a
// command that could not run shows only as empty output.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 65536> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// Binding to port 0 makes the kernel pick an unused port, which getsockname then reads back. The
// socket is closed again so that chromedriver can bind the same number. The result is 0 when
// either call fails.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// The result includes the surrounding quotes, so callers paste it straight after a colon. The
// length is passed along because a string_view need not end in a null byte.
std::string jsonString(std::string_view text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

}  // namespace

std::string chromiumDom(const std::string& url, const std::filesystem::path& profile) {
    return run(chromiumCommand(profile) + "--dump-dom '" + url + "'");
}

bool chromiumScreenshot(const std::string& url, int width, int height, const std::filesystem::path& png,
                        const std::filesystem::path& profile) {
    // Removes the picture of an earlier run, so a file found afterwards comes from this one. A
    // missing file is no error here.
    std::filesystem::remove(png);
    run(chromiumCommand(profile) + "--window-size=" + std::to_string(width) + "," + std::to_string(height) +
        " --screenshot='" + png.string() + "' '" + url + "'");
    std::error_code ec;
    return std::filesystem::file_size(png, ec) > 1000;
}

// Works in one pass and never rescans its output, so text that was escaped twice loses one level
// only: "&amp;lt;" matches "&amp;" and then copies "lt;", giving "&lt;". An entity outside the
// table is kept as written, and a non-breaking space becomes a plain one.
std::string decodeEntities(std::string_view html) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}, {"&amp;", '&'}};
    std::string out;
    for (size_t i = 0; i < html.size();) {
        bool matched = false;
        if (html[i] == '&')
            for (const auto& [entity, c] : kEntities)
                if (html.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    matched = true;
                    break;
                }
        if (!matched) out += html[i++];
    }
    return out;
}

std::vector<std::string> cellsOf(const std::string& dom, const std::string& openingTag, const std::string& closingTag) {
    std::vector<std::string> cells;
    // For "<td>a</td><td>b</td>" with "<td>" as the opening tag, the match at 0 moves to 4, the
    // end is found at 5 and "a" is stored. The search resumes at 5 and finds the next cell at 10.
    // An empty cell still adds an empty string, so columns stay aligned by index.
    for (size_t at = dom.find(openingTag); at != std::string::npos; at = dom.find(openingTag, at)) {
        at += openingTag.size();
        const size_t end = dom.find(closingTag, at);
        // A cell that is never closed is left out.
        if (end == std::string::npos) break;
        cells.push_back(decodeEntities(dom.substr(at, end - at)));
        at = end;
    }
    return cells;
}

WebDriver::WebDriver() {
    m_port = freePort();
    const std::string portArg = "--port=" + std::to_string(m_port);
    // If fork fails, m_pid stays negative and the destructor leaves the process part alone.
    m_pid = fork();
    if (m_pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execlp("chromedriver", "chromedriver", portArg.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails. Unlike exit, _exit skips the exit handlers and stdio
        // buffers that the child copied from the test process.
        _exit(127);
    }
    m_client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
    m_client->set_read_timeout(60);
    // Any HTTP answer ends the wait, whatever it says. The sleeps add up to at most 100 × 50 ms =
    // 5 s; after that the session request is tried regardless.
    for (int i = 0; i < 100 && !m_client->Get("/status"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string answer = call("POST", "/session", R"({"capabilities":{"alwaysMatch":{"goog:chromeOptions":{)"
                                                        R"("args":["--headless","--no-sandbox","--disable-gpu",)"
                                                        R"("--window-size=390,844"]}}}})");
    rapidjson::Document doc;
    doc.Parse(answer.c_str());
    // Each test guards the next, since RapidJSON asserts on a missing member or a wrong type. An
    // empty answer fails to parse and leaves m_session empty, which isReady reports.
    if (!doc.HasParseError() && doc.IsObject() && doc.HasMember("value") && doc["value"].IsObject() &&
        doc["value"].HasMember("sessionId") && doc["value"]["sessionId"].IsString())
        m_session = doc["value"]["sessionId"].GetString();
}

// The session goes first, while chromedriver still runs and can close its browser. Only then is
// the process stopped, and waitpid reaps it so that no zombie remains.
WebDriver::~WebDriver() {
    if (!m_session.empty()) call("DELETE", "/session/" + m_session);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

// A request without a response yields an empty string, while an HTTP error still yields its body.
// An empty POST body is sent as "{}" because WebDriver expects a JSON object; click relies on
// this.
std::string WebDriver::call(const std::string& method, const std::string& path, const std::string& body) {
    httplib::Result res = method == "POST"     ? m_client->Post(path.c_str(), body.empty() ? "{}" : body, "application/json")
                          : method == "DELETE" ? m_client->Delete(path.c_str())
                                               : m_client->Get(path.c_str());
    return res ? res->body : std::string();
}

bool WebDriver::open(const std::string& url) {
    return call("POST", "/session/" + m_session + "/url", R"({"url":)" + jsonString(url) + "}").find("\"error\"") ==
           std::string::npos;
}

std::string WebDriver::element(const std::string& cssSelector) {
    const std::string answer = call("POST", "/session/" + m_session + "/element",
                                    R"({"using":"css selector","value":)" + jsonString(cssSelector) + "}");
    rapidjson::Document doc;
    doc.Parse(answer.c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("value") || !doc["value"].IsObject()) return {};
    for (auto& m : doc["value"].GetObject())
        if (m.value.IsString()) return m.value.GetString();  // the one member is the element reference
    return {};
}

// The element is looked up anew on each call, since a reference belongs to the page that was
// loaded then. The keys are added to what the field already holds, so open the page again to start
// from an empty field.
bool WebDriver::type(const std::string& cssSelector, const std::string& text) {
    const std::string id = element(cssSelector);
    return !id.empty() && call("POST", "/session/" + m_session + "/element/" + id + "/value",
                               R"({"text":)" + jsonString(text) + "}")
                                  .find("\"error\"") == std::string::npos;
}

bool WebDriver::click(const std::string& cssSelector) {
    const std::string id = element(cssSelector);
    return !id.empty() &&
           call("POST", "/session/" + m_session + "/element/" + id + "/click").find("\"error\"") == std::string::npos;
}

// Undoes the JSON escaping only. The HTML entities remain, so waitFor must be given text as it
// appears in the serialised page.
std::string WebDriver::source() {
    rapidjson::Document doc;
    const std::string answer = call("GET", "/session/" + m_session + "/source");
    doc.Parse(answer.c_str());
    return !doc.HasParseError() && doc.IsObject() && doc.HasMember("value") && doc["value"].IsString()
               ? doc["value"].GetString()
               : std::string();
}

std::string WebDriver::waitFor(const std::string& text) {
    std::string page;
    for (int i = 0; i < 100; ++i) {
        page = source();
        if (page.find(text) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return page;
}

}  // namespace pgtest

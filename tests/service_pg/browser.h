// Chromium from Debian, headless, as the browser tests' user: the DOM of a
// page after it loaded, a screenshot at a window size, and a WebDriver session
// (chromedriver) that types into forms and presses their buttons.
#pragma once

#include <httplib.h>

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pgtest {

// The page's DOM as Chromium serialises it; "" when Chromium failed.
std::string chromiumDom(const std::string& url, const std::filesystem::path& profile);
// A PNG of the page in a window of that size; false when none was written.
bool chromiumScreenshot(const std::string& url, int width, int height, const std::filesystem::path& png,
                        const std::filesystem::path& profile);

// The text between each `openingTag` and the next `closingTag`, in document
// order, entities decoded: the cells of one column of a table.
std::vector<std::string> cellsOf(const std::string& dom, const std::string& openingTag, const std::string& closingTag);
std::string decodeEntities(std::string_view html);

class WebDriver {
public:
    WebDriver();  // starts chromedriver on a free port and a headless session; check isReady()
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    bool isReady() const { return !m_session.empty(); }
    bool open(const std::string& url);
    bool type(const std::string& cssSelector, const std::string& text);
    bool click(const std::string& cssSelector);
    std::string source();
    // The page source once it holds `text` (a click's page loads on its own
    // time), or the last source read when it did not within a few seconds.
    std::string waitFor(const std::string& text);

private:
    std::string element(const std::string& cssSelector);
    std::string call(const std::string& method, const std::string& path, const std::string& body = {});

    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_session;
    std::unique_ptr<httplib::Client> m_client;
};

}  // namespace pgtest

// Raw HTTP framing: the request text for the service, the body of a raw
// answer, and replaceAll.
#include <gtest/gtest.h>

#include <string>

#include "host/java_invoke.h"
#include "common/settings.h"

namespace {

// Tests plain text functions that need no JVM: building a raw HTTP request, cutting the body out
// of a raw answer, and replacing text in place. The request builder takes the service address and
// credential from the process-wide active settings, which the fixture installs before a test and
// resets after it. The other two functions depend on their arguments alone and use no fixture.
// Refused input shows as an empty result.
class Framing : public ::testing::Test {
protected:
    void SetUp() override {
        host::Settings s;
        // Host, port and path are all present on purpose: the Host header must keep the port,
        // while "/api" must not appear in the request line.
        s.set(host::Settings::kServiceUrl, "https://scores.example.net:8443/api");
        s.set(host::Settings::kServiceCredential, "dXNlcjpwYXNzd29y");
        host::setActiveSettings(s);
    }
    // The settings are shared by the whole process, so they are reset to keep them out of other
    // tests.
    void TearDown() override { host::setActiveSettings({}); }
};

TEST_F(Framing, RequestHasTheFourHeadersInOrderAndTheBody) {
    // 24 bytes long and free of blanks, so the length in the expected text is that of the body as
    // given.
    const std::string body = R"({"uid":"7","name":"Ann"})";
    EXPECT_EQ(javaInvoke::getHTTPRequestData("/users.svc/Rest/valid1", body),
              "POST /users.svc/Rest/valid1 HTTP/1.1\r\n"
              "VelmorAuth: Basic dXNlcjpwYXNzd29y\r\n"
              "Content-Type: application/json\r\n"
              "Host: scores.example.net:8443\r\n"
              "Content-Length: 24\r\n"
              "\r\n" +
                  body);
}

// The announced length must be that of the text sent. The first body has 29 bytes and loses 4
// blanks outside its strings, so it goes out with length 25, while the blank in "New York" stays.
TEST_F(Framing, BlanksGoOnlyOutsideStringValues) {
    struct Case {
        std::string body;
        std::string sent;
    };
    const Case cases[] = {
        {"{\"city\": \"New York\",\n \"n\": 1}", R"({"city":"New York","n":1})"},
        {R"({"q":"say \"hi there\" now"})", R"({"q":"say \"hi there\" now"})"},  // escaped quotes stay inside
        {R"({"p":"a\\" , "x":"b c"})", R"({"p":"a\\","x":"b c"})"},             // escaped backslash ends the string
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string request = javaInvoke::getHTTPRequestData("/p", c.body);
        const std::string expectedTail =
            "Content-Length: " + std::to_string(c.sent.size()) + "\r\n\r\n" + c.sent;
        // A shorter request would make the subtraction below wrap and substr throw; this ends the
        // test with a readable failure instead.
        ASSERT_GE(request.size(), expectedTail.size());
        EXPECT_EQ(request.substr(request.size() - expectedTail.size()), expectedTail) << c.body;
    }
}

// Nothing outside the path's characters reaches the request line, and no
// setting can add a header line.
TEST_F(Framing, PathsAndSettingsThatWouldChangeTheRequestGiveNothing) {
    // Covers a missing leading slash, line breaks, blanks, query and fragment marks, and a percent
    // sign without two hex digits.
    for (const char* path : {"@127.0.0.1:18766/steal", "/a\r\nX-Evil: 1", "/a b", "/x?q=1", "/x#f", "/%zz", "",
                             "relative/path"}) {
        EXPECT_EQ(javaInvoke::getHTTPRequestData(path, "{}"), "") << path;
    }
    // The counterpart: semicolon, equals sign, tilde and a well-formed percent escape must still
    // be accepted.
    EXPECT_NE(javaInvoke::getHTTPRequestData("/Score.svc/Rest/devid;v=1/%41~", "{}"), "");
    for (const auto& [key, value] : {std::pair{host::Settings::kServiceCredential, "dXNl\r\nX-Evil: 1"},
                                     std::pair{host::Settings::kServiceUrl, "http://h\r\nX-Evil: 1/"}}) {
        host::Settings s = host::activeSettings();
        s.set(key, value);
        host::setActiveSettings(s);
        EXPECT_EQ(javaInvoke::getHTTPRequestData("/p", "{}"), "") << key;
        // Puts the good settings back before the next pair. Otherwise the bad credential would
        // stay active and the address case would pass because of it.
        SetUp();
    }
}

// The number says how many characters to take from the end of the text, not from the blank line:
// with length 2, "okXY" gives "XY". A negative or too large number gives an empty body.
TEST(ParseHttpData, TakesTheBodyFromTheEndByCount) {
    struct Case {
        const char* name;
        std::string response;
        std::string body;
    };
    const Case cases[] = {
        {"plain answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
        {"trailing bytes win", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokXY", "XY"},
        {"no header", "HTTP/1.1 200 OK\r\n\r\nok", ""},
        {"header at the very start", "Content-Length: 2\r\n\r\nok", ""},
        {"case matters", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok", ""},
        {"no line end after the number", "HTTP/1.1 200 OK\r\nContent-Length: 12", "12"},
        {"line end right after the skipped character", "X\r\nContent-Length: \r\n\r\nab", "\r\n\r\nab"},
        {"too short after the header name", "HTTP/1.1 200 OK\r\nContent-Length:", ""},
        {"blanks and a plus sign, as atoi", "X\r\nContent-Length:   +2\r\n\r\nok", "ok"},
        {"digits end at the first other character", "X\r\nContent-Length: 2x9\r\n\r\nok", "ok"},
        {"no digits reads 0", "X\r\nContent-Length: abc\r\n\r\nok", ""},
        {"negative", "X\r\nContent-Length: -1\r\n\r\nok", ""},
        {"larger than the whole text", "X\r\nContent-Length: 999\r\n\r\nok", ""},
        {"far beyond any integer", "X\r\nContent-Length: 99999999999999999999999\r\n\r\nok", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(javaInvoke::parseHTTPData(c.response), c.body) << c.name;
}

TEST(ParseHttpData, WholeTextCountGivesTheWholeText) {
    // 3 characters for the first line, 15 for the header name with its colon, then 1, 2, 4 and 2
    // make 27. A count equal to the whole size is still in range.
    const std::string response = "X\r\nContent-Length: 27\r\n\r\nab";
    ASSERT_EQ(response.size(), 27u);
    EXPECT_EQ(javaInvoke::parseHTTPData(response), response);
}

// Inserted text is not searched again, so "aa" with "a" replaced by "aa" ends as "aaaa". Matches
// do not overlap: in "aaa" the first two letters become "x" and the last one stays.
TEST(ReplaceAll, ReplacesLeftToRightAndResumesAfterTheReplacement) {
    struct Case {
        std::string text, from, to, result;
    };
    const Case cases[] = {
        {"a\nb\n\nc\n", "\n", "", "abc"},
        {"aa", "a", "aa", "aaaa"},  // the replacement holds `from`: still terminates
        {"abab", "ab", "b", "bb"},
        {"aaa", "aa", "x", "xa"},
        {"", "a", "b", ""},
        {"keep", "", "x", "keep"},  // an empty `from` changes nothing
    };
    // Taken by value, because replaceAll edits its first argument and the table is const.
    for (auto c : cases) {
        javaInvoke::replaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.result);
    }
}

}  // namespace

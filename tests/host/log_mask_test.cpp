// Masking ids and credentials in logged answers and envelopes.
#include <gtest/gtest.h>

#include <string>

#include "common/log_mask.h"
#include "host/response_envelope.h"

namespace {

TEST(MaskSecrets, HidesSecretMembersAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string text;
        std::string masked;
    };
    const Case cases[] = {
        {"flat answer",
         R"({"status":"success","pid":"P-1","uid":"42","pass":"s3cret","email":"a@b.c","name":"Ann"})",
         R"({"status":"success","pid":"***","uid":"***","pass":"***","email":"***","name":"Ann"})"},
        {"numbers and blanks", "{ \"uid\" : 42 ,\n \"pid\":-7}", R"({"uid":"***","pid":"***"})"},
        {"any letter case, every secret name",
         R"({"PID":"1","Email":"a@b","Password":"p","pwd":"q","DevId":"d","velmorAuth":"Basic x","n":2})",
         R"({"PID":"***","Email":"***","Password":"***","pwd":"***","DevId":"***","velmorAuth":"***","n":2})"},
        {"damaged text, any letter case", "{\"UID\" : \"7\", \"Pwd\":x y", "{\"UID\" : \"***\", \"Pwd\":\"***\" y"},
        {"credential header", "POST /p HTTP/1.1\r\nvelmorauth: Basic dXNlcjpwYXNz\r\nHost: h\r\n",
         "POST /p HTTP/1.1\r\nvelmorauth: ***\r\nHost: h\r\n"},
        {"similar names stay", R"({"pidx":"1","xuid":"2","e":"email"})", R"({"pidx":"1","xuid":"2","e":"email"})"},
        {"a value named like a secret stays", R"({"field":"pass"})", R"({"field":"pass"})"},
        {"cut answer", R"({"status":"success","pass":"s3cr)", R"({"status":"success","pass":"***")"},
        {"not JSON at all", "<html>502 Bad Gateway</html>", "<html>502 Bad Gateway</html>"},
        {"escaped quote inside the secret", R"({"pass":"a\"b","n":1})", R"({"pass":"***","n":1})"},
        {"name written with an escape", R"({"p\u0069d":"1"})", R"({"pid":"***"})"},
        {"name written with an escape, cut", R"({"p\u0069d":"1",)", R"({"p\u0069d":"***",)"},
        {"inside an array", R"({"rows":[{"uid":"1","score":5}]})", R"({"rows":[{"uid":"***","score":5}]})"},
        {"", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host::maskSecrets(c.text), c.masked) << c.name;
}

TEST(MaskSecrets, HidesSecretsInsideTheEnvelopesData) {
    const std::string body = R"({"status":"success","uid":"u-77","email":"ann@example.com","name":"Ann"})";
    const std::string masked = host::maskSecrets(host::makeResponseEnvelope(body, "profile"));
    EXPECT_EQ(masked.find("u-77"), std::string::npos) << masked;
    EXPECT_EQ(masked.find("ann@example.com"), std::string::npos) << masked;
    EXPECT_EQ(masked, host::makeResponseEnvelope(
                          R"({"status":"success","uid":"***","email":"***","name":"Ann"})", "profile"));
    // JSON inside JSON inside JSON: the escapes double, the mask still applies.
    const std::string twice = host::maskSecrets(host::makeResponseEnvelope(host::makeResponseEnvelope(body, "a"), "b"));
    EXPECT_EQ(twice.find("u-77"), std::string::npos) << twice;
    // An envelope with nothing to hide is logged as it is.
    const std::string plain = host::makeResponseEnvelope(R"({"status":"success","rank":"3"})", "myrank");
    EXPECT_EQ(host::maskSecrets(plain), plain);
}

// What the bridge logs of an answer: its masked start, on one line, whatever
// the answer holds.
TEST(LogExcerpt, IsShortMaskedAndOnOneLine) {
    const std::string forged = "{\"status\":\"ok\"}\r\nCPP call success: {\"status\":\"success\"}\x1b[2J\x07";
    const std::string shown = host::logExcerpt(forged);
    EXPECT_EQ(shown, "{\"status\":\"ok\"}\\r\\nCPP call success: {\"status\":\"success\"}\\x1b[2J\\x07");

    EXPECT_EQ(host::logExcerpt("Zürich 東京 🎲"), "Zürich 東京 🎲") << "printable UTF-8 stays";
    // A stray byte, an overlong form and a C1 control (CSI, U+009B) are bytes, not text.
    EXPECT_EQ(host::logExcerpt("a\xff b\xc0\xaf c\xc2\x9b"), "a\\xff b\\xc0\\xaf c\\xc2\\x9b");

    // A huge answer: only its start, cut where the nested JSON is still open,
    // and its secrets stay hidden.
    std::string body = R"({"status":"success","uid":"u-77","pwd":"hunter2","data":")";
    body.append(1 << 20, 'A');
    body += "\"}";
    for (const std::string& text : {body, host::makeResponseEnvelope(body, "restore")}) {
        const std::string excerpt = host::logExcerpt(text);
        EXPECT_LT(excerpt.size(), 400u);
        EXPECT_EQ(excerpt.find("u-77"), std::string::npos) << excerpt;
        EXPECT_EQ(excerpt.find("hunter2"), std::string::npos) << excerpt;
        EXPECT_NE(excerpt.find("(" + std::to_string(text.size()) + " bytes)"), std::string::npos) << excerpt;
    }
}

}  // namespace

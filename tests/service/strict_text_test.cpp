// Text that would make a list or a page invalid for every strict reader is
// refused before it is stored, in plain and in encrypted members alike; so is
// a body that names a member twice, and a credential with anything after it.
#include <gtest/gtest.h>

#include "raw_http.h"
#include "service_fixture.h"

namespace service::testing {
namespace {

TEST(StrictText, HostileTextIsRefusedWith400AndNothingIsStored) {
    TestService s;
    const std::string did = s.newDevice();
    const std::string g = R"("game":")" + s.game + R"(",)";
    auto score = [&](const std::string& name) {
        return "{" + g + R"("did":")" + did + R"(","name":")" + name + R"(","city":"","cont":"","scr":5})";
    };
    auto account = [&](const std::string& uid) {
        return R"({"name":"N","email":")" + s.seal(s.unique("t") + "@example.com") + R"(","uid":")" + s.seal(uid) +
               R"(","pass":")" + s.seal("pw") + R"(","type":1})";
    };
    const struct {
        const char* what;
        std::string path, body;
    } cases[] = {
        {"a lone low surrogate escape", "/Score.svc/Rest/score", score("\\udc00")},
        {"a lone high surrogate escape", "/Score.svc/Rest/score", score("a\\ud800b")},
        {"an encoded surrogate", "/Score.svc/Rest/score", score("\xed\xa0\x80")},
        {"an overlong slash", "/Score.svc/Rest/score", score("\xc0\xaf")},
        {"a C1 control (NEL)", "/Score.svc/Rest/score", score("a\\u0085b")},
        {"a right-to-left override", "/Score.svc/Rest/score", score("\\u202egnp.exe")},
        {"a bidirectional isolate", "/Score.svc/Rest/score", score("\\u2066x")},
        {"a line separator", "/Score.svc/Rest/score", score("a\\u2028b")},
        {"a member named twice", "/Score.svc/Rest/score", "{" + g + R"("did":")" + did + R"(","did":"x","scr":5})"},
        {"a surrogate in a member name", "/Score.svc/Rest/score", "{" + g + R"("\udc00":1,"did":")" + did + R"(","scr":5})"},
        {"invalid UTF-8 in an encrypted member", "/users.svc/Rest/account1", account(s.unique("u") + "\xff")},
        {"an encoded surrogate in an encrypted member", "/users.svc/Rest/account1", account(s.unique("u") + "\xed\xb0\x80")},
    };
    for (const auto& c : cases) {
        const Reply r = s.post(c.path, c.body);
        EXPECT_EQ(r.status, 400) << c.what << " " << r.body;
        EXPECT_EQ(r.text("status"), "error") << c.what;
    }
    EXPECT_EQ(s.list(did, "all", 1).json["list"].Size(), 0u);
    // Text outside ASCII that is fine stays fine.
    EXPECT_TRUE(s.score(did, 5, "Zoë 李").ok());
}

TEST(StrictText, TheCredentialTakesTrailingBlanksAndNothingElse) {
    TestService s;
    const std::string body = R"({"game":")" + s.game + R"("})";
    auto status = [&](const std::string& value) {
        return statusOf(exchange(s.server->port(), "POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\nVelmorAuth: " +
                                                       value + "\r\nContent-Length: " + std::to_string(body.size()) +
                                                       "\r\n\r\n" + body));
    };
    const std::string right = std::string("Basic ") + kCredential;
    EXPECT_EQ(status(right + "  \t"), 200);
    EXPECT_EQ(status(right + "x"), 401);
    EXPECT_EQ(status(right + " x"), 401);
    EXPECT_NE(status(right + std::string(1, '\0')), 200);  // the parser refuses a NUL in a field: 400
}

}  // namespace
}  // namespace service::testing

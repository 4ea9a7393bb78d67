// Masking ids and credentials in logged answers and envelopes.
#include <gtest/gtest.h>

#include <string>

#include "host/log_mask.h"
#include "host/response_envelope.h"

namespace {

TEST(MaskSecrets, HidesTheFourMembersAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string text;
        std::string masked;
    };
    const Case cases[] = {
        {"flat answer",
         R"({"status":"success","pid":"P-1","uid":"42","pass":"s3cret","email":"a@b.c","name":"Ann"})",
         R"({"status":"success","pid":"***","uid":"***","pass":"***","email":"***","name":"Ann"})"},
        {"numbers and blanks", "{ \"uid\" : 42 ,\n \"pid\":-7}", "{ \"uid\" : \"***\" ,\n \"pid\":\"***\"}"},
        {"similar names stay", R"({"pidx":"1","xuid":"2","e":"email"})", R"({"pidx":"1","xuid":"2","e":"email"})"},
        {"a value named like a secret stays", R"({"field":"pass"})", R"({"field":"pass"})"},
        {"cut answer", R"({"status":"success","pass":"s3cr)", R"({"status":"success","pass":"***")"},
        {"not JSON at all", "<html>502 Bad Gateway</html>", "<html>502 Bad Gateway</html>"},
        {"escaped quote inside the secret", R"({"pass":"a\"b","n":1})", R"({"pass":"***","n":1})"},
        {"name written with an escape", R"({"p\u0069d":"1"})", R"({"p\u0069d":"***"})"},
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

}  // namespace

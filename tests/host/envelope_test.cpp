// The response envelope: exact form, and the body back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "host/response_envelope.h"
#include "host_test_support.h"

namespace {

TEST(ResponseEnvelope, IsCompactWithDataThenCommand) {
    EXPECT_EQ(host::makeResponseEnvelope(R"({"status":"success"})", "login"),
              R"({"data":"{\"status\":\"success\"}","command":"login"})");
    EXPECT_EQ(host::makeResponseEnvelope(" ", ""), R"({"data":" ","command":""})");
}

TEST(ResponseEnvelope, CarriesAnyBodyUnchanged) {
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = '"';
    const std::string bodies[] = {
        "quotes \" and \\ backslashes \\\" mixed",
        "line\nbreaks\r\nand\ttabs",
        std::string("nul \0 inside", 12),
        "UTF-8: Zürich, 東京, 🎲",
        "\x01\x1f control characters",
        big,
    };
    for (const auto& body : bodies) {
        const std::string envelope = host::makeResponseEnvelope(body, "restore");
        EXPECT_EQ(hosttest::jsonMember(envelope, "data"), body) << body.substr(0, 40);
        EXPECT_EQ(hosttest::jsonMember(envelope, "command"), "restore");
    }
}

}  // namespace

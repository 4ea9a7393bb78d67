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

// The envelope of an answer holding any control byte, at any offset of a
// 16-byte block, still parses and gives the answer and the command back.
TEST(ResponseEnvelope, EscapesEveryControlByteAtEveryOffset) {
    for (int byte = 0x00; byte < 0x20; ++byte) {
        for (size_t at = 0; at < 64; ++at) {
            std::string body(64, 'a');
            body[at] = static_cast<char>(byte);
            const std::string envelope = host::makeResponseEnvelope(body, "topscores");
            ASSERT_EQ(hosttest::jsonMember(envelope, "command"), "topscores") << "byte " << byte << " at " << at;
            ASSERT_EQ(hosttest::jsonMember(envelope, "data"), body) << "byte " << byte << " at " << at;
        }
    }
}

}  // namespace

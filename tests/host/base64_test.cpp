// Base64: RFC 4648 known answers, every byte value, and the decoder's stops.
#include <gtest/gtest.h>

#include <string>

#include "common/base64.h"

namespace {

struct Known {
    std::string bytes;
    std::string text;
};

TEST(Base64, EncodesKnownAnswersAndDecodesThemBack) {
    const Known cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},  // bytes are unsigned
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& c : cases) {
        const std::string encoded = base64::base64_encode(c.bytes);
        EXPECT_EQ(encoded, c.text) << "bytes of length " << c.bytes.size();
        EXPECT_EQ(encoded.size() % 4, 0u);
        EXPECT_EQ(base64::base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (size_t cut = 0; cut < 4; ++cut) {  // every padding case
        const std::string bytes = all.substr(cut);
        EXPECT_EQ(base64::base64_decode(base64::base64_encode(bytes)), bytes);
    }
    ASSERT_EQ(base64::base64_chars.size(), 64u);
    EXPECT_EQ(base64::base64_chars.substr(62), "+/");
}

TEST(Base64, DecoderStopsAtTheFirstCharacterOutsideTheAlphabet) {
    const Known cases[] = {
        {"foo", "Zm9v\nYmFy"},  // a line break ends the input
        {"foo", "Zm9v YmFy"},   // so does a space
        {"foo", "Zm9v=Zm9v"},   // "=" in the middle: the valid group after it is ignored
        {"f", "Zg"},            // unpadded, two characters
        {"fo", "Zm8"},          // unpadded, three characters
        {"", "Z"},              // one leftover character gives nothing
        {"f", "Zh=="},          // non-canonical trailing bits decode like "Zg=="
        {"fo", "Zm9="},         // ... and like "Zm8="
        {"", ""},
        {"", "-_"},             // the URL-safe alphabet is not ours
    };
    for (const auto& c : cases) EXPECT_EQ(base64::base64_decode(c.text), c.bytes) << c.text;
}

// A stop anywhere in a long text (inside a group or at its edge, early or
// late) ends the input there: the result is that of the text before it.
TEST(Base64, AStopAtAnyPositionEndsTheInputThere) {
    std::string bytes;
    for (int i = 0; i < 90; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
    const std::string text = base64::base64_encode(bytes);
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t whole = at / 4 * 3;
        const size_t partial = at % 4 == 2 ? 1 : at % 4 == 3 ? 2 : 0;
        for (const char stop : {'=', '\n', '-', '\0'}) {
            std::string stopped = text;
            stopped[at] = stop;
            ASSERT_EQ(base64::base64_decode(stopped), bytes.substr(0, whole + partial)) << "stop at " << at;
        }
    }
}

}  // namespace

// Reading JSON members with defaults: every getter against every kind of
// member (a table), values that are not objects, and array access.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/json_read.h"

namespace engine {
namespace {

rapidjson::Document parse(const char* text) {
    rapidjson::Document doc;
    doc.Parse(text);
    EXPECT_FALSE(doc.HasParseError()) << text;
    return doc;
}

constexpr const char* kAnswer = R"({
    "text": "success", "zeros": "a\u0000b", "empty": "",
    "int": 42, "negative": -7, "intMax": 2147483647, "intMin": -2147483648,
    "beyondInt": 2147483648, "belowInt": -2147483649, "bigUnsigned": 18446744073709551615,
    "wholeDouble": 5.0, "exponent": 1e2, "fraction": 2.5, "huge": 1e300, "hugeNegative": -1e300,
    "true": true, "false": false, "null": null, "array": [1, 2], "object": {"int": 1}
})";

// Defaults used below: "def", -1, -1.5, -2.5f, true. A row lists what each
// getter reads for a member; a getter that must fall back shows its default.
struct MemberCase {
    const char* member;
    std::string asString;
    int asInt;
    double asDouble;
    float asFloat;
    bool asBool;
};

TEST(JsonRead, EveryGetterAgainstEveryKindOfMember) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const std::vector<MemberCase> cases = {
        {"text", "success", -1, -1.5, -2.5f, true},
        {"zeros", std::string("a\0b", 3), -1, -1.5, -2.5f, true},
        {"empty", "", -1, -1.5, -2.5f, true},
        {"int", "def", 42, 42.0, 42.f, true},
        {"negative", "def", -7, -7.0, -7.f, true},
        {"intMax", "def", 2147483647, 2147483647.0, 2147483647.f, true},
        {"intMin", "def", -2147483647 - 1, -2147483648.0, -2147483648.f, true},
        {"beyondInt", "def", -1, 2147483648.0, 2147483648.f, true},
        {"belowInt", "def", -1, -2147483649.0, -2147483649.f, true},
        {"bigUnsigned", "def", -1, 18446744073709551615.0, 18446744073709551615.f, true},
        {"wholeDouble", "def", -1, 5.0, 5.f, true},  // not an integer literal
        {"exponent", "def", -1, 100.0, 100.f, true},
        {"fraction", "def", -1, 2.5, 2.5f, true},
        {"huge", "def", -1, 1e300, kInf, true},
        {"hugeNegative", "def", -1, -1e300, -kInf, true},
        {"true", "def", -1, -1.5, -2.5f, true},
        {"false", "def", -1, -1.5, -2.5f, false},
        {"null", "def", -1, -1.5, -2.5f, true},
        {"array", "def", -1, -1.5, -2.5f, true},
        {"object", "def", -1, -1.5, -2.5f, true},
        {"missing", "def", -1, -1.5, -2.5f, true},
    };
    const auto doc = parse(kAnswer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(json::getString(doc, c.member, "def"), c.asString);
        EXPECT_EQ(json::getInt(doc, c.member, -1), c.asInt);
        EXPECT_EQ(json::getDouble(doc, c.member, -1.5), c.asDouble);
        EXPECT_EQ(json::getFloat(doc, c.member, -2.5f), c.asFloat);
        EXPECT_EQ(json::getBool(doc, c.member, true), c.asBool);
    }
    EXPECT_EQ(json::getString(doc, "missing"), "");  // the header's own defaults
    EXPECT_EQ(json::getInt(doc, "missing"), 0);
    EXPECT_FALSE(json::getBool(doc, "missing"));
}

TEST(JsonRead, ValuesThatAreNotObjectsGiveDefaults) {
    for (const char* text : {R"([{"int": 1}])", R"("int")", "7", "null", "true"}) {
        SCOPED_TRACE(text);
        const auto doc = parse(text);
        EXPECT_EQ(json::getString(doc, "int", "def"), "def");
        EXPECT_EQ(json::getInt(doc, "int", -1), -1);
        EXPECT_EQ(json::getDouble(doc, "int", -1.5), -1.5);
        EXPECT_EQ(json::getFloat(doc, "int", -2.5f), -2.5f);
        EXPECT_TRUE(json::getBool(doc, "int", true));
        EXPECT_EQ(json::arraySize(doc, "int"), 0u);
        EXPECT_EQ(json::arrayElement(doc, "int", 0), nullptr);
    }
}

TEST(JsonRead, ArrayMembers) {
    const auto doc = parse(R"({"rows": [{"name": "Ann", "score": 120}, "x", 3], "empty": [], "text": "abc"})");
    EXPECT_EQ(json::arraySize(doc, "rows"), 3u);
    const auto* first = json::arrayElement(doc, "rows", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(json::getString(*first, "name"), "Ann");
    EXPECT_EQ(json::getInt(*first, "score"), 120);
    ASSERT_NE(json::arrayElement(doc, "rows", 2), nullptr);
    EXPECT_EQ(json::arrayElement(doc, "rows", 2)->GetInt(), 3);
    // An element that is not an object reads as defaults, not as a fault.
    EXPECT_EQ(json::getInt(*json::arrayElement(doc, "rows", 1), "score", -1), -1);

    for (const char* member : {"empty", "text", "missing"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(json::arrayElement(doc, member, 0), nullptr);
    }
    EXPECT_EQ(json::arrayElement(doc, "rows", 3), nullptr);
    // Only the top bit set: cut to RapidJSON's 32-bit index on a 64-bit build it would read element 0.
    EXPECT_EQ(json::arrayElement(doc, "rows", size_t{1} << (std::numeric_limits<size_t>::digits - 1)), nullptr);
    EXPECT_EQ(json::arraySize(doc, "empty"), 0u);
    EXPECT_EQ(json::arraySize(doc, "text"), 0u);
}

}  // namespace
}  // namespace engine

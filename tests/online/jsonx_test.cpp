// JSONX: member order, duplicates, escaping, number forms, and the document
// reachable for other member kinds.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "online/jsonx.h"

namespace {

TEST(Jsonx, WritesMembersInCallOrderWithoutSpaces) {
    JSONX empty;
    EXPECT_EQ(empty.getJSON(), "{}");

    JSONX j;
    j.add("name", "Ann Lee");
    j.addInt("score", 120);
    j.add("name", "again");  // a second member of the same name, not a replacement
    j.addInt("zero", 0);
    j.addInt("low", -2147483647 - 1);
    EXPECT_EQ(j.getJSON(), R"({"name":"Ann Lee","score":120,"name":"again","zero":0,"low":-2147483648})");
    EXPECT_EQ(j.getJSON(), j.getJSON()) << "reading does not change the builder";
}

// Every control byte at every offset of a 64-byte value (a fast string scan
// works on 16-byte blocks, so each position in a block counts) is escaped,
// and the text parses back to the value.
TEST(Jsonx, EscapesEveryControlByteAtEveryOffset) {
    for (int byte = 0x00; byte < 0x20; ++byte) {
        for (size_t at = 0; at < 64; ++at) {
            std::string value(64, 'a');
            value[at] = static_cast<char>(byte);
            JSONX j;
            j.add("v", value);
            const std::string text = j.getJSON();
            const bool raw = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
            ASSERT_FALSE(raw) << "byte " << byte << " at " << at << " written raw";
            rapidjson::Document doc;
            doc.Parse(text.data(), text.size());
            ASSERT_FALSE(doc.HasParseError()) << "byte " << byte << " at " << at;
            ASSERT_EQ(std::string(doc["v"].GetString(), doc["v"].GetStringLength()), value);
        }
    }
}

TEST(Jsonx, EscapesStringsAsJsonRequires) {
    struct Case {
        std::string value;
        std::string written;
    };
    const Case cases[] = {
        {"say \"hi\"\\\n", R"("say \"hi\"\\\n")"},
        {"\b\f\r\t", R"("\b\f\r\t")"},
        {std::string("\x01\x1f\0", 3), R"("\u0001\u001F\u0000")"},
        {"a/b", R"("a/b")"},                 // the slash stays
        {"Zürich 🎲", "\"Zürich 🎲\""},       // UTF-8 passes through
    };
    for (const auto& c : cases) {
        JSONX j;
        j.add("v", c.value);
        EXPECT_EQ(j.getJSON(), "{\"v\":" + c.written + "}");
    }
}

TEST(Jsonx, FloatsAreWidenedToDoubleAndWrittenShortest) {
    struct Case {
        float value;
        const char* written;
    };
    const Case cases[] = {{5.0f, "5.0"}, {0.1f, "0.10000000149011612"}, {-0.75f, "-0.75"}, {0.0f, "0.0"}};
    for (const auto& c : cases) {
        JSONX j;
        j.addfloat("f", c.value);
        EXPECT_EQ(j.getJSON(), std::string("{\"f\":") + c.written + "}");
    }
}

TEST(Jsonx, NonFiniteFloatLeavesTheTextOpenAfterItsName) {
    JSONX j;
    j.addInt("a", 1);
    j.addfloat("bad", std::numeric_limits<float>::quiet_NaN());
    j.addInt("b", 2);
    EXPECT_EQ(j.getJSON(), R"({"a":1,"bad":)");
}

// RapidJSON's unchecked out-of-memory path, seen by the ARM cross compilers
// (game/src/saved_game_writer.cpp says more).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
TEST(Jsonx, DocumentTakesOtherMemberKinds) {
    JSONX j;
    j.add("k", "v");
    rapidjson::Value grid(rapidjson::kArrayType);
    grid.PushBack(1, j.allocator()).PushBack(2, j.allocator());
    j.document().AddMember("grid", grid, j.allocator());
    j.document().AddMember("n", 3, j.allocator());
    EXPECT_EQ(j.getJSON(), R"({"k":"v","grid":[1,2],"n":3})");
}
#pragma GCC diagnostic pop

TEST(Jsonx, CopiesNamesAndValues) {
    JSONX j;
    {
        std::string name = "temporary";
        std::string value = "gone soon";
        j.add(name, value);
        name.assign(name.size(), '#');
        value.assign(value.size(), '#');
    }
    EXPECT_EQ(j.getJSON(), R"({"temporary":"gone soon"})");
}

}  // namespace

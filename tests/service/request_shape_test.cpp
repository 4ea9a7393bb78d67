// The body's shape check: a member named twice is refused in any object at
// any depth, also past the few names a request usually has, while the same
// name in different objects is fine.
#include <gtest/gtest.h>

#include <string>

#include "request.h"

namespace service {
namespace {

// An object with `count` distinct members, then `extra` as it is given.
std::string wide(int count, const std::string& extra = "") {
    std::string s = "{";
    for (int i = 0; i < count; ++i) s += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    s += extra.empty() ? "\"end\":0}" : extra + "}";
    return s;
}

std::string problemOf(const std::string& body) {
    try {
        checkBody(body);
        return "";
    } catch (const Reject& r) {
        return r.message;
    }
}

TEST(RequestShape, AMemberNamedTwiceIsRefusedAtAnyDepthAndWidth) {
    const std::string twice = "The request names a member twice";
    const struct {
        const char* what;
        std::string body, problem;
    } cases[] = {
        {"distinct members", R"({"a":1,"b":2})", ""},
        {"the same name in sibling and nested objects", R"({"a":{"a":1},"b":[{"a":1},{"a":2}],"c":{"b":{"a":0}}})", ""},
        {"at the top", R"({"a":1,"b":2,"a":3})", twice},
        {"in a nested object", R"({"a":{"x":1,"y":2,"x":3}})", twice},
        {"in an object in an array", R"({"a":[1,{"k":1},{"k":1,"k":2}]})", twice},
        {"after a nested object closed", R"({"a":{"b":1},"b":2,"a":3})", twice},
        {"a name the nested object had is new to the outer one", R"({"a":{"b":1},"b":2})", ""},
        {"escaped and plain spellings of one name", R"({"ab":1,"a\u0062":2})", twice},
        {"a wide object", wide(5000), ""},
        {"a wide object repeating its first name last", wide(5000, R"("m0":1)"), twice},
        {"a wide object repeating a name in the middle", wide(40, R"("m20":1,"z":2)"), twice},
        {"wide objects side by side", "[" + wide(100) + "," + wide(100) + "," + wide(100) + "]", ""},
        {"a wide object inside a wide object", wide(30, "\"in\":" + wide(30, R"("m29":0)")), twice},
        {"a wide outer object after a wide inner one", wide(30, "\"in\":" + wide(30) + R"(,"m3":0)"), twice},
        {"too deep", std::string(17, '[') + std::string(17, ']'), "The request is nested too deeply"},
    };
    for (const auto& c : cases) EXPECT_EQ(problemOf(c.body), c.problem) << c.what;
    // The check keeps scratch between requests: a refusal leaves nothing behind.
    EXPECT_EQ(problemOf(R"({"m0":1})"), "");
}

}  // namespace
}  // namespace service

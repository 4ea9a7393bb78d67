// Reading members of a parsed JSON value with defaults. Answers from the
// service and saved games may be damaged or hostile: every lookup checks the
// value's type first, so nothing here can assert inside RapidJSON.
#include "engine/json_read.h"

#include <cmath>
#include <limits>

namespace engine::json {
namespace {

// The member, or null when `v` is not an object or has no such member.
const rapidjson::Value* member(const rapidjson::Value& v, const char* name) {
    if (name == nullptr || !v.IsObject()) return nullptr;
    const auto it = v.FindMember(name);
    return it == v.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

std::string getString(const rapidjson::Value& v, const char* name, const std::string& def) {
    const auto* m = member(v, name);
    // With its length: a "\u0000" inside the text is kept.
    return m && m->IsString() ? std::string(m->GetString(), m->GetStringLength()) : def;
}

int getInt(const rapidjson::Value& v, const char* name, int def) {
    const auto* m = member(v, name);
    // IsInt: an integer literal that fits in int; 5.0 and 3000000000 do not.
    return m && m->IsInt() ? m->GetInt() : def;
}

double getDouble(const rapidjson::Value& v, const char* name, double def) {
    const auto* m = member(v, name);
    return m && m->IsNumber() ? m->GetDouble() : def;
}

float getFloat(const rapidjson::Value& v, const char* name, float def) {
    const auto* m = member(v, name);
    if (!m || !m->IsNumber()) return def;
    const double d = m->GetDouble();
    // Beyond float's range the plain cast is undefined; IEEE would round to
    // an infinity, so that is the answer.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

bool getBool(const rapidjson::Value& v, const char* name, bool def) {
    const auto* m = member(v, name);
    return m && m->IsBool() ? m->GetBool() : def;
}

const rapidjson::Value* arrayElement(const rapidjson::Value& v, const char* name, size_t index) {
    const auto* m = member(v, name);
    if (!m || !m->IsArray() || index >= m->Size()) return nullptr;
    return &(*m)[static_cast<rapidjson::SizeType>(index)];
}

size_t arraySize(const rapidjson::Value& v, const char* name) {
    const auto* m = member(v, name);
    return m && m->IsArray() ? m->Size() : 0;
}

}  // namespace engine::json

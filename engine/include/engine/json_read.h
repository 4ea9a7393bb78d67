// Reading members of a parsed JSON value with defaults: a missing member, or
// one of another type, reads as the default (empty text, 0).
#pragma once

#include <string>

#include <rapidjson/document.h>

namespace engine::json {

std::string getString(const rapidjson::Value& v, const char* member, const std::string& def = {});
int getInt(const rapidjson::Value& v, const char* member, int def = 0);
double getDouble(const rapidjson::Value& v, const char* member, double def = 0.0);
float getFloat(const rapidjson::Value& v, const char* member, float def = 0.f);
bool getBool(const rapidjson::Value& v, const char* member, bool def = false);
// Element `index` of array member `member`, or null when absent.
const rapidjson::Value* arrayElement(const rapidjson::Value& v, const char* member, size_t index);
size_t arraySize(const rapidjson::Value& v, const char* member);  // 0 when not an array

}  // namespace engine::json

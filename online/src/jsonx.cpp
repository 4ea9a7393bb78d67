// JSONX on a RapidJSON document with its own memory-pool allocator.
#include "online/jsonx.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

// An empty view may have no storage at all; RapidJSON copies from the pointer.
const char* bytes(std::string_view text) { return text.empty() ? "" : text.data(); }

}  // namespace

JSONX::JSONX() { m_document.SetObject(); }

rapidjson::Value JSONX::name(std::string_view text) {
    return rapidjson::Value(bytes(text), static_cast<rapidjson::SizeType>(text.size()), allocator());
}

void JSONX::add(std::string_view memberName, std::string_view value) {
    rapidjson::Value copy(bytes(value), static_cast<rapidjson::SizeType>(value.size()), allocator());
    m_document.AddMember(name(memberName), copy, allocator());
}

void JSONX::addInt(std::string_view memberName, int32_t value) {
    m_document.AddMember(name(memberName), rapidjson::Value(value), allocator());
}

void JSONX::addfloat(std::string_view memberName, float value) {
    m_document.AddMember(name(memberName), rapidjson::Value(static_cast<double>(value)), allocator());
}

std::string JSONX::getJSON() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    m_document.Accept(writer);  // stops at a non-finite number, leaving the text open
    return std::string(buffer.GetString(), buffer.GetSize());
}

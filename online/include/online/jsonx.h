// JSONX: the JSON object builder behind every service request body, the
// backup text and the saved game. Members are appended in call order (a name
// added twice is written twice) and getJSON writes them compactly.
//
// The RapidJSON document is reachable for other member kinds (arrays, an
// integer added directly); its memory pool holds every copied name and value
// and is released with the builder. A float that is not finite cannot be
// written: getJSON's text then stops after that member's name and colon.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

class JSONX {
public:
    JSONX();
    JSONX(const JSONX&) = delete;
    JSONX& operator=(const JSONX&) = delete;

    void add(std::string_view name, std::string_view value);
    void addInt(std::string_view name, int32_t value);
    void addfloat(std::string_view name, float value);  // stored as double

    std::string getJSON() const;

    rapidjson::Document& document() { return m_document; }
    rapidjson::Document::AllocatorType& allocator() { return m_document.GetAllocator(); }

private:
    rapidjson::Value name(std::string_view text);
    rapidjson::Document m_document;
};

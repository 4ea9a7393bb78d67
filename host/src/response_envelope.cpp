// The response envelope, written with RapidJSON's compact writer straight from
// the two texts: the same bytes a two-member document would give, without
// copying a long answer into a document first.
#include "host/response_envelope.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <cstdint>

namespace host {
namespace {

// Extra bytes each byte takes when written as a JSON string: quotation mark,
// backslash and the short control escapes one, other control bytes five.
constexpr std::array<uint8_t, 256> makeExtraTable() {
    std::array<uint8_t, 256> extra{};
    for (size_t c = 0; c < 0x20; ++c) extra[c] = 5;
    for (const char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) extra[static_cast<unsigned char>(c)] = 1;
    return extra;
}

constexpr auto kExtra = makeExtraTable();

size_t escapedSize(std::string_view text) {
    size_t size = text.size();
    for (const char c : text) size += kExtra[static_cast<unsigned char>(c)];
    return size;
}

}  // namespace

std::string makeResponseEnvelope(std::string_view body, std::string_view tag) {
    rapidjson::StringBuffer buffer;
    // The exact size, reserved once: no regrowth copies a long answer, and no
    // room is held for escapes it does not have.
    buffer.Reserve(escapedSize(body) + escapedSize(tag) + 32);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("data");
    writer.String(body.empty() ? "" : body.data(), static_cast<rapidjson::SizeType>(body.size()));
    writer.Key("command");
    writer.String(tag.empty() ? "" : tag.data(), static_cast<rapidjson::SizeType>(tag.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace host

// The response envelope, written with RapidJSON's compact writer straight from
// the two texts: the same bytes a two-member document would give, without
// copying a long answer into a document first.
#include "host/response_envelope.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace host {

std::string makeResponseEnvelope(std::string_view body, std::string_view tag) {
    rapidjson::StringBuffer buffer;
    // The writer reserves room for every byte escaped as \uXXXX; doing it once
    // here spares a regrowth that copies the text.
    buffer.Reserve(6 * (body.size() + tag.size()) + 32);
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

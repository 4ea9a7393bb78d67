// The response envelope, built with a RapidJSON document on its memory pool.
#include "host/response_envelope.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace host {

std::string makeResponseEnvelope(std::string_view body, std::string_view tag) {
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& pool = doc.GetAllocator();
    // The body is referenced, not copied: it outlives the writing below.
    doc.AddMember("data", rapidjson::StringRef(body.data(), static_cast<rapidjson::SizeType>(body.size())), pool);
    doc.AddMember("command", rapidjson::StringRef(tag.data(), static_cast<rapidjson::SizeType>(tag.size())), pool);
    rapidjson::StringBuffer buffer;
    buffer.Reserve(body.size() + body.size() / 8 + tag.size() + 32);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace host

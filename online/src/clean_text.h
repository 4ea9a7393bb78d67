// What an answer may put in the player's record or on the screen: texts cut
// to their box and cleaned, ids of the shape the service issues.
#pragma once

#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace online {

// `text` without control characters (C0, DEL, C1), bidirectional overrides,
// embeddings and isolates, or bytes that are not UTF-8, cut to `maxChars`
// characters.
std::string cleanText(const std::string& text, size_t maxChars);

// An account id or device key as the service issues them: 1 to 64 printable
// ASCII characters, no space.
bool isServiceId(const std::string& id);

// Standard Base64 with "=" padding, nothing else, not empty.
bool isBase64(const std::string& text);

// A string member cleaned and cut; nothing when it is missing or not a
// string (the caller keeps its old value).
std::optional<std::string> cleanMember(const rapidjson::Value& object, const char* member, size_t maxChars);

}  // namespace online

// The payload of "httpresponse": {"data":<answer body>,"command":<tag>}, both as
// JSON strings, written compactly. Parsing the envelope gives the body back
// byte for byte, at any length.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string makeResponseEnvelope(std::string_view body, std::string_view tag);

}  // namespace host

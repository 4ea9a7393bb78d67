// Reading what the service sends back: the envelope of "httpresponse" and the
// answer inside it. Anything that does not parse, or a member that is missing
// or not a string, reads as the empty text, so a damaged answer takes the
// failure path of its tag and never more.
#pragma once

#include <string>

#include <rapidjson/document.h>

class JSONX;

namespace online {

struct Envelope {
    std::string command;
    std::string data;
};

Envelope readEnvelope(const std::string& text);
// The answer as an object; an empty object when it is not one.
rapidjson::Document parseObject(const std::string& text);
// A string member, or "" (numbers are not texts: a missing or odd member reads empty).
std::string text(const rapidjson::Value& object, const char* member);
// The message of a failed answer: the service's own "error" when the host
// carried its refusal in "body", else the answer's "error".
std::string errorText(const rapidjson::Value& answer);
// Exactly "success": "Success" and the like are failures.
bool isSuccess(const rapidjson::Value& answer);
// `text` with control bytes written as \xNN, safe for a one-line log entry.
std::string printable(const std::string& text);
// Sends the builder's text under `tag` to `path` through the host.
void send(const char* tag, const char* path, const JSONX& body);

}  // namespace online

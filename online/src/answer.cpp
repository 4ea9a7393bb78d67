// Envelope and answer reading, and the one way online screens send a request.
#include "answer.h"

#include <cstdio>

#include "clean_text.h"
#include "engine/json_read.h"
#include "host/java_invoke.h"
#include "online/jsonx.h"
#include "online/request_sink.h"

namespace online {
namespace {
// The message line holds about three lines of text.
constexpr size_t kMaxErrorChars = 120;
}  // namespace

rapidjson::Document parseObject(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    // A failed parse or a top-level array becomes an empty object, because RapidJSON's member
    // lookup asserts on anything else.
    if (doc.HasParseError() || !doc.IsObject()) doc.SetObject();
    return doc;
}

Envelope readEnvelope(const std::string& text) {
    const auto doc = parseObject(text);
    // The qualifier is needed: the parameter hides the function of the same name. The data member
    // is still JSON text, to be parsed separately.
    return {online::text(doc, "command"), online::text(doc, "data")};
}

std::string text(const rapidjson::Value& object, const char* member) {
    return engine::json::getString(object, member);
}

std::string errorText(const rapidjson::Value& answer) {
    const std::string body = text(answer, "body");
    if (!body.empty()) {
        // The body is JSON held in a string. If it does not parse, or its error is empty once
        // cleaned, the outer error is used.
        const auto refusal = parseObject(body);
        std::string own = cleanText(text(refusal, "error"), kMaxErrorChars);
        if (!own.empty()) return own;
    }
    return cleanText(text(answer, "error"), kMaxErrorChars);
}

bool isSuccess(const rapidjson::Value& answer) { return text(answer, "status") == "success"; }

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so UTF-8 bytes from 0x80 up pass the range test unchanged; a signed char would be
    // negative and get escaped.
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        char buf[8];
        // A newline gives \x0A: four characters and the terminator, within the eight bytes.
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    }
    return out;
}

namespace {
// A function-local static is built on first use, so a sink can be set even during static
// initialisation.
RequestSink& sink() {
    static RequestSink s;
    return s;
}
}  // namespace

void setRequestSink(RequestSink s) { sink() = std::move(s); }

void send(const char* tag, const char* path, const JSONX& body) {
    // A set sink replaces the host call entirely; both receive the same compact JSON.
    if (sink()) sink()(tag, path, body.getJSON());
    else javaInvoke::executeHTTPRequest(tag, path, body.getJSON());
}

}  // namespace online

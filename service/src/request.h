// Reading a request body and writing an answer: the JSON of every path, with
// the limits that every member is checked against.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/rules.h"
#include "text.h"

namespace service {

constexpr double kMaxScore = 2147483647.0;
// No request nests deeper than two; this leaves room and keeps every parse
// far from the stack's end.
constexpr int kMaxDepth = 16;

// A rejected request: the answer names what is wrong, never a stored value.
struct Reject {
    int status;
    std::string message;
};

// A RapidJSON output stream straight into the answer's text, so the answer
// is written once and moved out, never copied.
class TextStream {
public:
    using Ch = char;
    explicit TextStream(size_t expected = 256) { m_text.resize(expected); }
    void Put(char c) {
        if (m_size == m_text.size()) m_text.resize(std::max<size_t>(256, 2 * m_size));
        m_text[m_size++] = c;
    }
    void PutUnsafe(char c) { m_text[m_size++] = c; }  // after Reserve
    void Reserve(size_t count) {
        if (m_size + count > m_text.size()) m_text.resize(std::max(2 * m_text.size(), m_size + count));
    }
    void Flush() {}
    std::string take() {
        m_text.resize(m_size);
        m_size = 0;
        return std::move(m_text);
    }

private:
    std::string m_text;
    size_t m_size = 0;
};

// The JSON answer, member by member.
class Out {
public:
    // `expected`: about the answer's length, so its text grows seldom.
    explicit Out(size_t expected = 256) : m_stream(expected), m_writer(m_stream) {
        m_writer.StartObject();
        member("status", "success");
    }
    Out& member(std::string_view name, std::string_view value) {
        m_writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
        m_writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
        return *this;
    }
    rapidjson::Writer<TextStream>& writer() { return m_writer; }
    Answer done() {
        m_writer.EndObject();
        return {200, m_stream.take()};
    }

private:
    TextStream m_stream;
    rapidjson::Writer<TextStream> m_writer;
};

// Throws a 400 unless the body is JSON nested at most kMaxDepth deep, every
// text and member name strict UTF-8 (a lone surrogate escape included), and
// no object names a member twice. One pass that builds nothing.
void checkBody(std::string_view body);

// The request body, read member by member with limits. A missing member reads
// as empty or 0, as the client never leaves one out; a member of the wrong
// type is a 400.
class In {
public:
    explicit In(std::string_view body) : m_pool(m_buffer, sizeof m_buffer), m_doc(&m_pool, 512, &m_pool) {
        checkBody(body);
        m_doc.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(body.data(), body.size());
        if (m_doc.HasParseError() || !m_doc.IsObject()) throw Reject{400, "The request is not a JSON object"};
    }

    std::string text(const char* name, size_t maxBytes) const {
        const auto it = m_doc.FindMember(name);
        if (it == m_doc.MemberEnd() || it->value.IsNull()) return {};
        if (!it->value.IsString()) throw Reject{400, std::string("\"") + name + "\" must be a text"};
        std::string value(it->value.GetString(), it->value.GetStringLength());
        if (value.size() > maxBytes) throw Reject{400, std::string("\"") + name + "\" is too long"};
        if (value.find('\0') != std::string::npos) throw Reject{400, std::string("\"") + name + "\" holds a NUL"};
        return value;
    }

    // A whole number in [low, high], given as a JSON number or a text holding one.
    int64_t whole(const char* name, int64_t low, int64_t high, std::optional<int64_t> fallback = std::nullopt) const {
        const auto it = m_doc.FindMember(name);
        // Made only for a refusal: most requests pass.
        auto bad = [&] {
            return Reject{400, std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) +
                                   " to " + std::to_string(high)};
        };
        if (it == m_doc.MemberEnd()) {
            if (fallback) return *fallback;
            throw bad();
        }
        int64_t value = 0;
        const auto& v = it->value;
        if (v.IsInt64()) {
            value = v.GetInt64();
        } else if (v.IsDouble() && std::isfinite(v.GetDouble()) && std::floor(v.GetDouble()) == v.GetDouble() &&
                   std::fabs(v.GetDouble()) < 9e15) {
            value = static_cast<int64_t>(v.GetDouble());
        } else if (v.IsString()) {
            const std::string s(v.GetString(), v.GetStringLength());
            char* end = nullptr;
            errno = 0;
            const long long n = std::strtoll(s.c_str(), &end, 10);
            if (s.empty() || errno != 0 || *end != '\0' || s.size() > 20) throw bad();
            value = n;
        } else {
            throw bad();
        }
        if (value < low || value > high) throw bad();
        return value;
    }

    double score(const char* name) const {
        const auto it = m_doc.FindMember(name);
        auto bad = [&] { return Reject{400, std::string("\"") + name + "\" must be a number from 0 to 2147483647"}; };
        if (it == m_doc.MemberEnd()) throw bad();
        double value = 0;
        if (it->value.IsNumber()) value = it->value.GetDouble();
        else if (it->value.IsString()) {
            const std::string s(it->value.GetString(), it->value.GetStringLength());
            char* end = nullptr;
            value = std::strtod(s.c_str(), &end);
            if (s.empty() || *end != '\0') throw bad();
        } else {
            throw bad();
        }
        if (!std::isfinite(value) || value < 0 || value > kMaxScore) throw bad();
        return value;
    }

private:
    // A request's values fit in the buffer: no allocation for the usual body.
    alignas(8) char m_buffer[4096];
    rapidjson::MemoryPoolAllocator<> m_pool;
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::MemoryPoolAllocator<>>
        m_doc;
};

std::string lower(std::string s);
// "game": a game key, [A-Za-z0-9._-]{1,32}.
std::string game(const In& in);
// A display text: at most maxBytes, one line (isOneLine).
std::string label(const In& in, const char* name, size_t maxBytes);
// A device or account id member.
std::string id(const In& in, const char* name);
// "1520", "15.5": whole scores without decimals, else at most two.
std::string formatScore(double scr);
// "list": rows with "name", "city", "cont", "scr" (text) and "pid" (the public id).
void writeRows(Out& out, const std::vector<ScoreRow>& rows);
// The rows as the text of a "list" member: [{"name":…},…].
std::string rowsText(const std::vector<ScoreRow>& rows);
// A list's answer: "rank" (empty without one) and, given rows (rowsText), "list".
std::string listBody(std::optional<int64_t> rank, std::optional<std::string_view> rows);
bool plausibleEmail(std::string_view e);

}  // namespace service

namespace rapidjson {
// The writer reserves before a run of characters: one growth check, not one a character.
template <>
inline void PutReserve(service::TextStream& stream, size_t count) {
    stream.Reserve(count);
}
template <>
inline void PutUnsafe(service::TextStream& stream, char c) {
    stream.PutUnsafe(c);
}
}  // namespace rapidjson

#include "request.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <set>

namespace service {
namespace {

struct ShapeCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ShapeCheck> {
    std::vector<std::set<std::string, std::less<>>> objects;  // the member names of each open object
    int depth = 0;
    const char* problem = nullptr;

    bool open() {
        if (++depth <= kMaxDepth) return true;
        problem = "The request is nested too deeply";
        return false;
    }
    bool text(const char* s, rapidjson::SizeType n) {
        if (isStrictUtf8({s, n})) return true;
        problem = "The request holds a text that is not UTF-8";
        return false;
    }
    bool StartObject() {
        objects.emplace_back();
        return open();
    }
    bool EndObject(rapidjson::SizeType) {
        objects.pop_back();
        --depth;
        return true;
    }
    bool StartArray() { return open(); }
    bool EndArray(rapidjson::SizeType) {
        --depth;
        return true;
    }
    bool String(const char* s, rapidjson::SizeType n, bool) { return text(s, n); }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (!text(s, n)) return false;
        if (objects.back().emplace(s, n).second) return true;
        problem = "The request names a member twice";
        return false;
    }
};

}  // namespace

void checkBody(std::string_view body) {
    ShapeCheck check;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(body.data(), body.size());
    reader.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(stream, check);
    if (check.problem) throw Reject{400, check.problem};
    // A plain syntax error is left to the parse that follows, which names it as before.
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string game(const In& in) {
    std::string g = in.text("game", 32);
    if (g.empty() || !std::all_of(g.begin(), g.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == '_' || c == '-';
        }))
        throw Reject{400, "\"game\" must be a game key"};
    return g;
}

// Display texts: short, one line.
std::string label(const In& in, const char* name, size_t maxBytes) {
    std::string s = in.text(name, maxBytes);
    if (!isOneLine(s)) throw Reject{400, std::string("\"") + name + "\" must be one line of text"};
    return s;
}

std::string id(const In& in, const char* name) { return in.text(name, 64); }

std::string formatScore(double scr) {
    char text[40];
    // Whole scores (nearly all) as integers: printf's exact decimal
    // expansion of a double is the dearest part of a list.
    if (std::floor(scr) == scr && scr >= 0 && scr <= 9007199254740992.0 && !std::signbit(scr)) {
        const auto end = std::to_chars(text, text + sizeof text, static_cast<int64_t>(scr)).ptr;
        return std::string(text, end);
    }
    if (std::floor(scr) == scr) std::snprintf(text, sizeof text, "%.0f", scr);
    else {
        std::snprintf(text, sizeof text, "%.2f", scr);
        std::string s = text;
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }
    return text;
}

void writeRows(Out& out, const std::vector<ScoreRow>& rows) {
    auto& w = out.writer();
    w.Key("list");
    w.StartArray();
    for (const ScoreRow& r : rows) {
        w.StartObject();
        w.Key("name");
        w.String(r.name.c_str(), static_cast<rapidjson::SizeType>(r.name.size()));
        w.Key("city");
        w.String(r.city.c_str(), static_cast<rapidjson::SizeType>(r.city.size()));
        w.Key("cont");
        w.String(r.cont.c_str(), static_cast<rapidjson::SizeType>(r.cont.size()));
        const std::string scr = formatScore(r.scr);
        w.Key("scr");
        w.String(scr.c_str(), static_cast<rapidjson::SizeType>(scr.size()));
        w.Key("pid");
        w.String(r.publicId.c_str(), static_cast<rapidjson::SizeType>(r.publicId.size()));
        w.EndObject();
    }
    w.EndArray();
}

bool plausibleEmail(std::string_view e) {
    const size_t at = e.find('@');
    return e.size() >= 3 && e.size() <= 254 && at != std::string_view::npos && at > 0 && at + 1 < e.size() &&
           e.find_first_of(" \t\r\n<>,;\"") == std::string_view::npos && !hasControl(e);
}

}  // namespace service

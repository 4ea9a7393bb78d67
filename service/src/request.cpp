#include "request.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <set>

namespace service {
namespace {

// The names of the open objects sit in one list, innermost last, so closing
// an object drops its tail. A request has a few members: a flat scan finds a
// repeat; an object past kFlat names (a hostile body) gets a tree of its own
// (a tree, not a hash: crafted names cannot make it slow).
constexpr size_t kFlat = 16;

struct ShapeCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ShapeCheck> {
    struct Object {
        size_t first;  // its first name in `names`
        std::unique_ptr<std::set<std::string_view>> many;
    };
    std::vector<std::string> names;  // kept with their capacity from request to request
    size_t count = 0;                // names in use
    std::vector<Object> objects;
    int depth = 0;
    const char* problem = nullptr;

    void reset() {
        if (names.size() > 256) names = {};  // after a hostile body: not kept for the thread's life
        count = 0;
        objects.clear();
        depth = 0;
        problem = nullptr;
    }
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
        objects.push_back({count, nullptr});
        return open();
    }
    bool EndObject(rapidjson::SizeType) {
        count = objects.back().first;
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
        const std::string_view name(s, n);
        Object& o = objects.back();
        if (o.many) {
            // The set views the names kept in it; those move only with the list.
            if (!o.many->insert(keep(name)).second) return twice();
            return true;
        }
        for (size_t i = o.first; i < count; ++i)
            if (names[i] == name) return twice();
        keep(name);
        if (count - o.first > kFlat) {
            o.many = std::make_unique<std::set<std::string_view>>();
            for (size_t i = o.first; i < count; ++i) o.many->insert(names[i]);
        }
        return true;
    }
    std::string_view keep(std::string_view name) {
        if (count == names.size()) {
            // Growing moves the strings, and a short one's text with it: the sets view them anew.
            const std::string* before = names.data();
            names.emplace_back();
            if (names.data() != before) rebuildViews();
        }
        names[count].assign(name);
        return names[count++];
    }
    void rebuildViews() {
        for (Object& o : objects)
            if (o.many) {
                o.many->clear();
                for (size_t i = o.first; i < count; ++i) o.many->insert(names[i]);
            }
    }
    bool twice() {
        problem = "The request names a member twice";
        return false;
    }
};

}  // namespace

void checkBody(std::string_view body) {
    thread_local ShapeCheck check;
    check.reset();
    // The reader's scratch (texts as they are unescaped) in a buffer of its own.
    char scratch[2048];
    rapidjson::MemoryPoolAllocator<> pool(scratch, sizeof scratch);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> reader(&pool, 512);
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

namespace {

// A text as a JSON string: most need no escape and are copied whole; one
// that does goes through RapidJSON, so every answer escapes alike.
void appendString(std::string& json, std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c >= 0x20 && c != '"' && c != '\\';
    });
    if (plain) {
        json += '"';
        json.append(text);
        json += '"';
        return;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    json.append(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// The member names as constants rather than a writer call each.
void appendRows(std::string& json, const std::vector<ScoreRow>& rows) {
    const size_t start = json.size();
    json += '[';
    for (const ScoreRow& r : rows) {
        if (json.size() > start + 1) json += ',';
        json.append("{\"name\":");
        appendString(json, r.name);
        json.append(",\"city\":");
        appendString(json, r.city);
        json.append(",\"cont\":");
        appendString(json, r.cont);
        json.append(",\"scr\":\"").append(formatScore(r.scr)).append("\",\"pid\":");
        appendString(json, r.publicId);
        json += '}';
    }
    json += ']';
}

void writeRows(Out& out, const std::vector<ScoreRow>& rows) {
    std::string json;
    appendRows(json, rows);
    auto& w = out.writer();
    w.Key("list");
    w.RawValue(json.data(), json.size(), rapidjson::kArrayType);
}

std::string rowsText(const std::vector<ScoreRow>& rows) {
    std::string json;
    json.reserve(2 + 112 * rows.size());
    appendRows(json, rows);
    return json;
}

// The rows are the bulk of a long list: the answer is written straight into
// its text, not through a writer that copies it a character at a time.
std::string listBody(std::optional<int64_t> rank, std::optional<std::string_view> rows) {
    std::string json;
    json.reserve(64 + (rows ? rows->size() : 0));
    json.append(R"({"status":"success","rank":")");
    if (rank) {
        char digits[24];
        json.append(digits, std::to_chars(digits, digits + sizeof digits, *rank).ptr);
    }
    json += '"';
    if (rows) json.append(R"(,"list":)").append(*rows);
    json += '}';
    return json;
}

bool plausibleEmail(std::string_view e) {
    const size_t at = e.find('@');
    return e.size() >= 3 && e.size() <= 254 && at != std::string_view::npos && at > 0 && at + 1 < e.size() &&
           e.find_first_of(" \t\r\n<>,;\"") == std::string_view::npos && !hasControl(e);
}

}  // namespace service

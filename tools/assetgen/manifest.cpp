// Manifest parsing with RapidJSON and the typed parameter reads.
#include "manifest.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "asset_error.h"

namespace assetgen {

// Turns the JSON manifest into a checked Manifest, then gives looks typed access to their
// parameters. loadManifest hands the file's text to parseManifest, which parses it and has
// parseDocument and parseEntry build the result; a failed check there throws AssetError, which
// parseManifest turns into the error text. Entry keys with no fixed meaning end up in Params as
// variant values. The typed reads share one lookup that records the key as read, so unreadKeys
// tells something useful only after a look has finished reading.
const Params::Value* Params::find(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return nullptr;
    m_read.insert(key);
    return &it->second;
}

// Never returns, so the typed reads can dereference their pointer right after the check.
// parseEntry passes the asset name as owner, which gives messages like: gfx/pause.png: "size" must
// be a number.
void Params::fail(const std::string& key, const std::string& expected) const {
    throw AssetError(m_owner + ": \"" + key + "\" must be " + expected);
}

float Params::number(const std::string& key, float fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    const double* d = std::get_if<double>(v);
    if (!d) fail(key, "a number");
    return static_cast<float>(*d);
}

int Params::integer(const std::string& key, int fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    const double* d = std::get_if<double>(v);
    // 12.0 passes and 12.5 fails, because floor gives 12. The 1e9 limit keeps the cast below
    // inside a 32-bit int; converting a double that does not fit is undefined behaviour.
    if (!d || *d != std::floor(*d) || std::abs(*d) > 1e9) fail(key, "a whole number");
    return static_cast<int>(*d);
}

bool Params::flag(const std::string& key, bool fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    // JSON 0 and 1 are stored as doubles, so they fail here; only true and false pass.
    const bool* b = std::get_if<bool>(v);
    if (!b) fail(key, "true or false");
    return *b;
}

std::string Params::text(const std::string& key, const std::string& fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    const std::string* s = std::get_if<std::string>(v);
    if (!s) fail(key, "a text");
    return *s;
}

Color Params::color(const std::string& key, Color fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    const std::string* s = std::get_if<std::string>(v);
    // A value that is not text and a text that parseHex rejects both leave c empty, so one check
    // covers the two cases.
    const auto c = s ? parseHex(*s) : std::nullopt;
    if (!c) fail(key, "a colour like \"#1a2b3c\" or \"#1a2b3c80\"");
    return *c;
}

// has() does not mark a key as read, so a key that was only tested with has() is still listed
// here.
std::vector<std::string> Params::unreadKeys() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : m_values)
        if (!m_read.count(key)) out.push_back(key);
    return out;
}

bool isSafeRelativePath(std::string_view path) {
    // The empty test comes first because front() and back() need at least one character.
    if (path.empty() || path.size() > 200 || path.front() == '/' || path.back() == '/') return false;
    size_t segmentStart = 0;
    // Runs one step past the end so the last segment is closed by the same code as a slash. For
    // "gfx/a.png" the checks happen at i = 3 ("gfx") and i = 9 ("a.png").
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            const char c = path[i];
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '.' || c == '_' || c == '-';
            if (!plain) return false;
            continue;
        }
        const std::string_view segment = path.substr(segmentStart, i - segmentStart);
        // An empty segment comes from a doubled slash, as in "a//b". Only a whole segment of dots
        // is refused here, so "a..b" passes.
        if (segment.empty() || segment == "." || segment == "..") return false;
        segmentStart = i + 1;
    }
    return true;
}

namespace {

using rapidjson::Value;

// "comment" is free text for whoever edits the file.
const std::set<std::string> kEntryKeys = {"name", "look", "width", "height", "stretch", "comment"};

Params::Value paramValue(const std::string& owner, const std::string& key, const Value& v) {
    // Whole numbers become doubles too, which is why Params::integer has to test for a fraction
    // itself.
    if (v.IsNumber()) return v.GetDouble();
    if (v.IsBool()) return v.GetBool();
    // Passing the length keeps a text whole even if it holds an escaped null character.
    if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
    if (v.IsArray()) {
        // An empty list is accepted and gives an empty vector.
        std::vector<double> numbers;
        for (const Value& item : v.GetArray()) {
            if (!item.IsNumber()) throw AssetError(owner + ": \"" + key + "\" may only list numbers");
            numbers.push_back(item.GetDouble());
        }
        return numbers;
    }
    // Null and nested objects end up here.
    throw AssetError(owner + ": \"" + key + "\" must be a number, text, true/false or a list of numbers");
}

// Returns 0 for a missing key. A given side is at least 1, so the caller can tell the two apart.
int pictureSide(const std::string& owner, const Value& entry, const char* key) {
    const auto it = entry.FindMember(key);
    if (it == entry.MemberEnd()) return 0;
    // IsInt has to come before GetInt. RapidJSON keeps 64.0 as a double, so it is refused here,
    // although Params::integer would take it.
    if (!it->value.IsInt() || it->value.GetInt() < 1 || it->value.GetInt() > 4096)
        throw AssetError(owner + ": \"" + key + "\" must be a whole number from 1 to 4096");
    return it->value.GetInt();
}

AssetEntry parseEntry(const Value& v, size_t index) {
    // Until the name has passed its check, messages identify the entry by position, counted from
    // one: index 0 is "asset #1".
    const std::string where = "asset #" + std::to_string(index + 1);
    if (!v.IsObject()) throw AssetError(where + " must be an object");
    const auto name = v.FindMember("name");
    if (name == v.MemberEnd() || !name->value.IsString())
        throw AssetError(where + ": \"name\" (a text) is missing");
    AssetEntry e;
    e.name = name->value.GetString();
    if (!isSafeRelativePath(e.name))
        throw AssetError(where + ": name \"" + e.name + "\" must be a plain relative path (letters, digits, . _ - and /)");
    const auto look = v.FindMember("look");
    if (look == v.MemberEnd() || !look->value.IsString()) throw AssetError(e.name + ": \"look\" (a text) is missing");
    e.look = look->value.GetString();
    e.width = pictureSide(e.name, v, "width");
    e.height = pictureSide(e.name, v, "height");
    if (const auto st = v.FindMember("stretch"); st != v.MemberEnd()) {
        // The order of the tests matters: Size and indexing need an array, and GetDouble needs a
        // number. 0.1 itself is refused, 8 is allowed.
        const bool ok = st->value.IsArray() && st->value.Size() == 2 && st->value[0].IsNumber() &&
                        st->value[1].IsNumber() && st->value[0].GetDouble() > 0.1 &&
                        st->value[0].GetDouble() <= 8 && st->value[1].GetDouble() > 0.1 &&
                        st->value[1].GetDouble() <= 8;
        if (!ok) throw AssetError(e.name + ": \"stretch\" must be [x, y], each above 0.1 and at most 8");
        e.stretchX = static_cast<float>(st->value[0].GetDouble());
        e.stretchY = static_cast<float>(st->value[1].GetDouble());
    }
    std::map<std::string, Params::Value> values;
    // Keys outside kEntryKeys are kept without judging their names, since only the look knows
    // which ones it reads. If a key is repeated, the last value wins.
    for (const auto& m : v.GetObject()) {
        const std::string key(m.name.GetString(), m.name.GetStringLength());
        if (!kEntryKeys.count(key)) values[key] = paramValue(e.name, key, m.value);
    }
    e.params = Params(e.name, std::move(values));
    return e;
}

Manifest parseDocument(const rapidjson::Document& doc) {
    if (!doc.IsObject()) throw AssetError("the manifest must be a JSON object");
    Manifest m;
    // Checked before the lookups, so a typo such as "asset" is named itself instead of showing up
    // as a missing "assets".
    for (const auto& member : doc.GetObject()) {
        const std::string key = member.name.GetString();
        if (key != "fonts" && key != "folders" && key != "assets" && key != "comment")
            throw AssetError("unknown manifest member \"" + key + "\"");
    }
    if (const auto fonts = doc.FindMember("fonts"); fonts != doc.MemberEnd()) {
        if (!fonts->value.IsObject()) throw AssetError("\"fonts\" must map short names to font files");
        for (const auto& f : fonts->value.GetObject()) {
            if (!f.value.IsString()) throw AssetError(std::string("font \"") + f.name.GetString() + "\" must be a file path");
            m.fonts[f.name.GetString()] = f.value.GetString();
        }
    }
    if (const auto folders = doc.FindMember("folders"); folders != doc.MemberEnd()) {
        if (!folders->value.IsArray()) throw AssetError("\"folders\" must be a list of folder names");
        for (const Value& f : folders->value.GetArray()) {
            if (!f.IsString() || !isSafeRelativePath(f.GetString()))
                throw AssetError("every folder must be a plain relative path");
            m.folders.emplace_back(f.GetString());
        }
    }
    // The list must be present but may be empty; "fonts" and "folders" may be left out.
    const auto assets = doc.FindMember("assets");
    if (assets == doc.MemberEnd() || !assets->value.IsArray()) throw AssetError("\"assets\" (a list) is missing");
    std::set<std::string> seen;
    for (rapidjson::SizeType i = 0; i < assets->value.Size(); ++i) {
        AssetEntry e = parseEntry(assets->value[i], i);
        // insert reports false in second when the name is already in the set.
        if (!seen.insert(e.name).second) throw AssetError(e.name + " is listed twice");
        m.assets.push_back(std::move(e));
    }
    return m;
}

}  // namespace

ManifestResult parseManifest(std::string_view json) {
    rapidjson::Document doc;
    // The flags allow comments and trailing commas in the file. The length is passed because a
    // string_view need not end in a null character.
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(json.data(), json.size());
    if (doc.HasParseError()) {
        // Report a line number: people edit this file by hand.
        const size_t offset = std::min(doc.GetErrorOffset(), json.size());
        const auto line = 1 + std::count(json.begin(), json.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
        return {{}, "manifest is not valid JSON (line " + std::to_string(line) + "): " +
                        rapidjson::GetParseError_En(doc.GetParseError())};
    }
    // Checking stops at the first AssetError, and the result then carries an empty manifest, never
    // a half-filled one.
    try {
        return {parseDocument(doc), {}};
    } catch (const AssetError& e) {
        return {{}, e.what()};
    }
}

ManifestResult loadManifest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, "cannot open manifest " + path};
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary string lives until the call returns, and the result holds its own copies of
    // the texts.
    return parseManifest(text.str());
}

}  // namespace assetgen

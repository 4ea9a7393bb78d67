// The manifest: which files the generator makes and with which recipe
// ("look") and parameters. One asset is one entry, so a new picture is one
// line. Everything read here is checked, and names must stay inside the
// output folder whatever the file says.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "color.h"

namespace assetgen {

// A look's parameters. Reading a key marks it used; a key no look reads is
// reported as an error, so a typo never silently falls back to a default.
class Params {
public:
    using Value = std::variant<double, bool, std::string, std::vector<double>>;

    Params() = default;
    Params(std::string owner, std::map<std::string, Value> values)
        : m_owner(std::move(owner)), m_values(std::move(values)) {}

    // Each throws AssetError naming the asset and key when the value has the
    // wrong type or range; a missing key gives the fallback.
    float number(const std::string& key, float fallback) const;
    int integer(const std::string& key, int fallback) const;
    bool flag(const std::string& key, bool fallback) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    Color color(const std::string& key, Color fallback) const;
    bool has(const std::string& key) const { return m_values.count(key) != 0; }

    std::vector<std::string> unreadKeys() const;

private:
    const Value* find(const std::string& key) const;
    [[noreturn]] void fail(const std::string& key, const std::string& expected) const;

    std::string m_owner;
    std::map<std::string, Value> m_values;
    mutable std::set<std::string> m_read;
};

struct AssetEntry {
    std::string name;  // relative path under the output root, e.g. "gfx/pause.png"
    std::string look;
    int width = 0, height = 0;  // pictures only
    // How much the game stretches the picture. The look is drawn at the
    // stretched size and squeezed back, so circles stay round on screen.
    float stretchX = 1.f, stretchY = 1.f;
    Params params;
};

struct Manifest {
    std::map<std::string, std::string> fonts;  // short name -> font file
    std::vector<std::string> folders;          // made even when empty
    std::vector<AssetEntry> assets;
};

struct ManifestResult {
    Manifest manifest;
    std::string error;  // empty on success
};

ManifestResult parseManifest(std::string_view json);
ManifestResult loadManifest(const std::string& path);

// True for a relative path of plain segments ("gfx/a.png"): no "..", no
// absolute or drive prefix, no backslashes or odd characters.
bool isSafeRelativePath(std::string_view path);

}  // namespace assetgen

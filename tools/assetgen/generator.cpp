// The manifest runner.
#include "generator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "asset_error.h"
#include "looks.h"
#include "png_io.h"

namespace assetgen {

namespace fs = std::filesystem;

namespace {

// Walks the manifest in order and turns each entry into one file under the output root. Folders
// and font aliases are set up before the first entry, because looks receive the font library and
// may ask for an alias. Each entry's look is found by name; a picture is painted, checked and then
// saved, while a file look is handed the path and writes for itself. Helpers report trouble by
// throwing, and generate turns that into the result's error text, keeping the names already
// written.
const Look& lookFor(const AssetEntry& e) {
    if (const Look* l = findLook(e.look)) return *l;
    std::string known;
    for (std::string_view n : lookNames()) known += (known.empty() ? "" : ", ") + std::string(n);
    throw AssetError(e.name + ": unknown look \"" + e.look + "\" (known: " + known + ")");
}

// Has to run after the look, because a parameter counts as used through the look's own reads. Keys
// read in just one branch of a look are therefore rejected when another branch ran.
void checkAllRead(const AssetEntry& e) {
    const auto unread = e.params.unreadKeys();
    if (unread.empty()) return;
    std::string keys;
    for (const auto& k : unread) keys += (keys.empty() ? "\"" : ", \"") + k + "\"";
    throw AssetError(e.name + ": look \"" + e.look + "\" does not use " + keys);
}

// The match is case-sensitive and needs at least one character before the extension, so ".png"
// alone and "a.PNG" both fail.
bool isPictureName(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".png"; }

}  // namespace

Canvas renderPicture(const AssetEntry& e, FontLibrary& fonts) {
    const Look& look = lookFor(e);
    if (!look.picture) throw AssetError(e.name + ": look \"" + e.look + "\" makes files, not pictures");
    if (!isPictureName(e.name)) throw AssetError(e.name + ": pictures are written as .png");
    if (e.width <= 0 || e.height <= 0) throw AssetError(e.name + ": \"width\" and \"height\" are required");
    // Painted at the size the player sees, then squeezed back: the game's
    // stretch restores the proportions.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(e.width) * e.stretchX)));
    // A height of 100 with stretchY 1.5 is painted at 150 and resized to 100 at the end. The lower
    // limit of 1 keeps a canvas when a small stretch rounds to zero.
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(e.height) * e.stretchY)));
    Canvas c(w, h);
    look.picture(c, e.params, fonts);
    checkAllRead(e);
    return c.resized(e.width, e.height);
}

GenerateResult generate(const Manifest& manifest, const std::string& outputDir, const std::vector<std::string>& only) {
    GenerateResult result;
    try {
        // Names are checked before any folder is made, so a mistyped one fails the run with
        // nothing written.
        for (const std::string& name : only)
            if (std::none_of(manifest.assets.begin(), manifest.assets.end(), [&](const AssetEntry& e) { return e.name == name; }))
                throw AssetError("no asset named " + name + " in the manifest");
        FontLibrary fonts;
        for (const auto& [name, file] : manifest.fonts) fonts.alias(name, file);
        const fs::path root(outputDir);
        // The error_code overload reports failure without throwing, and a folder that already
        // exists is no error, so repeated runs pass.
        std::error_code ec;
        for (const std::string& folder : manifest.folders) {
            fs::create_directories(root / folder, ec);
            if (ec) throw AssetError("cannot make folder " + (root / folder).string() + ": " + ec.message());
        }
        for (const AssetEntry& e : manifest.assets) {
            if (!only.empty() && std::find(only.begin(), only.end(), e.name) == only.end()) continue;
            const fs::path out = root / e.name;
            // An entry's name may hold subfolders that the manifest's folder list does not
            // mention.
            fs::create_directories(out.parent_path(), ec);
            if (ec) throw AssetError("cannot make folder " + out.parent_path().string() + ": " + ec.message());
            const Look& look = lookFor(e);
            if (look.picture) {
                savePng(renderPicture(e, fonts), out.string());
            } else {
                look.file(e, out.string(), fonts);
                checkAllRead(e);
            }
            // Reached after the file is saved and its parameters are checked, so a failing entry
            // is not listed.
            result.written.push_back(e.name);
        }
    } catch (const AssetError& err) {
        result.error = err.what();
    } catch (const std::exception& err) {
        result.error = std::string("unexpected failure: ") + err.what();
    }
    return result;
}

}  // namespace assetgen

// Two runs of the same manifest give the same bytes: the resources are
// reproducible, so a rebuild never shows up as a change.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "generator.h"
#include "manifest.h"
#include "temp_dir.h"

using namespace assetgen;

namespace {

// Generates one small manifest into two separate folders and compares the files byte for byte. A
// file that cannot be opened reads as an empty string here, so the test also demands content: two
// missing files would otherwise compare equal.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Generate, IsDeterministicAndMakesFoldersAndPages) {
    const ManifestResult m = parseManifest(R"({
        "fonts": {"bold": "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
        "folders": ["snow"],
        "assets": [
          {"name": "gfx/sky.png", "look": "background", "width": 160, "height": 256, "motif": "stars", "seed": 9},
          {"name": "gfx/help.png", "look": "round-button", "width": 90, "height": 90, "glyph": "question"},
          {"name": "fonts/f.fnt", "look": "bitmap-font", "font": "bold", "size": 20, "last": 90}
        ]})");
    ASSERT_EQ(m.error, "");
    TempDir first, second;
    const GenerateResult a = generate(m.manifest, first.path().string());
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(generate(m.manifest, second.path().string()).error, "");
    // The list follows the manifest's order and names the entries; the font's page, fonts/f.png,
    // is not in it, though the loop below expects that file too.
    EXPECT_EQ(a.written, (std::vector<std::string>{"gfx/sky.png", "gfx/help.png", "fonts/f.fnt"}));
    // No asset lies in this folder, so it must come from the folders list alone.
    EXPECT_TRUE(std::filesystem::is_directory(first.path() / "snow"));
    for (const char* name : {"gfx/sky.png", "gfx/help.png", "fonts/f.fnt", "fonts/f.png"}) {
        const std::string bytes = slurp(first.file(name));
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, slurp(second.file(name))) << name << " differs between runs";
    }
}

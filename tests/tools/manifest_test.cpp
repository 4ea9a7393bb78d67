// The manifest is edited by hand: every mistake must come back as a clear
// message naming the entry, never as a crash, a silent default or a file
// written outside the output folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "generator.h"
#include "manifest.h"
#include "temp_dir.h"

using namespace assetgen;

namespace {

// Feeds hand-written JSON through two stages: parseManifest checks the structure, and generate
// finds the mistakes that depend on an entry's look. Both report by an error text that is empty on
// success, and the tests search it for a telling part instead of comparing the whole. The last
// test needs its input to pass the first stage so that the second is the one that refuses it.
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// Wraps one entry as the whole list, so a message that counts entries calls it asset #1.
std::string oneAsset(const std::string& entry) { return R"({"assets": [)" + entry + "]}"; }

}  // namespace

TEST(Manifest, ReadsEntriesFontsAndFolders) {
    // The comment ends with its line, so the JSON proper starts on the next one.
    const ManifestResult r = parseManifest(R"(// comments are allowed
        {"fonts": {"bold": "/f.ttf"}, "folders": ["snow"],
         "assets": [{"name": "gfx/bg1.png", "look": "panel", "width": 586, "height": 626,
                     "stretch": [1.2, 1], "radius": 30, "header": "#ff0000"}]})");
    ASSERT_EQ(r.error, "");
    // Fatal, because the entry is taken by index next.
    ASSERT_EQ(r.manifest.assets.size(), 1u);
    const AssetEntry& e = r.manifest.assets[0];
    EXPECT_EQ(e.name, "gfx/bg1.png");
    EXPECT_EQ(e.width, 586);
    EXPECT_FLOAT_EQ(e.stretchX, 1.2f);
    // The 0 passed along could not satisfy the expected 30, so the value has to come from the
    // entry.
    EXPECT_FLOAT_EQ(e.params.number("radius", 0), 30.f);
    // The channel ff is 255 of 255, which reads as 1.
    EXPECT_FLOAT_EQ(e.params.color("header", {}).r, 1.f);
    EXPECT_EQ(r.manifest.fonts.at("bold"), "/f.ttf");
    EXPECT_EQ(r.manifest.folders, std::vector<std::string>{"snow"});
}

TEST(Manifest, RejectsMalformedInputWithAClearMessage) {
    const struct {
        std::string json, expected;
    } cases[] = {
        {"{\n\"assets\": [\n}", "not valid JSON (line 3)"},
        {"[]", "must be a JSON object"},
        {R"({"assets": 3})", "\"assets\" (a list) is missing"},
        {R"({"asset": []})", "unknown manifest member \"asset\""},
        {oneAsset(R"({"look": "block"})"), "asset #1: \"name\" (a text) is missing"},
        {oneAsset(R"({"name": "gfx/a.png"})"), "gfx/a.png: \"look\" (a text) is missing"},
        {oneAsset(R"({"name": "../evil.png", "look": "block"})"), "must be a plain relative path"},
        {oneAsset(R"({"name": "/tmp/evil.png", "look": "block"})"), "must be a plain relative path"},
        {oneAsset(R"({"name": "a.png", "look": "block", "width": 0})"), "\"width\" must be a whole number from 1 to 4096"},
        {oneAsset(R"({"name": "a.png", "look": "block", "height": 75.5})"), "\"height\" must be a whole number"},
        {oneAsset(R"({"name": "a.png", "look": "block", "stretch": [2]})"), "\"stretch\" must be [x, y]"},
        {oneAsset(R"({"name": "a.png", "look": "block", "tint": {"r": 1}})"), "\"tint\" must be a number, text"},
        {R"({"assets": [{"name": "a.png", "look": "x"}, {"name": "a.png", "look": "y"}]})", "a.png is listed twice"},
        {R"({"folders": ["../up"], "assets": []})", "every folder must be a plain relative path"},
    };
    for (const auto& c : cases) {
        const ManifestResult r = parseManifest(c.json);
        // An input accepted by mistake has an empty error, in which the expected part is not
        // found. The check is not fatal, so the remaining cases still run.
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.json << "\n  gave: " << r.error;
    }
}

TEST(Manifest, SafePathsStayInsideTheRoot) {
    for (const char* ok : {"gfx/pause.png", "fonts/font2.fnt", "ads1/crossad1.png", "a-b_c.d"})
        EXPECT_TRUE(isSafeRelativePath(ok)) << ok;
    // Refusal goes by the form of the path, not by where it would lead: "a/../b.png" would end up
    // inside the root and is refused all the same.
    for (const char* bad : {"", "/abs.png", "a/../b.png", "..", "a//b.png", "./a.png", "a\\b.png", "c:x.png",
                            "gfx/", "sp ace.png"})
        EXPECT_FALSE(isSafeRelativePath(bad)) << bad;
}

// Errors that only the look can see: bad values, typos, unknown names.
TEST(Generate, ReportsLookErrorsByAssetAndWritesNothingForIt) {
    // Here a case holds a single entry, not a whole manifest; oneAsset adds the rest.
    const struct {
        std::string entry, expected;
    } cases[] = {
        {R"({"name": "b.png", "look": "block", "width": 75, "height": 75, "color": "#12345"})",
         "b.png: \"color\" must be a colour"},
        {R"({"name": "b.png", "look": "block", "width": 75, "height": 75, "colr": "#123456"})",
         "b.png: look \"block\" does not use \"colr\""},
        {R"({"name": "b.png", "look": "blok", "width": 75, "height": 75})", "b.png: unknown look \"blok\""},
        {R"({"name": "b.png", "look": "block", "width": 75, "height": 75, "style": "shiny"})",
         "block style \"shiny\" is not one of"},
        {R"({"name": "b.png", "look": "round-button", "width": 64, "height": 64, "glyph": "rocket"})",
         "unknown glyph \"rocket\""},
        {R"({"name": "b.png", "look": "block"})", "b.png: \"width\" and \"height\" are required"},
        {R"({"name": "b.jpg", "look": "block", "width": 75, "height": 75})", "pictures are written as .png"},
        {R"({"name": "b.png", "look": "block", "width": 75, "height": 75, "color": 7})", "must be a colour"},
        {R"({"name": "f.ttf", "look": "copy", "from": "/no/such/font.ttf"})", "/no/such/font.ttf does not exist"},
        {R"({"name": "f.fnt", "look": "bitmap-font", "font": "/no/such/font.ttf"})", "cannot open font"},
        {R"({"name": "f.fnt", "look": "bitmap-font", "font": "bold", "page": "../p.png"})",
         "\"page\" must be a plain file name"},
    };
    for (const auto& c : cases) {
        const ManifestResult m = parseManifest(oneAsset(c.entry));
        // The mistake must get past the parser: "colr", for instance, is read as a parameter like
        // any other, and generate is what knows that the look has no use for it.
        ASSERT_EQ(m.error, "") << c.entry;
        Manifest manifest = m.manifest;
        // oneAsset gives no fonts, so "bold" is added to a copy. Without it the case with the bad
        // page name could fail over the font instead.
        manifest.fonts["bold"] = kBoldFont;
        // A new folder for each case, since many of them share the name b.png and a file left by
        // one would spoil the check of the next.
        TempDir dir;
        const GenerateResult r = generate(manifest, dir.path().string());
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.entry << "\n  gave: " << r.error;
        EXPECT_TRUE(r.written.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.path() / manifest.assets[0].name)) << c.entry;
    }
}

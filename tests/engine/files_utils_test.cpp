// File lookup through the search folders: order, empty and absolute entries,
// the resource root as the last resort, and reading a whole file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "temp_dir.h"

namespace engine {
namespace {

using testsupport::TempDir;
using testsupport::writeFile;

// A resource root with a few folders, and a host folder outside it (as the
// host's file directory is on a phone).
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"root/top.png", "root/both.png", "root/gfx/both.png", "root/ads1/both.png",
                                 "root/ads1/ad.png", "root/fonts/font2.fnt", "host/crossad1.png", "host/both.png"})
            writeFile(m_dir.path() / file, file);
    }

    std::string root(const std::string& name) const { return m_dir / ("root/" + name); }
    std::string host() const { return m_dir / "host"; }

    TempDir m_dir;
};

TEST_F(FilesTest, SearchFoldersAreTriedInOrderThenTheRoot) {
    struct Case {
        std::vector<std::string> paths;
        std::string file;
        std::string expected;  // "" when nothing should be found
    };
    const std::vector<Case> cases = {
        {{"ads1", "gfx"}, "both.png", root("ads1/both.png")},
        {{"gfx", "ads1"}, "both.png", root("gfx/both.png")},
        {{"fonts", "gfx"}, "both.png", root("gfx/both.png")},  // skips a folder without it
        {{"", "gfx"}, "both.png", root("both.png")},           // empty entry: the root itself
        {{host(), "gfx"}, "both.png", host() + "/both.png"},   // absolute entry as is
        {{host(), "ads1", "gfx"}, "ad.png", root("ads1/ad.png")},
        {{"gfx", "ads1"}, "top.png", root("top.png")},  // found in no folder: the root
        {{}, "top.png", root("top.png")},
        {{"ads1"}, "fonts/font2.fnt", root("fonts/font2.fnt")},  // a sub-path from the root
        {{"gfx/"}, "both.png", root("gfx/both.png")},            // trailing slash
        {{"gfx", "ads1"}, "missing.png", ""},
        {{"gfx"}, host() + "/crossad1.png", host() + "/crossad1.png"},  // absolute name as is
        {{"gfx"}, host() + "/missing.png", ""},
        {{"gfx"}, "", ""},
    };
    FileUtils files(m_dir / "root");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        files.setSearchPaths(c.paths);
        EXPECT_EQ(files.fullPathFor(c.file), c.expected);
        EXPECT_EQ(files.exists(c.file), !c.expected.empty());
    }
}

TEST_F(FilesTest, NewSearchPathsReplaceTheOldOnes) {
    FileUtils files(m_dir / "root");
    files.setSearchPaths({host()});
    ASSERT_EQ(files.fullPathFor("crossad1.png"), host() + "/crossad1.png");
    files.setSearchPaths({"gfx"});
    EXPECT_EQ(files.fullPathFor("crossad1.png"), "");
    EXPECT_EQ(files.fullPathFor("both.png"), root("gfx/both.png"));
}

TEST_F(FilesTest, ReadTextReturnsTheWholeFile) {
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    writeFile(m_dir.path() / "root/gfx/big.bin", big);
    writeFile(m_dir.path() / "root/gfx/empty.txt", "");

    FileUtils files(m_dir / "root");
    files.setSearchPaths({"gfx"});
    const auto text = files.readText("big.bin");
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(*text == big);  // beyond any read buffer, zero bytes kept
    EXPECT_EQ(files.readText("empty.txt"), "");
    EXPECT_EQ(files.readText("top.png"), "root/top.png");
    EXPECT_EQ(files.readText("missing.txt"), std::nullopt);
}

}  // namespace
}  // namespace engine

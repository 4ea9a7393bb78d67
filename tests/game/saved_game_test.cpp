// Reading and writing the saved game: the picture rules of a restore, the
// exact text the game writes, and damaged texts that must read as "no saved
// game" (never a crash, never a read past what was checked).
#include <gtest/gtest.h>

#include <string>

#include "game/saved_game.h"

using namespace game;

namespace {

// The "c" part goes in unquoted, so a test can pass a number, true or a text with its own quotes.
// The "f" part is quoted but not escaped and must hold no quote or backslash.
std::string cellText(const char* c, const char* f) {
    return std::string("{\"c\":") + c + ",\"f\":\"" + f + "\"}";
}

// The cell count is free, so rows of the wrong length can be built; 0 gives "[]".
std::string rowText(int cells, const std::string& cell = cellText("0", "text-box-white.png")) {
    std::string row = "[";
    for (int k = 0; k < cells; ++k) row += (k ? "," : "") + cell;
    return row + "]";
}

std::string gridText(int rows, int cells = kBoardSize) {
    std::string grid = "[";
    for (int k = 0; k < rows; ++k) grid += (k ? "," : "") + rowText(cells);
    return grid + "]";
}

// Both parts are pasted in as they are, which lets a test put an object or a number where an array
// belongs. The default shapes are valid, so a refusal in a grid test comes from the grid.
std::string saveText(const std::string& grid, const std::string& shapes = "[1,2]") {
    return "{\"grid\":" + grid + ",\"shapes\":" + shapes + "}";
}

// A well-formed grid whose cell (r, c) is replaced by `cell`.
std::string gridWithCell(int r, int c, const std::string& cell) {
    std::string grid = "[";
    for (int i = 0; i < kBoardSize; ++i) {
        grid += i ? "," : "";
        grid += "[";
        for (int j = 0; j < kBoardSize; ++j) {
            grid += j ? "," : "";
            grid += (i == r && j == c) ? cell : cellText("0", "text-box-white.png");
        }
        grid += "]";
    }
    return grid + "]";
}

}  // namespace

TEST(SavedGame, ColourCodesAndRestoredPictures) {
    struct Case {
        const char* stored;
        int code;
        const char* inSet1;
    };
    // Only known names give codes 0 to 2; the rest, even "text-box-purple3.png" and the empty
    // text, fall to 3, green. White names also have code 3 but are restored as the plain white
    // picture, so an empty cell does not turn green.
    const Case cases[] = {
        {"text-box-purple.png", 0, "text-box-purple1.png"}, {"text-box-purple2.png", 0, "text-box-purple1.png"},
        {"text-box-blue2.png", 1, "text-box-blue1.png"},     {"text-box-blue.png", 1, "text-box-blue1.png"},
        {"text-box-red1.png", 2, "text-box-red1.png"},       {"text-box-green2.png", 3, "text-box-green1.png"},
        {"text-box-purple3.png", 3, "text-box-green1.png"},  {"", 3, "text-box-green1.png"},
        {"text-box-white2.png", 3, "text-box-white.png"},    {"text-box-white1.png", 3, "text-box-white.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(getCode(c.stored), c.code);
        EXPECT_EQ(restoredImage(c.stored, 1), c.inSet1);
    }
    // The second argument decides the picture set and the digit in the stored name is dropped: red
    // from set 1 comes back as red from set 2.
    EXPECT_EQ(restoredImage("text-box-red1.png", 2), "text-box-red2.png");
}

TEST(SavedGame, WritesTheExactFormatAndReadsItBack) {
    SavedGame saved;
    for (auto& row : saved.grid)
        for (auto& cell : row) cell = {0, kEmptyCellImage};
    // One filled cell next to the first one shows in the text that cells are written along the row
    // and that the stored picture name is kept unchanged.
    saved.grid[0][1] = {1, "text-box-green2.png"};
    saved.shapes = {0, 6, 5};

    const std::string text = writeSavedGame(saved);
    const std::string head = "{\"grid\":[[{\"c\":0,\"f\":\"text-box-white.png\"},{\"c\":1,\"f\":\"text-box-green2.png\"},";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(text.ends_with("\"f\":\"text-box-white.png\"}]],\"shapes\":[0,6,5]}")) << text;
    EXPECT_EQ(text.find(' '), std::string::npos);
    // The parser returns an optional, which equals the saved game only if it holds a value and
    // that value matches in each cell and shape.
    EXPECT_EQ(parseSavedGame(text), saved);

    // An empty tray is written as an empty list, not left out, and is read back as one.
    saved.shapes.clear();
    const std::string noShapes = writeSavedGame(saved);
    EXPECT_TRUE(noShapes.ends_with("}]],\"shapes\":[]}")) << noShapes;
    EXPECT_EQ(parseSavedGame(noShapes), saved);
}

TEST(SavedGame, DamagedTextsReadAsNoSavedGame) {
    const std::string good = saveText(gridText(9));
    // Most damaged texts come from the same helpers as this one. If the intact text were refused
    // too, the cases below would pass without proving anything.
    ASSERT_TRUE(parseSavedGame(good));
    // 100000 opening brackets that are never closed: a reader that called itself for each level
    // without a limit could run out of stack here.
    std::string deep(100000, '[');
    struct Case {
        const char* what;
        std::string text;
    };
    // A single bad cell rejects the whole text. "c" must be the whole number 0 or 1, so 2, -1,
    // 1.5, true and a quoted 1 are refused alike. The zero-byte case passes the length 9, eight
    // characters and the zero, because a plain literal would end before it.
    const Case cases[] = {
        {"empty", ""},
        {"not JSON", "backup"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"not an object", "[1,2,3]"},
        {"no grid", "{\"shapes\":[1]}"},
        {"grid not an array", saveText("{}")},
        {"8 rows", saveText(gridText(8))},
        {"10 rows", saveText(gridText(10))},
        {"no rows", saveText("[]")},
        {"short row", saveText("[" + rowText(9) + "," + rowText(8) + "," + rowText(9) + "," + rowText(9) + "," +
                               rowText(9) + "," + rowText(9) + "," + rowText(9) + "," + rowText(9) + "," +
                               rowText(9) + "]")},
        {"all rows short", saveText(gridText(9, 3))},
        {"row not an array", saveText("[1,2,3,4,5,6,7,8,9]")},
        {"cell a number", saveText(gridWithCell(4, 4, "7"))},
        {"cell a text", saveText(gridWithCell(8, 8, "\"c\""))},
        {"cell an array", saveText(gridWithCell(0, 0, "[1]"))},
        {"cell null", saveText(gridWithCell(2, 3, "null"))},
        {"c is 2", saveText(gridWithCell(1, 1, cellText("2", "text-box-red1.png")))},
        {"c is -1", saveText(gridWithCell(1, 1, cellText("-1", "text-box-red1.png")))},
        {"c is a text", saveText(gridWithCell(1, 1, cellText("\"1\"", "text-box-red1.png")))},
        {"c is 1.5", saveText(gridWithCell(1, 1, cellText("1.5", "text-box-red1.png")))},
        {"c is huge", saveText(gridWithCell(1, 1, cellText("99999999999999999999", "text-box-red1.png")))},
        {"c is 1e300", saveText(gridWithCell(1, 1, cellText("1e300", "text-box-red1.png")))},
        {"c is true", saveText(gridWithCell(1, 1, cellText("true", "text-box-red1.png")))},
        {"deeply nested", "{\"grid\":" + deep},
        {"zero byte inside", std::string("{\"grid\":\0", 9) + gridText(9) + "}"},
    };
    for (const auto& c : cases) EXPECT_FALSE(parseSavedGame(c.text)) << c.what;
}

TEST(SavedGame, CellMembersMissingOrOfOtherTypes) {
    // The game always writes both members; when one is missing or "f" is not
    // a text, the reading defaults apply: "c" 0, "f" the empty text.
    const auto noC = parseSavedGame(saveText(gridWithCell(3, 3, "{\"f\":\"text-box-red1.png\"}")));
    ASSERT_TRUE(noC);
    EXPECT_EQ(noC->grid[3][3], (SavedCell{0, "text-box-red1.png"}));
    // The two members are treated differently: a wrong type in "f" falls back to the empty text
    // and the game is still read, whereas a wrong type in "c" rejects the text, as tested above.
    const auto numberF = parseSavedGame(saveText(gridWithCell(3, 3, "{\"c\":1,\"f\":5}")));
    ASSERT_TRUE(numberF);
    EXPECT_EQ(numberF->grid[3][3], (SavedCell{1, ""}));
}

TEST(SavedGame, ShapesAreBoundedAndSanitised) {
    struct Case {
        const char* shapes;
        std::vector<int> read;
    };
    // At most three shapes are read and the rest are dropped. Negative numbers, values that are
    // not whole numbers and numbers too large for an int become 0 but keep their place in the
    // list. There is no upper limit on the type: 2147483647 comes through unchanged, so later code
    // must cope with unknown types.
    const Case cases[] = {
        {"[]", {}},
        {"[1,2]", {1, 2}},
        {"[-1,2]", {0, 2}},
        {"[-2147483648]", {0}},
        {"[1,2,3,4,5]", {1, 2, 3}},
        {"[\"x\",2.5,null]", {0, 0, 0}},
        {"[7,2147483647]", {7, 2147483647}},
        {"[99999999999,1e40]", {0, 0}},
        {"5", {}},
        {"{\"a\":1}", {}},
    };
    for (const auto& c : cases) {
        const auto saved = parseSavedGame(saveText(gridText(9), c.shapes));
        ASSERT_TRUE(saved) << c.shapes;
        EXPECT_EQ(saved->shapes, c.read) << c.shapes;
    }
    // Missing shapes give a saved game with an empty tray, unlike a missing grid, which gives no
    // saved game at all.
    const auto none = parseSavedGame("{\"grid\":" + gridText(9) + "}");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->shapes.empty());
}

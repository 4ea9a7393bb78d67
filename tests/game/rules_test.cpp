// The plain rules: catalogue, tray slots, empty runs, the fit test, the
// game-over scan against a brute force, the target rule, the pick-up box and
// the rows-before-columns clearing.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/board.h"
#include "game/bot.h"
#include "game/drag_rules.h"
#include "game/pieces.h"

using namespace game;

namespace {

// Rows of a board, top first: 'X' occupied, anything else empty.
Grid gridOf(std::initializer_list<const char*> rows) {
    Grid g;
    int r = 0;
    for (const char* row : rows) {
        // A row text may be shorter than the board: reading stops at its end and the remaining
        // cells stay empty, so "." stands for a whole empty row. Callers must not pass more than
        // kBoardSize rows, because r is not checked.
        for (int c = 0; c < kBoardSize && row[c]; ++c) g.set(r, c, row[c] == 'X');
        ++r;
    }
    return g;
}

// Fills the whole board first and then opens the listed cells, so a test names just the holes it
// cares about.
Grid fullExcept(std::initializer_list<CellPos> empty) {
    Grid g;
    for (int r = 0; r < kBoardSize; ++r)
        for (int c = 0; c < kBoardSize; ++c) g.set(r, c, true);
    for (auto p : empty) g.set(p.row, p.col, false);
    return g;
}

// Every shape the generator can make.
std::vector<PieceShape> allShapes() {
    std::vector<PieceShape> shapes;
    for (int type = 0; type < kPieceTypes; ++type) {
        // Small types come in kSmallVariants shapes, chosen by the second argument; the other
        // types have a single shape. Type 6 is skipped because its shapes would only repeat those
        // of type 3.
        if (isSmallType(type)) {
            if (type == 6) continue;  // same shapes as 3
            for (int v = 0; v < kSmallVariants; ++v) shapes.push_back(makePieceShape(type, v));
        } else {
            shapes.push_back(makePieceShape(type));
        }
    }
    return shapes;
}

// The slow but plain answer that the game-over scan is compared with. It may try corners near the
// right and bottom edges, since canMoves refuses a box that leaves the board.
bool fitsAnywhere(const Grid& g, const PieceShape& p) {
    for (int r = 0; r < kBoardSize; ++r)
        for (int c = 0; c < kBoardSize; ++c)
            if (canMoves(g, r, c, p)) return true;
    return false;
}

}  // namespace

TEST(Pieces, CatalogueShapes) {
    struct Case {
        int type, variant, rows, cols, blocks, anchorCol, anchorRow;
    };
    // Entries follow the field order above. For example {4, 0, 1, 4, 4, 1, 0} is type 4, variant
    // 0: one row, four columns, four blocks, with the reference cell in column 1 of row 0.
    const Case cases[] = {
        {0, 0, 3, 3, 5, 1, 1}, {1, 0, 3, 1, 3, 0, 1}, {2, 0, 1, 3, 3, 1, 0}, {3, 0, 2, 1, 2, 0, 1},
        {3, 1, 1, 2, 2, 1, 0}, {3, 2, 1, 1, 1, 0, 0}, {6, 1, 1, 2, 2, 1, 0}, {4, 0, 1, 4, 4, 1, 0},
        {5, 0, 4, 1, 4, 0, 1}, {9, 0, 4, 1, 4, 0, 1},  // a damaged save's type: vertical bar of four
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << c.variant);
        const auto p = makePieceShape(c.type, c.variant);
        // The shape keeps the type number it was asked for, even for type 9, which gets the same
        // measurements as type 5.
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.rows, c.rows);
        EXPECT_EQ(p.cols, c.cols);
        EXPECT_EQ(p.blocks, c.blocks);
        EXPECT_EQ(p.anchorCol, c.anchorCol);
        EXPECT_EQ(p.anchorRow, c.anchorRow);
        // The game-over scan relies on the reference cell lying in a full row
        // and a full column of the box.
        ASSERT_TRUE(p.hasBlock(p.anchorRow, p.anchorCol));
        for (int j = 0; j < p.cols; ++j) EXPECT_TRUE(p.hasBlock(p.anchorRow, j));
        for (int i = 0; i < p.rows; ++i) EXPECT_TRUE(p.hasBlock(i, p.anchorCol));
    }
    // The cross has 5 blocks in a box of 9 cells. Its empty corners are why later tests must tell
    // the box from the blocks.
    const auto cross = makePieceShape(0);
    EXPECT_FALSE(cross.hasBlock(0, 0));
    EXPECT_FALSE(cross.hasBlock(2, 2));
}

TEST(Pieces, TraySlotsAndColours) {
    // The position is the bottom-left corner of the piece's layer, so it depends on the shape as
    // well as the slot: one, three and four rows give y 260, 185 and 147, lower for taller pieces.
    EXPECT_EQ(traySlotPosition(1, makePieceShape(2)), (Point{297.5f, 260.f}));
    EXPECT_EQ(traySlotPosition(0, makePieceShape(0)), (Point{65.5f, 185.f}));
    EXPECT_EQ(traySlotPosition(2, makePieceShape(5)), (Point{650.5f, 147.f}));

    const char* expected[] = {"text-box-purple1.png", "text-box-blue1.png", "text-box-red1.png",
                              "text-box-green1.png", "text-box-purple1.png"};
    // Four colours rotate by the count of pieces made, so piece 4 is purple again. The second
    // argument of blockImage picks the picture set, here the 1 in the file name.
    for (int n = 0; n < 5; ++n) EXPECT_EQ(blockImage(colourOfPiece(n), 1), expected[n]);
    EXPECT_EQ(blockImage(2, 2), "text-box-red2.png");
    // Colour codes run from 0 to 3; a code on either side gives an empty name.
    EXPECT_EQ(blockImage(4, 1), "");
    EXPECT_EQ(blockImage(-1, 1), "");
}

TEST(Board, EmptyRuns) {
    const Grid g = gridOf({"XX...X..X", ".", "X", ".", ".", ".", ".", ".", "."});
    struct Case {
        int row, col, alongRow, alongCol;
    };
    const Case cases[] = {
        {0, 2, 3, 9}, {0, 4, 3, 9}, {0, 6, 2, 9}, {0, 0, 0, 0}, {0, 8, 0, 0}, {1, 0, 9, 1}, {3, 0, 9, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.col);
        // findEmptyCol measures along the row and findEmptyRow along the column. The run is
        // counted to both sides of the cell: (0, 4) is the last of the free cells 2 to 4 and still
        // gives 3. An occupied cell gives 0 both ways.
        EXPECT_EQ(findEmptyCol(g, c.row, c.col), c.alongRow);
        EXPECT_EQ(findEmptyRow(g, c.row, c.col), c.alongCol);
    }
}

TEST(Board, FitTestCollectsOnlyEmptyBlockCells) {
    const auto cross = makePieceShape(0);
    // A free cross-shaped area whose box corners are taken.
    const Grid g = fullExcept({{3, 4}, {4, 3}, {4, 4}, {4, 5}, {5, 4}});
    EXPECT_TRUE(canMoves(g, 3, 3, cross));
    const auto fit = checkPossibleMoves(g, 3, 3, cross);
    ASSERT_TRUE(fit.fits);
    ASSERT_EQ(fit.count, 5);
    // Cells are listed row by row from the top, so the cross starts with its upper arm (3, 4) and
    // ends with its lower arm (5, 4).
    EXPECT_EQ(fit.cells[0], (CellPos{3, 4}));
    EXPECT_EQ(fit.cells[4], (CellPos{5, 4}));
    // One column further left the upper arm would need (3, 3), which is taken.
    EXPECT_FALSE(canMoves(g, 3, 2, cross));

    // The box must lie inside the board even where the piece has no block.
    const Grid empty;
    // The cross box covers three rows and columns, so 6 is the last corner that fits, reaching
    // index 8. Starting at 7 it would need index 9, and so would the bar of four from column 6.
    EXPECT_TRUE(canMoves(empty, 6, 6, cross));
    EXPECT_FALSE(canMoves(empty, 7, 6, cross));
    EXPECT_FALSE(checkPossibleMoves(empty, 6, 7, cross).fits);
    EXPECT_FALSE(canMoves(empty, 0, 6, makePieceShape(4)));
}

TEST(Board, GameOverEdgeCases) {
    const auto single = makePieceShape(3, 2);
    const auto bar2 = makePieceShape(3, 1);
    const auto vbar2 = makePieceShape(3, 0);
    const Grid oneHole = fullExcept({{8, 8}});
    const PieceShape* singleTray[] = {&bar2, &single};
    const PieceShape* barTray[] = {&bar2, &vbar2, &bar2};
    // One piece that fits is enough to go on, wherever it stands in the tray: the bar of two finds
    // no room in the single hole, but the single block behind it does.
    EXPECT_FALSE(isGameOver(oneHole, singleTray));
    EXPECT_TRUE(isGameOver(oneHole, barTray));
    // A tray without pieces counts as game over even on an empty board, so a caller has to refill
    // the tray before asking.
    EXPECT_TRUE(isGameOver(Grid{}, {}));
}

TEST(Board, GameOverScanAgreesWithEveryPlacement) {
    // Random boards of every density: the anchor-cell scan must say exactly
    // what trying every position says.
    std::mt19937 rng(12345);
    const auto shapes = allShapes();
    for (int n = 0; n < 3000; ++n) {
        Grid g;
        // The density is drawn once per board, from 0 (empty) to 99 (nearly full). Drawing it per
        // cell would make nearly all boards about half full and leave the extremes untested.
        const unsigned density = rng() % 100;
        for (int r = 0; r < kBoardSize; ++r)
            for (int c = 0; c < kBoardSize; ++c) g.set(r, c, rng() % 100 < density);
        const auto& p = shapes[rng() % shapes.size()];
        const PieceShape* tray[] = {&p};
        // With a single piece in the tray, game over means exactly that this piece fits nowhere,
        // so the two answers must be opposites.
        ASSERT_EQ(isGameOver(g, tray), !fitsAnywhere(g, p)) << "piece type " << p.type << " board " << n;
    }
}

TEST(DragRules, TargetRule) {
    const auto board = BoardGeometry::standard();
    // Piece box (layer bottom-left and size) for a centre at (cx, cy).
    auto boxAt = [](float cx, float cy, int cols, int rows) {
        // Board pitch is used here, not tray scale: a piece is tested at the full size it has
        // while held.
        const float w = cols * 75.f, h = rows * 75.f;
        return PieceBox{cx - w * 0.5f, cy - h * 0.5f, w, h};
    };
    // A piece lands on the cells around its centre: centred on cell (4, 4)'s
    // picture it targets that cell.
    const float c4 = board.colX[4], r4 = board.rowY[4];
    struct Case {
        const char* what;
        PieceBox box;
        std::optional<CellPos> target;
    };
    // y grows upwards while rows count downwards. For the bar of four centred at c4 - 1, the first
    // block's centre is at c4 - 113.5, 36.5 from column 2 and 38.5 from column 3, hence target
    // column 2; at c4 + 1 the distances swap. The change-over is not exactly half-way: a single 37
    // to the left already goes to column 3, though column 4 is 37 away and column 3 is 38.
    const Case cases[] = {
        {"single on a cell centre", boxAt(c4, r4, 1, 1), CellPos{4, 4}},
        {"single 37 left of it", boxAt(c4 - 37, r4, 1, 1), CellPos{4, 3}},
        {"cross centred on (4,4)", boxAt(c4, r4, 3, 3), CellPos{3, 3}},
        {"bar of four, centre just left of a cell centre", boxAt(c4 - 1, r4, 4, 1), CellPos{4, 2}},
        {"bar of four, centre just right of it", boxAt(c4 + 1, r4, 4, 1), CellPos{4, 3}},
        {"vertical two, centre just above a cell centre", boxAt(c4, r4 + 1, 1, 2), CellPos{3, 4}},
        {"vertical two, centre just below it", boxAt(c4, r4 - 1, 1, 2), CellPos{4, 4}},
        {"far above the board", boxAt(c4, 1270, 1, 1), CellPos{0, 4}},
        {"36 below the bottom row", boxAt(c4, board.rowY[8] - 36, 1, 1), CellPos{8, 4}},
        {"38 below the bottom row", boxAt(c4, board.rowY[8] - 38, 1, 1), std::nullopt},
        {"left of the board", boxAt(10, r4, 1, 1), std::nullopt},
        {"cross over the top row", boxAt(c4, board.rowY[0], 3, 3), std::nullopt},
        {"cross over the last column: found, though its box sticks out", boxAt(board.colX[8], r4, 3, 3),
         CellPos{3, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A target is the top-left cell of the piece's box and says nothing about room. The cross
        // over the last column gets (3, 7) although its box would reach column 9; refusing that is
        // left to the fit test. High above the board a single still gets row 0, whereas too far
        // below there is no target.
        EXPECT_EQ(findTarget(c.box, board), c.target);
    }
}

TEST(DragRules, PickUpBoxReachesThirtyUnitsOut) {
    const PieceBox box{100, 200, 75, 150};
    struct Case {
        int x, y;
        bool hit;
    };
    // The box spans x 100 to 175 and y 200 to 350. With 30 added on each side the limits are 70 to
    // 205 and 170 to 380, and the limits themselves still hit.
    const Case cases[] = {{70, 200, true},  {69, 200, false}, {205, 200, true}, {206, 200, false},
                          {120, 170, true}, {120, 169, false}, {120, 380, true}, {120, 381, false}};
    for (const auto& c : cases) EXPECT_EQ(touchHitsPiece(c.x, c.y, box), c.hit) << c.x << "," << c.y;
    // The held piece is centred on the finger sideways, 300 - 150 / 2 = 225, and its bottom edge
    // sits 100 above it.
    EXPECT_EQ(dragLayerPosition(300, 400, 150), (Point{225, 500}));
}

// The pick-up boxes overlap: a touch goes to the piece drawn under it, else
// to the nearest drawn piece. Tray: bar of four, bar of three, vertical bar of three.
TEST(DragRules, ATouchLiftsThePieceItIsOn) {
    const PieceShape tray[] = {makePieceShape(4), makePieceShape(2), makePieceShape(1)};
    std::vector<PieceBox> boxes;
    for (int s = 0; s < 3; ++s) {
        const auto at = traySlotPosition(s, tray[s]);
        boxes.push_back({at.x, at.y, tray[s].width(), tray[s].height()});
    }
    const PieceBox& middle = boxes[1];
    // Size of a block as drawn in the tray. The boxes above keep the full-size width and height,
    // so they reach beyond the drawn blocks, and aiming at a block needs this smaller size.
    const float block = kCellPitch * kTrayScale;
    struct Case {
        const char* what;
        float x, y;
        int piece;
    };
    // The factor 0.375 is half of the tray scale 0.75: the middle of the bar as drawn, not of its
    // box. The touch 2 units left of the middle piece is on no drawn block and goes to the nearest
    // piece; the one at (400, 900) is out of reach and gives -1.
    const Case cases[] = {
        {"the middle piece's left block", middle.x + block * 0.5f, middle.y + block * 0.5f, 1},
        {"the middle piece's right block", middle.x + block * 2.5f, middle.y + block * 0.5f, 1},
        {"the left piece's middle", boxes[0].x + boxes[0].w * 0.375f, boxes[0].y + block * 0.5f, 0},
        {"the vertical bar", boxes[2].x + block * 0.5f, boxes[2].y + block * 1.5f, 2},
        {"just left of the middle piece", middle.x - 2.f, middle.y + block * 0.5f, 1},
        {"far from every piece", 400.f, 900.f, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickPiece(int(c.x), int(c.y), boxes), c.piece) << c.what << " (" << c.x << "," << c.y << ")";
    EXPECT_EQ(pickPiece(10, 10, {}), -1);
}

TEST(LineRules, RowsBreakBeforeColumns) {
    // Row 4 and column 4 are both full: the row goes, and the column, now
    // holed at row 4, stays.
    Grid g;
    // Cell (4, 4) is set twice, so the two lines hold 17 blocks. Breaking the row removes 9 and
    // leaves the 8 counted below.
    for (int k = 0; k < kBoardSize; ++k) {
        g.set(4, k, true);
        g.set(k, 4, true);
    }
    const auto cleared = clearFullLines(g);
    EXPECT_EQ(cleared.rows, 1);
    EXPECT_EQ(cleared.columns, 0);
    EXPECT_EQ(g.occupiedCount(), 8);
    EXPECT_FALSE(g.isOccupied(4, 4));

    // A column with a gap anywhere is not full; two full rows break together.
    Grid h = gridOf({"XXXXXXXXX", "XXXXXXXXX", "X", "X", "X", "X", "X", "X", "."});
    const auto both = clearFullLines(h);
    EXPECT_EQ(both.rows, 2);
    EXPECT_EQ(both.columns, 0);
    EXPECT_EQ(h.occupiedCount(), 6);
}

TEST(Bot, FingerPointHitsEveryTarget) {
    const auto board = BoardGeometry::standard();
    for (const auto& p : allShapes()) {
        for (int row = 0; row + p.rows <= kBoardSize; ++row) {
            for (int col = 0; col + p.cols <= kBoardSize; ++col) {
                const auto finger = fingerPointFor({row, col}, p, board);
                ASSERT_TRUE(finger) << "type " << p.type << " at " << row << "," << col;
                // A round trip: the finger point for a cell is turned back into a layer position
                // and then into a target. The fraction is cut off because dragging works in whole
                // units, so the point must lead to the same cell without it.
                const auto layer = dragLayerPosition(int(finger->x), int(finger->y), p.width());
                EXPECT_EQ(findTarget({layer.x, layer.y, p.width(), p.height()}, board), (CellPos{row, col}));
            }
        }
    }
}

TEST(Bot, PickPointPicksTheIntendedPiece) {
    // Every tray of three shapes: each piece can be picked up first.
    const auto shapes = allShapes();
    for (const auto& a : shapes)
        for (const auto& b : shapes)
            for (const auto& c : shapes) {
                const PieceShape* tray[] = {&a, &b, &c};
                std::vector<PieceBox> boxes;
                for (int s = 0; s < 3; ++s) {
                    const auto at = traySlotPosition(s, *tray[s]);
                    boxes.push_back({at.x, at.y, tray[s]->width(), tray[s]->height()});
                }
                for (int k = 0; k < 3; ++k) {
                    // The pick-up boxes of neighbours can overlap, so a point inside box k is not
                    // enough: pickPiece, given the same boxes and whole units, must answer k.
                    const auto pick = pickPointFor(k, boxes);
                    ASSERT_TRUE(pick) << a.type << b.type << c.type << " slot " << k;
                    EXPECT_EQ(pickPiece(int(pick->x), int(pick->y), boxes), k);
                }
            }
}

TEST(Bot, ChoosesALineWhenOneIsThere) {
    // The bar of three has one place, (2, 0), where it completes row 2. The single could complete
    // a line too, for instance row 7 through (7, 6), so the test also settles which of the two
    // moves is preferred.
    const Grid g = fullExcept({{2, 0}, {2, 1}, {2, 2}, {6, 6}, {6, 7}, {7, 6}});
    const auto bar3 = makePieceShape(2);
    const auto single = makePieceShape(3, 2);
    const PieceShape* tray[] = {&single, &bar3};
    const auto move = chooseMove(g, tray);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->trayIndex, 1);
    EXPECT_EQ(move->target, (CellPos{2, 0}));
    // A single hole has no room for a bar of three, so there is no move to return.
    const PieceShape* none[] = {&bar3};
    EXPECT_FALSE(chooseMove(fullExcept({{0, 0}}), none));
}

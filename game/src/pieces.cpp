// The piece catalogue, colour rotation and tray slots.
#include "game/pieces.h"

#include <cassert>
#include <cstdio>

namespace game {

namespace {

// Rows of a catalogue shape, top first; 'X' marks a block.
PieceShape fromRows(int type, std::initializer_list<const char*> rows, int anchorCol,
                    int anchorRow) {
    PieceShape p;
    p.type = type;
    p.rows = static_cast<int>(rows.size());
    p.cols = 0;
    p.blocks = 0;
    int r = 0;
    for (const char* row : rows) {
        int c = 0;
        for (; row[c] != '\0'; ++c) {
            const bool block = row[c] == 'X';
            p.cells[r][c] = block ? 1 : 0;
            p.blocks += block ? 1 : 0;
        }
        // The column count comes from the first row alone, so all rows of a shape must have the
        // same length, with dots for the gaps.
        if (r == 0) p.cols = c;
        ++r;
    }
    p.anchorCol = anchorCol;
    p.anchorRow = anchorRow;
    return p;
}

// The order is the colour index that getCode returns for a stored picture, so the two must change
// together. The number filled in is the block set: colour 1 with set 2 gives text-box-blue2.png.
constexpr const char* kColourPatterns[kColours] = {
    "text-box-purple%d.png",
    "text-box-blue%d.png",
    "text-box-red%d.png",
    "text-box-green%d.png",
};

constexpr float kSlotCentres[3] = {148.f, 380.f, 658.f};

}  // namespace

bool isSmallType(int type) { return type == 3 || type == 6; }

// The variant matters only for types 3 and 6, which share the same three shapes. The last two
// arguments of fromRows are the anchor's column and row; a bar of four has no middle block, so its
// second one is used.
PieceShape makePieceShape(int type, int smallVariant) {
    switch (type) {
    case 0: return fromRows(type, {".X.", "XXX", ".X."}, 1, 1);
    case 1: return fromRows(type, {"X", "X", "X"}, 0, 1);
    case 2: return fromRows(type, {"XXX"}, 1, 0);
    case 3:
    case 6:
        switch (smallVariant) {
        case 0: return fromRows(type, {"X", "X"}, 0, 1);
        case 1: return fromRows(type, {"XX"}, 1, 0);
        default: return fromRows(type, {"X"}, 0, 0);
        }
    case 4: return fromRows(type, {"XXXX"}, 1, 0);
    default:  // 5, and any larger number a damaged save names
        return fromRows(type, {"X", "X", "X", "X"}, 0, 1);
    }
}

int colourOfPiece(int pieceCounter) { return pieceCounter % kColours; }

std::string blockImage(int colourIndex, int blockSet) {
    if (colourIndex < 0 || colourIndex >= kColours) return {};
    char name[48];
    std::snprintf(name, sizeof name, kColourPatterns[colourIndex], blockSet);
    return name;
}

Point traySlotPosition(int slot, const PieceShape& piece) {
    assert(slot >= 0 && slot < 3);
    // Where assertions are compiled out, a slot outside the range is moved to the nearest valid
    // one, which keeps the array index in bounds.
    slot = slot < 0 ? 0 : (slot > 2 ? 2 : slot);
    const float w = piece.width();
    const int h = piece.rows * kCellPitch;
    // The half height is a whole-number division: with a pitch of 75, one row gives 297 - 37 = 260
    // and three rows give 297 - 112 = 185.
    return {kSlotCentres[slot] - w * 0.5f + 30.f, static_cast<float>(297 - h / 2)};
}

}  // namespace game

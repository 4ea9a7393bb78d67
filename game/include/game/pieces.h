// The piece catalogue as plain values: the seven piece types and the three
// small variants, their boxes, block counts and reference cells, the colour
// rotation and the tray slots. No engine include: the rules, the bot and the
// saved-game parser use it without a running screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace game {

inline constexpr int kPieceTypes = 7;     // types 0..6 come out of the generator
inline constexpr int kSmallVariants = 3;  // vertical two, horizontal two, single
inline constexpr int kMaxPieceSide = 4;   // the bars of four are the longest pieces
inline constexpr int kCellPitch = 75;     // board and piece cells, design units
inline constexpr int kColours = 4;
inline constexpr int kMaxTrayPieces = 3;

// Pictures of an empty board cell, plain and lit as a landing place.
inline constexpr const char* kEmptyCellImage = "text-box-white.png";
inline constexpr const char* kLitCellImage = "text-box-white1.png";

// One piece: its bounding box, row 0 at the top, and which cells are blocks.
struct PieceShape {
    int type = 0;  // the type asked for (3 and 6 stay 3 and 6 whatever the variant)
    int rows = 1, cols = 1;
    int anchorCol = 0, anchorRow = 0;  // a block in a full row and a full column of the box
    int blocks = 1;
    std::array<std::array<uint8_t, kMaxPieceSide>, kMaxPieceSide> cells{};

    bool hasBlock(int row, int col) const { return cells[row][col] != 0; }
    float width() const { return static_cast<float>(cols * kCellPitch); }
    float height() const { return static_cast<float>(rows * kCellPitch); }
};

bool isSmallType(int type);

// The catalogue shape of `type` (0 or more); `smallVariant` (0..2) picks the
// small piece for types 3 and 6 and is ignored otherwise. Types above 6 (only
// a damaged saved game asks for one) give a vertical bar of four.
PieceShape makePieceShape(int type, int smallVariant = 0);

// Colour rotation: the n-th piece made on a screen has colour n mod 4.
int colourOfPiece(int pieceCounter);
// The block picture of a colour index (0 purple, 1 blue, 2 red, 3 green) in a
// block set; empty for an index outside 0..3.
std::string blockImage(int colourIndex, int blockSet);

struct Point {
    float x = 0.f, y = 0.f;
    friend bool operator==(Point, Point) = default;
};

// Engine position (bottom-left corner) of a piece's layer in tray slot 0..2.
Point traySlotPosition(int slot, const PieceShape& piece);

}  // namespace game

// The geometry of a drag as plain values: which tray piece a touch picks up,
// where the lifted piece sits under the finger, and which board cell its box's
// top-left cell would cover (the target rule). Engine coordinates throughout
// (origin bottom-left, y up). No engine include: the screen and the bot share
// these rules, and the bot inverts them to find a finger point.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "game/board.h"
#include "game/pieces.h"

namespace game {

// Where the board's cell pictures are: their engine positions (the picture
// centres) per column and per row, and their content width.
struct BoardGeometry {
    std::array<float, kBoardSize> colX{};
    std::array<float, kBoardSize> rowY{};
    float cellWidth = kCellPitch;

    // The layout of the game screen: the top-left cell's picture at (62, 205)
    // from the top-left of an 800 × 1280 area, 75 units apart.
    static BoardGeometry standard(float cellWidth = kCellPitch, float cellHeight = kCellPitch);
};

// A piece layer: engine position of its bottom-left corner and its unscaled
// content size.
struct PieceBox {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
};

// Units a touch may miss a tray piece by on every side.
inline constexpr int kPickMargin = 30;
// The lifted piece sits this far above the finger, so the finger does not hide it.
inline constexpr int kLiftAbove = 100;

// Whether a touch at the truncated location (tx, ty) picks up the piece.
bool touchHitsPiece(int tx, int ty, const PieceBox& box);

// The scale the tray draws its pieces at (about the layer's bottom-left corner).
inline constexpr float kTrayScale = 0.75f;

// Which tray piece a touch picks up, or -1. The pick-up boxes are large
// enough to overlap their neighbours, so when several hold the touch the
// piece whose drawn area holds it wins, else the one whose drawn centre is
// nearest; equal distances go to the earlier slot.
int pickPiece(int tx, int ty, std::span<const PieceBox> tray);

// Where a lifted piece's layer goes for a finger at the truncated (tx, ty).
Point dragLayerPosition(int tx, int ty, float w);

// The board cell under the top-left cell of the piece's box, or none.
std::optional<CellPos> findTarget(const PieceBox& box, const BoardGeometry& board);

}  // namespace game

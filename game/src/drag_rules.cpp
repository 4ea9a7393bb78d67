// Picking, lifting and the target rule of a drag.
#include "game/drag_rules.h"

namespace game {

namespace {
constexpr float kDesignHeight = 1280.f;
constexpr float kBoardLeft = 62.f;
constexpr float kBoardTop = 205.f;
// The cell test below treats a picture's centre as its left edge; shifting the
// piece's centre by half a cell first turns it into a window centred on the cell.
constexpr float kCentreShift = 37.f;
}  // namespace

BoardGeometry BoardGeometry::standard(float cellWidth, float cellHeight) {
    BoardGeometry g;
    g.cellWidth = cellWidth;
    for (int k = 0; k < kBoardSize; ++k) {
        g.colX[k] = kBoardLeft + kCellPitch * k + cellWidth * 0.5f;
        g.rowY[k] = kDesignHeight - (kBoardTop + kCellPitch * k + cellHeight * 0.5f);
    }
    return g;
}

bool touchHitsPiece(int tx, int ty, const PieceBox& box) {
    const auto x = static_cast<float>(tx);
    const auto y = static_cast<float>(ty);
    const auto m = static_cast<float>(kPickMargin);
    // The box is the unscaled content size: the margin reaches past the piece
    // drawn at 0.75 in the tray by more than 30 units.
    return box.x - m <= x && box.x + box.w >= x - m && box.y - m <= y && box.y + box.h >= y - m;
}

int pickPiece(int tx, int ty, std::span<const PieceBox> tray) {
    const auto x = static_cast<float>(tx);
    const auto y = static_cast<float>(ty);
    int best = -1;
    bool bestDrawn = false;
    float bestDistance = 0.f;
    for (size_t k = 0; k < tray.size(); ++k) {
        const PieceBox& box = tray[k];
        if (!touchHitsPiece(tx, ty, box)) continue;
        const float w = box.w * kTrayScale, h = box.h * kTrayScale;
        const bool drawn = box.x <= x && x <= box.x + w && box.y <= y && y <= box.y + h;
        const float dx = box.x + w * 0.5f - x, dy = box.y + h * 0.5f - y;
        const float distance = dx * dx + dy * dy;
        const bool better = best < 0 || (drawn && !bestDrawn) || (drawn == bestDrawn && distance < bestDistance);
        if (!better) continue;
        best = static_cast<int>(k);
        bestDrawn = drawn;
        bestDistance = distance;
    }
    return best;
}

Point dragLayerPosition(int tx, int ty, float w) {
    return {static_cast<float>(tx) - w * 0.5f, static_cast<float>(ty + kLiftAbove)};
}

std::optional<CellPos> findTarget(const PieceBox& box, const BoardGeometry& board) {
    const float x = box.x + box.w * 0.5f + kCentreShift;
    const float y = box.y + box.h * 0.5f + kCentreShift;

    // The first cell, scanning from the top row, whose picture starts left of
    // the point and ends right of it, and whose centre is not above it. There
    // is no upper bound: above the board the top row matches.
    int i = -1, j = -1;
    for (int r = 0; r < kBoardSize && i < 0; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            const float sx = board.colX[c];
            if (sx <= x && sx + board.cellWidth >= x && board.rowY[r] <= y) {
                i = r;
                j = c;
                break;
            }
        }
    }
    if (i < 0) return std::nullopt;

    const int colsW = static_cast<int>(box.w / kCellPitch);
    const int rowsH = static_cast<int>(box.h / kCellPitch);
    // An even size has no middle cell: the half of the cell the point is in
    // decides between the two middle candidates.
    if (colsW % 2 == 0 && x >= board.colX[j] + kCentreShift) ++j;
    int row = i - rowsH / 2;
    if (rowsH % 2 == 0 && y <= board.rowY[i] + kCentreShift) ++row;
    const int col = j - colsW / 2;
    if (row < 0 || col < 0) return std::nullopt;
    return CellPos{row, col};
}

}  // namespace game

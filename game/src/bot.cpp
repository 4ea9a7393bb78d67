// The bot's move choice and the finger points of a drag.
#include "game/bot.h"

#include <cmath>

namespace game {

namespace {

// Empty cells with no empty neighbour: only a single block can ever fill them.
int singleHoles(const Grid& grid) {
    int holes = 0;
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            if (grid.isOccupied(r, c)) continue;
            const bool open = (r > 0 && !grid.isOccupied(r - 1, c)) ||
                              (r < kBoardSize - 1 && !grid.isOccupied(r + 1, c)) ||
                              (c > 0 && !grid.isOccupied(r, c - 1)) ||
                              (c < kBoardSize - 1 && !grid.isOccupied(r, c + 1));
            if (!open) ++holes;
        }
    }
    return holes;
}

}  // namespace

Cleared clearFullLines(Grid& grid) {
    Cleared cleared;
    for (int r = 0; r < kBoardSize; ++r) {
        if (occupiedRunInRow(grid, r) != kBoardSize) continue;
        for (int c = 0; c < kBoardSize; ++c) grid.set(r, c, false);
        ++cleared.rows;
    }
    for (int c = 0; c < kBoardSize; ++c) {
        if (occupiedRunInColumn(grid, c) != kBoardSize) continue;
        for (int r = 0; r < kBoardSize; ++r) grid.set(r, c, false);
        ++cleared.columns;
    }
    return cleared;
}

std::optional<BotMove> chooseMove(const Grid& grid, std::span<const PieceShape* const> tray) {
    std::optional<BotMove> best;
    int bestPoints = -1, bestHoles = 0;
    for (int k = 0; k < static_cast<int>(tray.size()); ++k) {
        const PieceShape& piece = *tray[k];
        for (int row = 0; row + piece.rows <= kBoardSize; ++row) {
            for (int col = 0; col + piece.cols <= kBoardSize; ++col) {
                const Fit fit = checkPossibleMoves(grid, row, col, piece);
                if (!fit.fits) continue;
                Grid after = grid;
                for (int n = 0; n < fit.count; ++n) after.set(fit.cells[n].row, fit.cells[n].col, true);
                const Cleared lines = clearFullLines(after);
                const int points = piece.blocks + 10 * (lines.rows + lines.columns);
                const int holes = singleHoles(after);
                if (points > bestPoints || (points == bestPoints && holes < bestHoles)) {
                    best = BotMove{k, {row, col}};
                    bestPoints = points;
                    bestHoles = holes;
                }
            }
        }
    }
    return best;
}

std::optional<Point> fingerPointFor(CellPos target, const PieceShape& piece,
                                    const BoardGeometry& board) {
    // Aim the piece's shifted centre at the matched cell of the target rule:
    // 20 units into it horizontally (short of the even-width shift at 37) and
    // 50 above its centre (past the even-height shift, below the next row).
    const int j = target.col + piece.cols / 2;
    const int i = target.row + piece.rows / 2;
    if (!Grid::contains(i, j)) return std::nullopt;
    const float x = board.colX[j] + 20.f;
    const float y = board.rowY[i] + 50.f;
    // The layer sits at (tx - w/2, ty + 100) and the rule adds w/2 + 37 and h/2 + 37.
    const Point finger{std::floor(x - 37.f), std::floor(y - 37.f - piece.height() * 0.5f -
                                                        static_cast<float>(kLiftAbove))};
    const Point layer = dragLayerPosition(static_cast<int>(finger.x), static_cast<int>(finger.y),
                                          piece.width());
    const auto hit = findTarget({layer.x, layer.y, piece.width(), piece.height()}, board);
    if (!hit || *hit != target) return std::nullopt;
    return finger;
}

std::optional<Point> pickPointFor(int index, std::span<const PieceBox> tray) {
    if (index < 0 || index >= static_cast<int>(tray.size())) return std::nullopt;
    const PieceBox& own = tray[index];
    // Try the middle of the piece as the tray draws it (at 0.75) first, then
    // spread out over its box.
    constexpr float kSpots[] = {0.375f, 0.2f, 0.55f, 0.05f, 0.7f};
    for (float fy : kSpots) {
        for (float fx : kSpots) {
            const int tx = static_cast<int>(own.x + own.w * fx);
            const int ty = static_cast<int>(own.y + own.h * fy);
            if (pickPiece(tx, ty, tray) == index) return Point{static_cast<float>(tx), static_cast<float>(ty)};
        }
    }
    return std::nullopt;
}

}  // namespace game

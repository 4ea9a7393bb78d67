// The bot's move choice and the finger points of a drag.
#include "game/bot.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace game {

namespace {

// The bot tries every placement of every tray piece, so it works on the
// board as nine 9-bit row masks (bit c: column c occupied).
using Rows = std::array<uint16_t, kBoardSize>;
constexpr uint16_t kFullRow = (1u << kBoardSize) - 1;

Rows rowsOf(const Grid& grid) {
    Rows rows{};
    for (int r = 0; r < kBoardSize; ++r)
        for (int c = 0; c < kBoardSize; ++c)
            if (grid.isOccupied(r, c)) rows[r] = static_cast<uint16_t>(rows[r] | (1u << c));
    return rows;
}

// Set bits of a row mask, by table: without a popcount instruction in the
// target, std::popcount is a library call, and this runs per placement.
constexpr auto kBitsIn = [] {
    std::array<uint8_t, 1u << kBoardSize> bits{};
    for (unsigned m = 0; m < bits.size(); ++m) bits[m] = static_cast<uint8_t>(std::popcount(m));
    return bits;
}();

// Empty cells with no empty neighbour: only a single block can ever fill them.
int singleHoles(const Rows& rows) {
    int holes = 0;
    for (int r = 0; r < kBoardSize; ++r) {
        const unsigned empty = ~unsigned(rows[r]) & kFullRow;
        const unsigned up = r > 0 ? ~unsigned(rows[r - 1]) & kFullRow : 0u;
        const unsigned down = r + 1 < kBoardSize ? ~unsigned(rows[r + 1]) & kFullRow : 0u;
        const unsigned open = (empty << 1) | (empty >> 1) | up | down;
        holes += kBitsIn[empty & ~open & kFullRow];
    }
    return holes;
}

// Full rows break first, then the columns full after that.
int clearLines(Rows& rows) {
    int lines = 0;
    for (auto& row : rows)
        if (row == kFullRow) {
            row = 0;
            ++lines;
        }
    unsigned columns = kFullRow;
    for (const auto row : rows) columns &= row;
    if (columns != 0) {
        lines += kBitsIn[columns];
        for (auto& row : rows) row = static_cast<uint16_t>(row & ~columns);
    }
    return lines;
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
    const Rows board = rowsOf(grid);
    for (int k = 0; k < static_cast<int>(tray.size()); ++k) {
        const PieceShape& piece = *tray[k];
        std::array<uint16_t, kMaxPieceSide> shape{};
        for (int i = 0; i < piece.rows; ++i)
            for (int j = 0; j < piece.cols; ++j)
                if (piece.hasBlock(i, j)) shape[i] = static_cast<uint16_t>(shape[i] | (1u << j));
        for (int row = 0; row + piece.rows <= kBoardSize; ++row) {
            for (int col = 0; col + piece.cols <= kBoardSize; ++col) {
                Rows after = board;
                bool fits = true;
                for (int i = 0; i < piece.rows && fits; ++i) {
                    const auto blocks = static_cast<uint16_t>(shape[i] << col);
                    fits = (after[row + i] & blocks) == 0;
                    after[row + i] = static_cast<uint16_t>(after[row + i] | blocks);
                }
                if (!fits) continue;
                const int points = piece.blocks + 10 * clearLines(after);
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

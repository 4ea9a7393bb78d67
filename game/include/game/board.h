// The board as plain values: which of the 9 × 9 cells are occupied, and the
// rules that need nothing else: the empty runs, the fit test, the occupied
// runs that make a full line, and the game-over scan. No engine include, so
// the rules are tested, benchmarked and used by the bot on their own.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "game/pieces.h"

namespace game {

inline constexpr int kBoardSize = 9;

struct CellPos {
    int row = 0, col = 0;
    friend bool operator==(CellPos, CellPos) = default;
};

class Grid {
public:
    static bool contains(int row, int col) {
        return row >= 0 && row < kBoardSize && col >= 0 && col < kBoardSize;
    }
    bool isOccupied(int row, int col) const { return m_cells[index(row, col)] != 0; }
    void set(int row, int col, bool occupied) { m_cells[index(row, col)] = occupied ? 1 : 0; }
    void clear() { m_cells.fill(0); }
    int occupiedCount() const;
    friend bool operator==(const Grid&, const Grid&) = default;

private:
    static int index(int row, int col) { return row * kBoardSize + col; }
    std::array<uint8_t, kBoardSize * kBoardSize> m_cells{};
};

// Length of the run of empty cells through (row, col) along the row
// (findEmptyCol) or the column (findEmptyRow); 0 when the cell is occupied.
int findEmptyCol(const Grid& grid, int row, int col);
int findEmptyRow(const Grid& grid, int row, int col);

// The piece's box fits with its top-left cell on (row, col), inside the board
// and without a block over an occupied cell.
bool canMoves(const Grid& grid, int row, int col, const PieceShape& piece);

// The fit test of a drag: whether the piece fits, and the empty cells its
// blocks would fill, in box order (rows from the top, each from the left).
// On a miss `cells` holds what was collected before the failure.
struct Fit {
    bool fits = false;
    int count = 0;
    std::array<CellPos, kMaxPieceSide * kMaxPieceSide> cells{};
};
Fit checkPossibleMoves(const Grid& grid, int row, int col, const PieceShape& piece);

// Occupied cells from the left end of a row / the top of a column up to the
// first empty one. A line is full when its run is 9.
int occupiedRunInRow(const Grid& grid, int row);
int occupiedRunInColumn(const Grid& grid, int col);

// True when none of the pieces fits anywhere (and when there are none).
// Tries each piece's reference cell on every empty cell whose empty runs are
// long enough: exact for the catalogue, as every reference cell lies in a
// full row and a full column of its piece.
bool isGameOver(const Grid& grid, std::span<const PieceShape* const> tray);

}  // namespace game

// Board rules on the occupied-cell grid.
#include "game/board.h"

namespace game {

// Works out the board rules on a grid of occupied and empty cells, without reference to pictures
// or the screen. Empty runs tell how much room a cell has, occupied runs tell whether a line is
// full, and the placement tests lay a piece's box on the grid with its top-left corner at a given
// cell. The end-of-game test joins both: runs discard most hopeless places cheaply, and the full
// placement test settles the rest. Nothing here changes the grid, so calls can come in any order.
int Grid::occupiedCount() const {
    int n = 0;
    for (uint8_t c : m_cells) n += c;
    return n;
}

int findEmptyCol(const Grid& grid, int row, int col) {
    int n = 0;
    for (int c = col; c < kBoardSize && !grid.isOccupied(row, c); ++c) ++n;
    // Counting back only from an empty start keeps "occupied gives 0".
    if (n == 0) return 0;
    // With columns 2 to 5 empty and col 4, the forward count gives 2 and this one adds columns 3
    // and 2, so the run is 4.
    for (int c = col - 1; c >= 0 && !grid.isOccupied(row, c); --c) ++n;
    return n;
}

int findEmptyRow(const Grid& grid, int row, int col) {
    int n = 0;
    for (int r = row; r < kBoardSize && !grid.isOccupied(r, col); ++r) ++n;
    if (n == 0) return 0;
    for (int r = row - 1; r >= 0 && !grid.isOccupied(r, col); --r) ++n;
    return n;
}

// The whole box must lie on the board, but only its block cells need empty ground; an occupied
// cell under a gap in the shape is no obstacle.
bool canMoves(const Grid& grid, int row, int col, const PieceShape& piece) {
    for (int i = 0; i < piece.rows; ++i) {
        for (int j = 0; j < piece.cols; ++j) {
            if (!Grid::contains(row + i, col + j)) return false;
            if (piece.hasBlock(i, j) && grid.isOccupied(row + i, col + j)) return false;
        }
    }
    return true;
}

// Same test as canMoves, but it also collects the cells the blocks would cover. On failure the
// cells found so far stay in the result, so check fits before using them.
Fit checkPossibleMoves(const Grid& grid, int row, int col, const PieceShape& piece) {
    Fit fit;
    for (int i = 0; i < piece.rows; ++i) {
        for (int j = 0; j < piece.cols; ++j) {
            if (!Grid::contains(row + i, col + j)) return fit;
            const bool occupied = grid.isOccupied(row + i, col + j);
            if (!piece.hasBlock(i, j)) continue;
            if (occupied) return fit;
            fit.cells[fit.count++] = {row + i, col + j};
        }
    }
    fit.fits = true;
    return fit;
}

// Counts from column 0 and stops at the first empty cell, so the result equals kBoardSize only for
// a full row.
int occupiedRunInRow(const Grid& grid, int row) {
    int n = 0;
    while (n < kBoardSize && grid.isOccupied(row, n)) ++n;
    return n;
}

int occupiedRunInColumn(const Grid& grid, int col) {
    int n = 0;
    while (n < kBoardSize && grid.isOccupied(n, col)) ++n;
    return n;
}

bool isGameOver(const Grid& grid, std::span<const PieceShape* const> tray) {
    if (tray.empty()) return true;
    // The empty runs through every cell, found once for all pieces: each is
    // what findEmptyCol / findEmptyRow give for that cell.
    std::array<std::array<uint8_t, kBoardSize>, kBoardSize> alongRow{}, alongCol{};
    for (int a = 0; a < kBoardSize; ++a) {
        for (int start = 0; start < kBoardSize;) {
            int end = start;
            while (end < kBoardSize && !grid.isOccupied(a, end)) ++end;
            for (int k = start; k < end; ++k) alongRow[a][k] = static_cast<uint8_t>(end - start);
            // The cell at end is occupied or off the board, so the next run can start no earlier
            // than one past it.
            start = end + 1;
        }
        for (int start = 0; start < kBoardSize;) {
            int end = start;
            while (end < kBoardSize && !grid.isOccupied(end, a)) ++end;
            for (int k = start; k < end; ++k) alongCol[k][a] = static_cast<uint8_t>(end - start);
            start = end + 1;
        }
    }
    for (const PieceShape* piece : tray) {
        for (int j = 0; j < kBoardSize; ++j) {
            for (int k = 0; k < kBoardSize; ++k) {
                // Occupied cells have runs of 0 and never pass.
                if (alongRow[j][k] < piece->cols || alongCol[j][k] < piece->rows) continue;
                // The anchor block shares its row and column with unbroken lines of blocks, which
                // is why the run test is a sound filter. Stepping back by the anchor gives the box
                // corner: anchorCol 1 at column 4 puts it at column 3.
                const int row = j - piece->anchorRow;
                const int col = k - piece->anchorCol;
                if (row >= 0 && col >= 0 && canMoves(grid, row, col, *piece)) return false;
            }
        }
    }
    return true;
}

}  // namespace game

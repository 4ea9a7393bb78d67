// The autoplay bot's thinking, as plain values: which tray piece to put
// where, and the finger points that make the real touch handlers do it. It
// decides with the same rules as the screen (fit test, rows-before-columns
// breaking, target rule, pick-up box) but never changes a board itself.
#pragma once

#include <optional>
#include <span>

#include "game/board.h"
#include "game/drag_rules.h"
#include "game/pieces.h"

namespace game {

// The lines a placement breaks: full rows first, then the columns that are
// still full once those rows are empty. Clears them in `grid`.
struct Cleared {
    int rows = 0, columns = 0;
};
Cleared clearFullLines(Grid& grid);

struct BotMove {
    int trayIndex = 0;
    CellPos target;  // board cell under the top-left of the piece's box
};

// A greedy choice: the placement worth most points now, then the one that
// leaves the fewest single-cell holes, then the first in tray and board
// order. None when nothing fits. Deterministic.
std::optional<BotMove> chooseMove(const Grid& grid, std::span<const PieceShape* const> tray);

// A finger point (engine coordinates, whole numbers) at which a dragged piece
// targets `target`, or none when the target rule cannot be made to pick it.
std::optional<Point> fingerPointFor(CellPos target, const PieceShape& piece,
                                    const BoardGeometry& board);

// A touch point that picks up tray entry `index` (the hit test takes the
// first piece in tray order whose box holds the touch), or none.
std::optional<Point> pickPointFor(int index, std::span<const PieceBox> tray);

}  // namespace game

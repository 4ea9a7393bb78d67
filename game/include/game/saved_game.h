// The saved game as plain values, and reading it back from its JSON text.
// Reading is where hostile data arrives (a damaged store, an edited file), so
// it accepts only the shape the game writes and reports anything else as "no
// saved game"; it never reads past what it checked. Only RapidJSON is used
// here, so the fuzzer builds this file alone.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board.h"

namespace game {

struct SavedCell {
    int state = 0;       // 0 empty, 1 occupied
    std::string image;   // the picture name as stored ("f")
    friend bool operator==(const SavedCell&, const SavedCell&) = default;
};

struct SavedGame {
    std::array<std::array<SavedCell, kBoardSize>, kBoardSize> grid;
    std::vector<int> shapes;  // tray piece types, in tray order
    friend bool operator==(const SavedGame&, const SavedGame&) = default;
};

// Colour index of a stored block picture: purple 0, blue 1, red 2, anything
// else 3 (green and unknown names alike).
int getCode(std::string_view image);

// The picture a restored cell shows in the current block set: the empty cell
// for the three white names, else the block of the stored name's colour.
std::string restoredImage(std::string_view stored, int blockSet);

// Reads a saved game. None for an empty or unparsable text, and for any
// "grid" that is not 9 rows of 9 objects each with a "c" of 0 or 1 (a missing
// "c" reads 0, a missing "f" the empty text). "shapes": at most the first
// three entries; a negative or non-integer entry reads 0; a missing or
// non-array "shapes" reads as no entries.
std::optional<SavedGame> parseSavedGame(std::string_view text);

// The compact JSON text of a saved game: {"grid":[[{"c":..,"f":".."},..],..],"shapes":[..]}.
std::string writeSavedGame(const SavedGame& game);

}  // namespace game

// libFuzzer target for reading a saved game, the one place where a damaged or
// hostile store reaches the game. Beyond "no crash, no bad read", it checks
// what the game screen relies on: an accepted save has 0/1 states, at most
// three non-negative shapes, restores only pictures the game ships, and
// survives a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/saved_game.h"

namespace {

bool isShippedPicture(const std::string& name) {
    if (name == game::kEmptyCellImage) return true;
    for (int colour = 0; colour < game::kColours; ++colour)
        for (int set = 1; set <= 2; ++set)
            if (name == game::blockImage(colour, set)) return true;
    return false;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto saved = game::parseSavedGame(text);
    if (!saved) return 0;

    check(saved->shapes.size() <= static_cast<size_t>(game::kMaxTrayPieces));
    for (int type : saved->shapes) check(type >= 0);
    for (const auto& row : saved->grid) {
        for (const auto& cell : row) {
            check(cell.state == 0 || cell.state == 1);
            check(isShippedPicture(game::restoredImage(cell.image, 1)));
            check(isShippedPicture(game::restoredImage(cell.image, 2)));
        }
    }
    const auto again = game::parseSavedGame(game::writeSavedGame(*saved));
    check(again.has_value() && *again == *saved);
    return 0;
}

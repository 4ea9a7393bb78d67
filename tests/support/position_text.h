// The board, tray and score of a game screen as one line of text, for
// comparing two runs of the program.
#pragma once

#include <string>

#include "data/game_data.h"
#include "game/hello_world.h"

inline std::string positionText(HelloWorld& screen) {
    std::string text;
    const game::Grid grid = screen.gridState();
    for (int i = 0; i < game::kBoardSize; ++i)
        for (int j = 0; j < game::kBoardSize; ++j) text += grid.isOccupied(i, j) ? 'X' : '.';
    for (const auto& piece : screen.trayPieces) text += " " + std::to_string(piece->nType);
    return text + " score " + std::to_string(screen.record->sessionscore);
}

// --open: pushes one of the leaderboard screen's modes over the game screen
// as soon as the loading screen has handed over to it.
#pragma once

#include <string>

namespace engine { class Director; }

namespace desktop {

// Does nothing for an empty name.
void openWhenGameIsUp(engine::Director& director, const std::string& screen);

}  // namespace desktop

// Start-up wiring of the screens the game screen opens: fills
// game::GameRoutes with the overlay and every side screen this build has.
#pragma once

namespace screens {

void registerRoutes();

}  // namespace screens

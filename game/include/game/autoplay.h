// The autoplay bot on a running director: it finds the game screen, lets the
// plain bot (bot.h) choose a move, and plays it as touches queued through
// the director — down on the tray piece, a move to the computed point, up —
// so the real touch handlers do all the work. At a game over it waits for
// the overlay and taps its play button. A demo, a soak test and a benchmark.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "engine/input.h"

namespace engine {
class Director;
}
class HelloWorld;

namespace game {

struct AutoplayStats {
    int games = 0;
    long moves = 0;
    double seconds = 0.0;
    std::vector<int> scores;
    bool ok = false;  // false: the game stopped responding as the bot expected
};

// How the bot steps frames and how fast it plays. The default plays as fast
// as the rules run (a move a frame); in a window a person watches it.
struct AutoplayPace {
    std::function<void()> step;  // one frame; none: a headless step
    int framesBetweenMoves = 0;  // waits before each move
    int dragSteps = 0;           // frames of finger movement; 0: down, move and up in one frame

    // The pace for a window: about three moves a second, each a visible drag.
    static AutoplayPace watchable(std::function<void()> step);
};

class Autoplay {
public:
    explicit Autoplay(engine::Director& director, AutoplayPace pace = {})
        : m_director(director), m_pace(std::move(pace)) {}

    // The game screen of the running scene, or null.
    HelloWorld* findGame() const;
    // Plays `games` games from whatever the director shows now (it waits for
    // the loading screen to hand over). Writes a line per game to `out`
    // (may be null).
    AutoplayStats play(int games, std::FILE* out);

    // Queues the touches of the bot's next move and steps one frame; false
    // when no piece fits (the game is over) or the move could not be made.
    bool playMove(HelloWorld& screen);

private:
    bool tapPlayButton(HelloWorld& screen);
    void touch(engine::TouchPhase phase, float x, float y);
    void frame();
    // Steps frames until the condition holds, at most `maxFrames`; false
    // when it does not, or when the program ends.
    template <class Condition>
    bool waitFor(const Condition& condition, int maxFrames);

    engine::Director& m_director;
    AutoplayPace m_pace;
};

// The launcher's entry: plays `games` games and prints each score and move
// count, then the rate. Returns whether every game finished.
bool runAutoplay(engine::Director& director, int games, std::FILE* out, AutoplayPace pace = {});

}  // namespace game

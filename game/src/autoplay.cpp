// Driving the game screen with the bot through queued touches.
#include "game/autoplay.h"

#include <array>
#include <chrono>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "game/bot.h"
#include "game/hello_world.h"

namespace game {

namespace {

// Frames the bot allows for a hand-over (loading screen, new game) and for
// the game-over overlay, which opens 1.0 s after the last release.
constexpr int kHandOverFrames = 600;
constexpr int kPopupFrames = 240;
constexpr int kSlideFrames = 30;
// A game the bot plays longer than this is taken as stuck.
constexpr int kMaxMovesPerGame = 100000;
constexpr const char* kPlayButton = "play2.png";

engine::MenuItemImage* findButton(engine::Node* node, const std::string& file) {
    if (auto* item = dynamic_cast<engine::MenuItemImage*>(node))
        if (item->normalFile() == file && item->isEnabled()) return item;
    for (const auto& child : node->children())
        if (auto* found = findButton(child.get(), file)) return found;
    return nullptr;
}

}  // namespace

AutoplayPace AutoplayPace::watchable(std::function<void()> step) {
    return {.step = std::move(step), .framesBetweenMoves = 12, .dragSteps = 8};
}

void Autoplay::frame() {
    if (m_pace.step) m_pace.step();
    else m_director.step(false);
}

template <class Condition>
bool Autoplay::waitFor(const Condition& condition, int maxFrames) {
    for (int n = 0; n < maxFrames && !m_director.isEnding(); ++n) {
        if (condition()) return true;
        frame();
    }
    return !m_director.isEnding() && condition();
}

HelloWorld* Autoplay::findGame() const {
    engine::Scene* scene = m_director.runningScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->children())
        if (auto* screen = dynamic_cast<HelloWorld*>(child.get())) return screen;
    return nullptr;
}

void Autoplay::touch(engine::TouchPhase phase, float x, float y) {
    m_director.queueInput(engine::TouchEvent{.phase = phase, .id = 0, .location = {x, y}});
}

bool Autoplay::playMove(HelloWorld& screen) {
    // A fresh tray slides in from the right with its pieces on top of each
    // other; a finger waits for it to settle, as a player's would.
    const auto settled = [&screen] {
        for (const auto& piece : screen.trayPieces)
            if (auto* layer = piece->pieceLayer.get(); layer && layer->runningActionCount() > 0) return false;
        return true;
    };
    if (!waitFor(settled, kSlideFrames)) return false;

    const size_t count = std::min(screen.trayPieces.size(), size_t{kMaxTrayPieces});
    std::array<const PieceShape*, kMaxTrayPieces> shapes{};
    std::array<PieceBox, kMaxTrayPieces> boxes{};
    for (size_t k = 0; k < count; ++k) {
        layerDesign* piece = screen.trayPieces[k].get();
        shapes[k] = &piece->shape;
        if (auto* layer = piece->pieceLayer.get())
            boxes[k] = {layer->position().x, layer->position().y, layer->contentSize().width,
                        layer->contentSize().height};
    }
    const auto move = chooseMove(screen.gridState(), std::span(shapes.data(), count));
    if (!move) return false;

    const auto pick = pickPointFor(move->trayIndex, std::span(boxes.data(), count));
    const auto drop = fingerPointFor(move->target, *shapes[move->trayIndex], screen.boardGeometry());
    if (!pick || !drop) return false;

    for (int n = 0; n < m_pace.framesBetweenMoves && !m_director.isEnding(); ++n) frame();
    touch(engine::TouchPhase::Began, pick->x, pick->y);
    for (int n = 1; n <= m_pace.dragSteps && !m_director.isEnding(); ++n) {
        frame();
        const float t = static_cast<float>(n) / static_cast<float>(m_pace.dragSteps);
        touch(engine::TouchPhase::Moved, pick->x + (drop->x - pick->x) * t, pick->y + (drop->y - pick->y) * t);
    }
    touch(engine::TouchPhase::Moved, drop->x, drop->y);
    touch(engine::TouchPhase::Ended, drop->x, drop->y);
    const size_t before = screen.trayPieces.size();
    const int filled = screen.gridState().occupiedCount();
    frame();
    // A placed piece always leaves the tray (a refill takes it from 1 to 3).
    return screen.trayPieces.size() != before || screen.gridState().occupiedCount() != filled;
}

bool Autoplay::tapPlayButton(HelloWorld& screen) {
    engine::Node* overlay = screen.childByTag(tags::kOverlay);
    auto* button = overlay ? findButton(overlay, kPlayButton) : nullptr;
    if (!button) return false;
    const auto size = button->contentSize();
    const auto at = button->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f});
    touch(engine::TouchPhase::Began, at.x, at.y);
    touch(engine::TouchPhase::Ended, at.x, at.y);
    frame();
    return true;
}

AutoplayStats Autoplay::play(int games, std::FILE* out) {
    AutoplayStats stats;
    const auto start = std::chrono::steady_clock::now();
    if (!waitFor([this] { return findGame() != nullptr; }, kHandOverFrames)) {
        if (out) std::fprintf(out, "autoplay: no game screen appeared\n");
        return stats;
    }

    for (int g = 1; g <= games; ++g) {
        HelloWorld* screen = findGame();
        if (!screen) break;
        // Keep the screen alive across the frames of this game even if it is replaced.
        auto hold = engine::retain(screen);
        int moves = 0;
        while (!screen->bDialogOpen && moves < kMaxMovesPerGame && !m_director.isEnding()) {
            if (!playMove(*screen)) break;
            ++moves;
        }
        // The finished score, read before the overlay ends the game (and
        // the stored session score with it).
        const int score = screen->record ? screen->record->sessionscore : 0;
        // No fit left: the overlay opens 1.0 s after the last release.
        if (!waitFor([screen] { return screen->bDialogOpen; }, kPopupFrames)) {
            if (out) std::fprintf(out, "autoplay: game %d: no game-over overlay after %d moves\n", g, moves);
            break;
        }
        stats.scores.push_back(score);
        stats.moves += moves;
        stats.games = g;
        if (out) std::fprintf(out, "game %d: score %d, moves %d\n", g, score, moves);

        if (g == games) break;
        if (!tapPlayButton(*screen) ||
            !waitFor([this, screen] { return findGame() && findGame() != screen; }, kHandOverFrames)) {
            if (out) std::fprintf(out, "autoplay: game %d: could not start a new game\n", g);
            break;
        }
    }

    stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stats.ok = stats.games == games;
    if (out && stats.games > 0) {
        std::fprintf(out, "%d games, %ld moves in %.2f s: %.1f games per second\n", stats.games, stats.moves,
                     stats.seconds, stats.seconds > 0 ? stats.games / stats.seconds : 0.0);
    }
    return stats;
}

bool runAutoplay(engine::Director& director, int games, std::FILE* out, AutoplayPace pace) {
    Autoplay bot(director, std::move(pace));
    return bot.play(games, out).ok;
}

}  // namespace game

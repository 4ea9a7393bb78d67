// Game over, pause, the back key, a restart, and the saved game: written on
// pause, back key and leaving, cleared when a game ends, read when a screen
// is created to resume.
#include <array>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/user_default.h"
#include "game/game_routes.h"
#include "game/hello_world.h"
#include "game/saved_game.h"
#include "host/java_invoke.h"

namespace {
constexpr int kGameOverMode = 1;
constexpr int kPauseMode = 2;
}  // namespace

bool HelloWorld::isgameover() {
    std::array<const game::PieceShape*, game::kMaxTrayPieces> shapes{};
    size_t n = 0;
    for (const auto& piece : trayPieces)
        if (n < shapes.size()) shapes[n++] = &piece->shape;
    return game::isGameOver(gridState(), std::span(shapes.data(), n));
}

int HelloWorld::Findemptycol(int row, int col) { return game::findEmptyCol(gridState(), row, col); }

int HelloWorld::Findemptyrow(int row, int col) { return game::findEmptyRow(gridState(), row, col); }

bool HelloWorld::canMoves(int row, int col, layerDesign* piece) {
    return piece && game::canMoves(gridState(), row, col, piece->shape);
}

void HelloWorld::delayShowPopup(float) {
    unschedule(kPopupKey);
    finishGame();
    Showpopup(kGameOverMode);
    javaInvoke::showAd();
}

void HelloWorld::Showpopup(int mode) {
    if (bDialogOpen) return;
    auto& route = game::GameRoutes::instance.makeOverlay;
    if (!route) {
        engine::logDebug("game: no overlay in this build");
        return;
    }
    openDialog(route(this, mode));
}

void HelloWorld::Restartgame() {
    if (!isgameover()) return;
    m_gameFinished = false;
    record->sessionscore = 0;
    updateScore(0);
    for (auto& row : boardRows) {
        for (auto& cell : row) {
            if (cell->nState != 1) continue;
            cell->nState = 0;
            cell->imageName = game::kEmptyCellImage;
            setCellPicture(cell.get(), game::kEmptyCellImage);
        }
    }
    while (!trayPieces.empty()) {
        if (auto* layer = trayPieces.back()->pieceLayer.get()) layer->setVisible(false);
        trayPieces.pop_back();
    }
    bTrayEntered = true;
    DrawChip(-1);
}

void HelloWorld::backCallback(engine::Node*) {
    if (bDialogOpen) return;
    storeScores();
    Backup();
    auto& route = game::GameRoutes::instance.makeOverlay;
    if (!route) {
        engine::logDebug("game: no overlay in this build");
        return;
    }
    openDialog(route(this, kPauseMode));
    javaInvoke::showAd();
}

void HelloWorld::onKeyReleased(int code) {
    if (code != engine::kKeyBack || bDialogOpen) return;
    storeScores();
    Backup();
    if (!gameData::bAdSupported) {
        engine::Director::get().end();
        return;
    }
    // Without the exit screen the back key keeps the player in the game
    // rather than quitting without the question.
    if (!game::GameRoutes::instance.moreGamesScene) {
        engine::logDebug("game: back key: no exit screen in this build, staying");
        return;
    }
    javaInvoke::showAds(0);
    game::pushRoute(game::GameRoutes::instance.moreGamesScene, "more games");
}

void HelloWorld::Backup() {
    game::SavedGame saved;
    for (int i = 0; i < game::kBoardSize; ++i) {
        for (int j = 0; j < game::kBoardSize; ++j) {
            saved.grid[i][j].state = boardRows[i][j]->nState;
            saved.grid[i][j].image = boardRows[i][j]->imageName;
        }
    }
    for (const auto& piece : trayPieces) saved.shapes.push_back(piece->nType);
    record->setBackup(game::writeSavedGame(saved));
}

void HelloWorld::restore() {
    const std::string text = engine::Director::get().userDefault().getString("backup");
    if (text.empty()) return;
    auto saved = game::parseSavedGame(text);
    if (!saved) {
        // A damaged save is kept in the store untouched; the game starts afresh.
        engine::logDebug("game: the saved game is unreadable; starting with an empty board");
        return;
    }

    for (int i = 0; i < game::kBoardSize; ++i) {
        for (int j = 0; j < game::kBoardSize; ++j) {
            const auto& stored = saved->grid[i][j];
            CellDetail* cell = boardRows[i][j].get();
            // The cell is what it shows: an empty cell shows the empty
            // picture whatever was stored, and an occupied cell stored with a
            // white picture comes back empty, never as an invisible block.
            cell->imageName = stored.state == 0 ? std::string(game::kEmptyCellImage)
                                                : game::restoredImage(stored.image, nBlockSet);
            cell->nState = cell->imageName == game::kEmptyCellImage ? 0 : 1;
            setCellPicture(cell, cell->imageName);
        }
    }

    if (saved->shapes.empty()) return;
    while (!trayPieces.empty()) {
        if (auto* layer = trayPieces.back()->pieceLayer.get()) layer->setVisible(false);
        trayPieces.pop_back();
    }
    for (int type : saved->shapes) DrawChip(type);
}

int HelloWorld::getCode(const std::string& name) { return game::getCode(name); }

void HelloWorld::finishGame() {
    m_gameFinished = true;
    record->sessionscore = 0;
    auto& store = engine::Director::get().userDefault();
    engine::UserDefault::Batch batch(store);
    storeScores();
    record->setBackup("");
}

void HelloWorld::saveOnLeaving() {
    // Between the last release and the overlay the game is already over.
    if (m_gameFinished || (!trayPieces.empty() && isgameover())) {
        finishGame();
        return;
    }
    engine::UserDefault::Batch batch(engine::Director::get().userDefault());
    storeScores();
    Backup();
}

void HelloWorld::saveAllOnLeaving() {
    if (!engine::Director::exists()) return;
    for (const auto& scene : engine::Director::get().scenes())
        for (const auto& child : scene->children())
            if (auto* screen = dynamic_cast<HelloWorld*>(child.get())) screen->saveOnLeaving();
}

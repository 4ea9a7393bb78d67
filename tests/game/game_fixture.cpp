// The game fixture: a fresh store and seeded random source per test.
#include "game_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "data/game_data.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/user_default.h"
#include "game/bot.h"
#include "game/game_routes.h"
#include "game/saved_game.h"
#include "screens/routes.h"

namespace {

constexpr uint32_t kSeed = 7;
// At 60 frames a second, 12 frames make 0.2 s and 13 make about 0.217 s.
constexpr int kSlideInFrames = 13;  // 0.2 s and one frame to spare

// A letter outside the four colours gets the empty picture, yet saveText still marks its cell
// occupied unless it is a dot. A typing error in a board therefore gives a contradictory cell, not
// an error.
const char* pictureOf(char letter) {
    switch (letter) {
    case 'p': return "text-box-purple1.png";
    case 'b': return "text-box-blue1.png";
    case 'r': return "text-box-red1.png";
    case 'g': return "text-box-green1.png";
    default: return game::kEmptyCellImage;
    }
}

// Looks for the colour's name only, so pictures of both block sets give the same letter. The
// question mark shows an occupied cell whose picture has none of the four colours.
char letterOf(const std::string& picture) {
    if (picture.find("purple") != std::string::npos) return 'p';
    if (picture.find("blue") != std::string::npos) return 'b';
    if (picture.find("red") != std::string::npos) return 'r';
    if (picture.find("green") != std::string::npos) return 'g';
    return '?';
}

// Adds a parent before its children. The node must not be null; nodesWithTag checks the root.
void collect(engine::Node* node, int tag, std::vector<engine::Node*>& out) {
    if (node->tag() == tag) out.push_back(node);
    for (const auto& child : node->children()) collect(child.get(), tag, out);
}

// Takes the first match in depth-first order and does not ask whether the button is enabled.
engine::MenuItemImage* findButton(engine::Node* node, const std::string& file) {
    if (auto* item = dynamic_cast<engine::MenuItemImage*>(node))
        if (item->normalFile() == file) return item;
    for (const auto& child : node->children())
        if (auto* found = findButton(child.get(), file)) return found;
    return nullptr;
}

}  // namespace

void GameFixture::SetUp() {
    // mkdtemp writes the final name into this buffer, so it has to be an array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/gridora-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    engine::setLogQuiet(true);
    m_director = std::make_unique<engine::Director>(
        engine::EngineConfig{.headless = true, .dataDir = m_dir, .seed = kSeed});
    m_director->setDesignResolution(800, 1280);
    m_director->setFrameInterval(static_cast<double>(1.0f / 60.0f));
    m_director->files().setSearchPaths({"gfx", "fonts"});
    gameData::resetForTests();
    // The mode and the routes are static and outlive a test, so they are set back before the
    // routes are registered for this one.
    HelloWorld::nMode = 0;
    game::GameRoutes::instance = {};
    screens::registerRoutes();
}

// The director goes before its folder, as it works on the files in it. With the error code, a
// failed removal does not throw. Tests may call this and then SetUp to start afresh in mid-test.
void GameFixture::TearDown() {
    game::GameRoutes::instance = {};
    m_director.reset();
    gameData::resetForTests();
    HelloWorld::nMode = 0;
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

// Looks only at the direct children of the running scene, so a game covered by a pushed scene is
// not found.
HelloWorld* GameFixture::game() const {
    auto* scene = m_director->runningScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->children())
        if (auto* screen = dynamic_cast<HelloWorld*>(child.get())) return screen;
    return nullptr;
}

HelloWorld* GameFixture::startNewGame() {
    // The mode has to be set before scene() builds the screen: 1 starts a new game, 0 resumes the
    // save.
    HelloWorld::nMode = 1;
    m_director->runWithScene(HelloWorld::scene());
    frames(kSlideInFrames);
    return game();
}

HelloWorld* GameFixture::startResuming() {
    HelloWorld::nMode = 0;
    m_director->runWithScene(HelloWorld::scene());
    frames(kSlideInFrames);
    return game();
}

HelloWorld* GameFixture::startFrom(const std::vector<std::string>& rows, const std::vector<int>& shapes) {
    store().setString("backup", saveText(rows, shapes));
    return startResuming();
}

std::string GameFixture::saveText(const std::vector<std::string>& rows, const std::vector<int>& shapes) {
    game::SavedGame saved;
    for (int i = 0; i < game::kBoardSize; ++i) {
        for (int j = 0; j < game::kBoardSize; ++j) {
            // Missing rows and short rows count as empty, so {"p"} is a full board with one block
            // at (0, 0).
            const char letter = i < static_cast<int>(rows.size()) && j < static_cast<int>(rows[i].size())
                                    ? rows[i][j]
                                    : '.';
            saved.grid[i][j] = {letter == '.' ? 0 : 1, pictureOf(letter)};
        }
    }
    // Passed on unchecked, so that tests can write negative types or more than three pieces.
    saved.shapes = shapes;
    return game::writeSavedGame(saved);
}

std::vector<std::string> GameFixture::boardOf(HelloWorld& screen) {
    std::vector<std::string> rows;
    for (const auto& row : screen.boardRows) {
        std::string text;
        // The state alone decides whether a cell is empty; the picture's name only supplies the
        // letter.
        for (const auto& cell : row) text += cell->nState == 0 ? '.' : letterOf(cell->imageName);
        rows.push_back(text);
    }
    return rows;
}

void GameFixture::newProcess() {
    game::GameRoutes::instance = {};
    m_director.reset();
    gameData::resetForTests();
    // Keeps m_dir, so the store survives, but takes another seed than SetUp, so a match with the
    // old run cannot come from repeated random numbers.
    m_director = std::make_unique<engine::Director>(
        engine::EngineConfig{.headless = true, .dataDir = m_dir, .seed = 99});
    m_director->setDesignResolution(800, 1280);
    m_director->files().setSearchPaths({"gfx", "fonts"});
    HelloWorld::nMode = 0;
    screens::registerRoutes();
}

void GameFixture::frames(int n) {
    for (int k = 0; k < n; ++k) m_director->step(false);
}

// Only queues the event; nothing reacts until frames() runs. The position is kept so that
// release() lifts the finger where it last was.
void GameFixture::touch(engine::TouchPhase phase, engine::Vec2 at) {
    m_last = at;
    m_director->queueInput(engine::TouchEvent{.phase = phase, .id = 0, .location = at});
}

void GameFixture::key(int code) {
    m_director->queueInput(engine::KeyEvent{.pressed = true, .code = code});
    m_director->queueInput(engine::KeyEvent{.pressed = false, .code = code});
    frames(1);
}

void GameFixture::lift(int index, float cx, float cy) {
    HelloWorld* screen = game();
    ASSERT_NE(screen, nullptr);
    std::vector<game::PieceBox> boxes;
    for (const auto& piece : screen->trayPieces) {
        const auto& layer = alive(piece->pieceLayer);
        boxes.push_back({layer.position().x, layer.position().y, layer.contentSize().width,
                         layer.contentSize().height});
    }
    const auto pick = game::pickPointFor(index, boxes);
    ASSERT_TRUE(pick);
    touch(engine::TouchPhase::Began, {pick->x, pick->y});
    // For a layer 60 high that should be centred at y = 530, the finger goes to 530 - 100 - 30 =
    // 400.
    const float h = boxes[static_cast<size_t>(index)].h;
    // The lifted layer's centre is (tx, ty + 100 + h/2) for a finger at (tx, ty).
    touch(engine::TouchPhase::Moved, {std::floor(cx), std::floor(cy - 100.f - h * 0.5f)});
    frames(1);
}

void GameFixture::release() {
    touch(engine::TouchPhase::Ended, m_last);
    frames(1);
}

// Adds the same 100 and half height that lift() takes off again, so the finger ends at the
// computed point, rounded down. The shape is read before release(), which may remove the piece.
// The clock moves on two frames, one in lift() and one in release().
void GameFixture::drop(int index, game::CellPos target) {
    HelloWorld* screen = game();
    ASSERT_NE(screen, nullptr);
    const auto& shape = screen->trayPieces[static_cast<size_t>(index)]->shape;
    const auto finger = game::fingerPointFor(target, shape, screen->boardGeometry());
    ASSERT_TRUE(finger);
    lift(index, finger->x, finger->y + 100.f + shape.height() * 0.5f);
    release();
}

bool GameFixture::tapButton(engine::Node* root, const std::string& file) {
    auto* button = root ? findButton(root, file) : nullptr;
    if (!button) return false;
    const auto size = button->contentSize();
    // The centre is given in the button's own coordinates and converted, so nesting does not
    // matter.
    const auto at = button->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f});
    touch(engine::TouchPhase::Began, at);
    touch(engine::TouchPhase::Ended, at);
    frames(1);
    return true;
}

// Fetched anew on each call, because newProcess and SetUp replace the director; do not keep the
// reference across them.
engine::UserDefault& GameFixture::store() const { return m_director->userDefault(); }

std::vector<engine::Node*> nodesWithTag(engine::Node* root, int tag) {
    std::vector<engine::Node*> out;
    if (root) collect(root, tag, out);
    return out;
}

// Gives an empty string when the sprite is gone or has no texture. Row and column are not checked.
std::string cellPicture(HelloWorld& screen, int row, int col) {
    auto* sprite = screen.boardRows[static_cast<size_t>(row)][static_cast<size_t>(col)]->blockSprite.get();
    return sprite && sprite->texture() ? sprite->texture()->file() : std::string();
}

/*
 * Gives each test a headless game in a known state and lets it act as a player would. SetUp starts
 * the engine first, then sets the resolution, the search paths, the player record, the game's
 * statics and the routes. Input helpers queue events and step frames, so their effect comes
 * through the director's normal input path. Buttons and pictures are found by walking the node
 * tree for a file name. Record, mode and routes are process-wide, so both SetUp and TearDown reset
 * them.
 */
#include "screens_fixture.h"

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/user_default.h"
#include "game/game_routes.h"
#include "game/hello_world.h"
#include "screens/routes.h"

namespace {

// Depth first, a node before its children, comparing the whole file name. The node must not be
// null; buttonsShowing checks the root.
void collectButtons(engine::Node* node, const std::string& file, std::vector<engine::MenuItemImage*>& out) {
    if (auto* item = dynamic_cast<engine::MenuItemImage*>(node); item && item->normalFile() == file)
        out.push_back(item);
    for (const auto& child : node->children()) collectButtons(child.get(), file, out);
}

void collectTextures(engine::Node* node, const std::string& texture, std::vector<engine::Node*>& out) {
    if (node->info().texture == texture) out.push_back(node);
    if (dynamic_cast<engine::MenuItemImage*>(node) != nullptr) return;  // its pictures are the button
    for (const auto& child : node->children()) collectTextures(child.get(), texture, out);
}

}  // namespace

void ScreensFixture::SetUp() {
    EngineFixture::SetUp();
    engine::setLogQuiet(true);
    director().setDesignResolution(800, 1280);
    director().files().setSearchPaths({"ads1", "gfx", "fonts"});
    gameData::resetForTests();
    HelloWorld::nMode = 0;
    HelloWorld::nTheme = 1;
    // Emptied before registering, so that only the routes registered here are present.
    game::GameRoutes::instance = {};
    screens::registerRoutes();
}

void ScreensFixture::TearDown() {
    game::GameRoutes::instance = {};
    EngineFixture::TearDown();
    gameData::resetForTests();
    HelloWorld::nMode = 0;
    engine::setLogQuiet(false);
}

gameData& ScreensFixture::record() { return *gameData::getData(); }

HelloWorld* ScreensFixture::runGame() {
    director().runWithScene(HelloWorld::scene());
    stepFrames(13);  // the tray's slide-in
    return running<HelloWorld>();
}

void ScreensFixture::push(engine::RefPtr<engine::Scene> scene) {
    director().pushScene(std::move(scene));
    stepFrames(1);
}

// Press and release are queued together, so one call is a complete key stroke and leaves no key
// held down.
void ScreensFixture::key(int code) {
    director().queueInput(engine::KeyEvent{.pressed = true, .code = code});
    director().queueInput(engine::KeyEvent{.pressed = false, .code = code});
    stepFrames(1);
}

// A null item fails the test but returns only from this helper; the calling test carries on.
void ScreensFixture::tapButton(engine::MenuItemImage* item) {
    ASSERT_NE(item, nullptr);
    const engine::Size s = item->contentSize();
    tap(item->convertToWorldSpace({s.width / 2, s.height / 2}));
}

int ScreensFixture::storedInt(const char* key, int fallback) { return director().userDefault().getInt(key, fallback); }

std::vector<engine::MenuItemImage*> buttonsShowing(engine::Node* root, const std::string& file) {
    std::vector<engine::MenuItemImage*> out;
    if (root != nullptr) collectButtons(root, file, out);
    return out;
}

std::vector<engine::Node*> nodesWithTexture(engine::Node* root, const std::string& texture) {
    std::vector<engine::Node*> out;
    if (root != nullptr) collectTextures(root, texture, out);
    return out;
}

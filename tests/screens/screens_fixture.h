// A headless director with the game's pictures, a fresh player record and
// the screens' routes, for the side screens. Screens are driven through
// queued touches and keys; buttons are found by their picture.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menu.h"
#include "engine/scene.h"
#include "engine_fixture.h"

class gameData;
class HelloWorld;

class ScreensFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    gameData& record();
    // A game screen (resuming) as the only scene, and the screen it runs.
    HelloWorld* runGame();
    // Pushes `scene` over the running one and lets the change happen.
    void push(engine::RefPtr<engine::Scene> scene);
    // The screen layer of the running scene as T (null when it is not one).
    template <class T>
    T* running() {
        auto* scene = director().runningScene();
        if (scene == nullptr) return nullptr;
        for (const auto& child : scene->children())
            if (auto* screen = dynamic_cast<T*>(child.get())) return screen;
        return nullptr;
    }
    void key(int code);
    // Taps the centre of a button, where it shows now.
    void tapButton(engine::MenuItemImage* item);
    int storedInt(const char* key, int fallback);
};

// Every button under `root` showing `file`, in tree order.
std::vector<engine::MenuItemImage*> buttonsShowing(engine::Node* root, const std::string& file);
// Every node under `root` drawing `texture` (pictures and buttons), in tree order.
std::vector<engine::Node*> nodesWithTexture(engine::Node* root, const std::string& texture);
// Engine position of a design point (top-left origin, y down) on the 800 × 1280 screen.
inline engine::Vec2 screenPoint(float x, float y) { return {x, 1280.f - y}; }

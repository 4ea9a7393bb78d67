// A headless director in a temporary data folder with a game screen on it,
// driven only through queued touches and keys under the virtual clock.
// Boards are written as nine strings, top row first: '.' empty, 'p', 'b',
// 'r', 'g' a purple, blue, red or green block of set 1.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/input.h"
#include "game/board.h"
#include "game/hello_world.h"

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The running game screen (null when another screen runs).
    HelloWorld* game() const;

    // A game screen starting a new game, after its tray has slid in.
    HelloWorld* startNewGame();
    // A game screen resuming this saved game, written to the store first.
    HelloWorld* startFrom(const std::vector<std::string>& rows, const std::vector<int>& shapes);
    // A game screen resuming whatever "backup" holds (or nothing).
    HelloWorld* startResuming();

    static std::string saveText(const std::vector<std::string>& rows, const std::vector<int>& shapes);
    // The board as rows of the same letters (occupied cells by their picture's colour).
    static std::vector<std::string> boardOf(HelloWorld& screen);

    // A new run of the program on the same data folder: a new director, the
    // record loaded afresh; nothing of the old run saves on its way out.
    void newProcess();

    void frames(int n);
    void touch(engine::TouchPhase phase, engine::Vec2 at);
    void key(int code);
    // Picks tray piece `index` up and moves it so its layer's centre sits at
    // (cx, cy) in engine coordinates (as closely as whole-number touches allow).
    void lift(int index, float cx, float cy);
    void release();
    // Lifts, moves and releases so the piece lands with its box's top-left on
    // `target`; one frame.
    void drop(int index, game::CellPos target);
    // Taps the button showing `file` inside `root` (its centre).
    bool tapButton(engine::Node* root, const std::string& file);

    engine::UserDefault& store() const;

    std::string m_dir;
    std::unique_ptr<engine::Director> m_director;
    engine::Vec2 m_last;
};

// The target of a non-owning reference; the test fails when it is gone.
template <class T>
T& alive(const engine::WeakRef<T>& ref) {
    T* target = ref.get();
    if (!target) throw std::runtime_error("a widget the test needs is gone");
    return *target;
}

// Every node under `root` (itself included) with this tag.
std::vector<engine::Node*> nodesWithTag(engine::Node* root, int tag);
// The texture file a cell of the board shows.
std::string cellPicture(HelloWorld& screen, int row, int col);

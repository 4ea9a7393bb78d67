// A running scene for the online screens: requests are captured instead of
// going to the host, answers are posted as the host bridge would post them,
// and the player record starts fresh in each test.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine_fixture.h"

class LeaderboardScene;

// The target of a widget reference a test expects to exist (a missing one
// ends the test binary loudly rather than crashing somewhere later).
template <class T>
T& must(const engine::WeakRef<T>& ref) {
    T* p = ref.get();
    if (p == nullptr) {
        ADD_FAILURE() << "a widget the test needs is gone";
        std::abort();
    }
    return *p;
}

class OnlineFixture : public EngineFixture {
protected:
    struct Sent {
        std::string tag, path, body;
    };

    void SetUp() override;
    void TearDown() override;

    // A new leaderboard screen in `mode` (UIType), the scene's only screen.
    LeaderboardScene* openBoard(int mode = 0);
    // Posts "httpresponse" with the envelope of `data` for `tag`.
    void answer(const std::string& tag, const std::string& data);
    std::vector<Sent> sentWith(const std::string& tag) const;

    // The topmost visible label whose text is exactly `text`, or null.
    engine::Label* label(const std::string& text) const;
    bool showsText(const std::string& text) const { return label(text) != nullptr; }
    // Taps the middle of the topmost visible label `text` (a button's caption).
    void tapText(const std::string& text);
    // Taps `box` and types `text` into it.
    void typeInto(engine::EditBox* box, const std::string& text);
    // Every visible edit box, in drawing order.
    std::vector<engine::EditBox*> visibleBoxes() const;

    engine::Scene* m_scene = nullptr;
    std::vector<Sent> m_sent;
};

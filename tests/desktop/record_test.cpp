// A recorded session replays to the same board: a session played with
// uneven real-time frames (as a window runs), a drag at a pace a person
// makes, a trip to the background and the back key, replayed headless from
// the same seed and the same (fresh) data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_delegate.h"
#include "data/game_data.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/user_default.h"
#include "game/autoplay.h"
#include "game/game_routes.h"
#include "game/hello_world.h"
#include "position_text.h"
#include "recorder.h"
#include "runner.h"
#include "script.h"

namespace {

constexpr uint32_t kSeed = 4242;

class Session {
public:
    Session() {
        char pattern[] = "/tmp/gridora-record-XXXXXX";
        if (mkdtemp(pattern) != nullptr) m_dir = pattern;
        engine::setLogQuiet(true);
        gameData::resetForTests();
        HelloWorld::nMode = 0;
        director = std::make_unique<engine::Director>(
            engine::EngineConfig{.headless = true, .dataDir = m_dir, .seed = kSeed});
        gridora_app_init();
        engine::Application::instance()->applicationDidFinishLaunching();
    }
    ~Session() {
        gridora_app_shutdown();
        game::GameRoutes::instance = {};
        director.reset();
        gameData::resetForTests();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // The game screen, wherever it is in the scene stack.
    HelloWorld* game() const {
        for (const auto& scene : director->scenes())
            for (const auto& child : scene->children())
                if (auto* screen = dynamic_cast<HelloWorld*>(child.get())) return screen;
        return nullptr;
    }

    std::unique_ptr<engine::Director> director;

private:
    std::string m_dir;
};

TEST(Record, ARecordedSessionReplaysToTheSameBoard) {
    std::string script;
    std::string recorded;
    {
        Session live;
        engine::Director& d = *live.director;
        desktop::SessionRecorder recorder(d, kSeed);
        // Uneven frames around 1/60 s, like a window's real clock.
        int n = 0;
        const auto windowFrame = [&d, &n] {
            static constexpr double kJitter[] = {0.0161, 0.0175, 0.0158, 0.0169, 0.0203};
            d.step(false, kJitter[n++ % 5]);
        };
        game::Autoplay bot(d, {.step = windowFrame, .framesBetweenMoves = 7, .dragSteps = 5});
        for (int k = 0; k < 90; ++k) windowFrame();
        HelloWorld* screen = live.game();
        ASSERT_NE(screen, nullptr);
        for (int move = 0; move < 6; ++move) ASSERT_TRUE(bot.playMove(*screen));
        d.queueInput(engine::AppEvent{engine::AppEvent::Background});
        for (int k = 0; k < 20; ++k) windowFrame();
        d.queueInput(engine::AppEvent{engine::AppEvent::Foreground});
        for (int k = 0; k < 5; ++k) windowFrame();
        for (int move = 0; move < 6; ++move) ASSERT_TRUE(bot.playMove(*screen));
        // The back key last: it may push the exit screen over the game.
        d.queueInput(engine::KeyEvent{true, engine::kKeyBack});
        windowFrame();
        d.queueInput(engine::KeyEvent{false, engine::kKeyBack});
        for (int k = 0; k < 30; ++k) windowFrame();
        EXPECT_TRUE(d.userDefault().hasKey("backup")) << "the back key saved";
        recorded = positionText(*screen);
        script = recorder.script();
    }
    ASSERT_NE(script.find("background"), std::string::npos);
    ASSERT_NE(script.find("key back"), std::string::npos);

    const auto parsed = desktop::parseScript(script, "session", 1.0 / 60.0);
    ASSERT_EQ(parsed.error, "");
    Session replay;
    desktop::Runner runner(*replay.director);
    EXPECT_EQ(runner.run(parsed), 0);
    HelloWorld* screen = replay.game();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(positionText(*screen), recorded) << script;
}

// Typed text comes back as the same text events: `type` drops outer blanks,
// so those go as "key space"; control characters no edit box takes are left out.
TEST(Record, TypedTextReplaysAsTheSameTextEvents) {
    Session live;
    engine::Director& d = *live.director;
    desktop::SessionRecorder recorder(d, kSeed);
    using engine::TextEvent;
    for (const TextEvent& e : {TextEvent{.text = " José da"}, TextEvent{.text = "Silva \x1b"},
                               TextEvent{.kind = TextEvent::Backspace}, TextEvent{.kind = TextEvent::Return}}) {
        d.queueInput(e);
        d.step(false, 1.0 / 60.0);
    }
    const auto parsed = desktop::parseScript(recorder.script(), "session", 1.0 / 60.0);
    ASSERT_EQ(parsed.error, "") << recorder.script();
    std::vector<std::pair<int, std::string>> typed;
    for (const auto& c : parsed.commands)
        if (const auto* t = std::get_if<desktop::Type>(&c.command)) typed.emplace_back(t->kind, t->text);
    const std::vector<std::pair<int, std::string>> expected = {
        {desktop::Type::Text, " "},    {desktop::Type::Text, "José da"},       {desktop::Type::Text, "Silva"},
        {desktop::Type::Text, " "},    {desktop::Type::Backspace, ""},          {desktop::Type::Return, ""},
    };
    EXPECT_EQ(typed, expected) << recorder.script();
}

TEST(Record, TouchesSnapToAGridTheScriptHoldsExactly) {
    for (float v : {0.1f, 542.999f, 1279.99f, 3.3333f}) {
        const auto p = desktop::SessionRecorder::snap({v, v});
        const float back = 1280.f - (1280.f - p.y);
        EXPECT_EQ(back, p.y) << v;
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", double(p.x));
        EXPECT_EQ(std::stof(text), p.x) << v;
    }
}

}  // namespace

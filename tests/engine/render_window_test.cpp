// The window loop under SDL's dummy video driver: SDL events pushed between
// frames come out as touches (mouse and fingers, in engine coordinates),
// back-key presses, background and foreground, and quit; and pixels can be
// read from a window too.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "render_support.h"

using namespace render_test;

namespace {

// Runs the window loop on a small view and checks both sides of it: input coming in and frames
// going out. Builder functions make raw SDL events, push puts them in SDL's queue, and the next
// director frame polls them and passes them to the recording layer, which keeps each as a line of
// text so that order, ids and positions compare in one go. Other tests count presented frames,
// read pixels back and measure the clock. The tests without the fixture check the size arithmetic
// and the refusal to run without a window.
class Recorder : public engine::Layer {
public:
    std::vector<std::string> events;

    void onTouchesBegan(const std::vector<engine::Touch*>& t) override { note("began", t); }
    void onTouchesMoved(const std::vector<engine::Touch*>& t) override { note("moved", t); }
    void onTouchesEnded(const std::vector<engine::Touch*>& t) override { note("ended", t); }
    void onKeyPressed(int code) override { events.push_back("key down " + std::to_string(code)); }
    void onKeyReleased(int code) override { events.push_back("key up " + std::to_string(code)); }

private:
    // Adds one line per touch, such as "began 0 200,960": the phase, the touch's id, then engine x
    // and y. int() drops the fraction, so 399.4 is recorded as 399; expected points have to map to
    // whole numbers.
    void note(const char* what, const std::vector<engine::Touch*>& touches) {
        for (const auto* t : touches)
            events.push_back(std::string(what) + " " + std::to_string(t->id) + " " +
                             std::to_string(int(t->location.x)) + "," + std::to_string(int(t->location.y)));
    }
};

// The view is exactly half the design size, so window pixel (x, y) is engine point (2x, 1280 -
// 2y): (100, 160) becomes (200, 960).
class RenderWindow : public EngineFixture {
protected:
    engine::EngineConfig makeConfig() override { return {.headless = false, .seed = 1}; }

    void SetUp() override {
        // ctest sets this; a direct run of the binary must not open a real window.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        // SDL reads the driver variable when its video part starts, so it has to be set before
        // this call and before the view is created. The overwrite argument of 0 keeps a driver the
        // caller has already chosen.
        EngineFixture::SetUp();
        director().setView(director().createView("test", 400, 640));
        ASSERT_TRUE(director().view());
        // A skip in SetUp also leaves out the test body, so the tests can use the window without
        // asking again.
        if (director().view()->isOffscreen()) GTEST_SKIP() << "no window with this video driver";
        director().setDesignResolution(800, 1280);
        // Short frames keep the loops quick. The action in the still-screen test derives its
        // length from the same 0.001.
        director().setFrameInterval(0.001);
    }
};

// SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
// number on error. A failed ASSERT leaves only this helper; the calling test records the failure
// and goes on.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// Takes window pixels with y down, not engine points. Zeroed fields leave the mouse id at 0, which
// differs from SDL_TOUCH_MOUSEID, the id SDL gives to mouse events it makes out of touches.
SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The button state in the event stays 0 even for a drag, so a motion counts as "moved" only
// because of the button press that came before it.
SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

// SDL gives finger positions as fractions of the window, not pixels: (0.5, 0.25) is engine x 0.5 *
// 800 = 400 and y 1280 - 0.25 * 1280 = 960.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

TEST_F(RenderWindow, SdlEventsBecomeInputEvents) {
    auto recorder = engine::makeRef<Recorder>();
    ASSERT_TRUE(recorder->init());
    recorder->enableTouchesAllAtOnce();
    recorder->setKeyboardEnabled(true);
    runScene()->addChild(recorder);

    // Each frame pushes what the next frame's poll will find.
    int frame = 0;
    std::vector<bool> animating;
    // The hook has to keep running while animation is stopped: frame 8 pushes the restore and
    // frame 10 the quit from here, and without them the loop would never return.
    director().addFrameHook([&] {
        switch (++frame) {
            case 1: push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 160)); break;
            case 2: push(mouseMotion(120, 160)); break;
            case 3: push(mouseButton(SDL_MOUSEBUTTONUP, 120, 160)); break;
            // Escape and the Android back key both arrive as code 6, while the A key leaves no
            // line. The back key is only pressed, so the expected list ends its key part with a
            // "key down" that has no "key up".
            case 4:
                push(mouseMotion(10, 10));  // no button down: nothing
                push(key(SDL_KEYDOWN, SDLK_ESCAPE));
                push(key(SDL_KEYUP, SDLK_ESCAPE));
                push(key(SDL_KEYDOWN, SDLK_a));
                push(key(SDL_KEYDOWN, SDLK_AC_BACK));
                break;
            case 5:
                // Two fingers: the first is id 0, the second 1, wherever SDL numbers them.
                push(finger(SDL_FINGERDOWN, 42, 0.5f, 0.25f));
                push(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
                // Lifting the first finger must not renumber the second: its motion afterwards is
                // still expected under id 1.
                push(finger(SDL_FINGERUP, 42, 0.5f, 0.25f));
                push(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
                break;
            case 6: push(windowEvent(SDL_WINDOWEVENT_MINIMIZED)); break;
            case 8: push(windowEvent(SDL_WINDOWEVENT_RESTORED)); break;
            case 10: push(SDL_Event{.type = SDL_QUIT}); break;
            default: break;
        }
        // Sampled in the hook, before this frame's background or foreground event shows. The
        // minimise pushed in frame 6 still reads as animating in frame 7 and as stopped from frame
        // 8.
        animating.push_back(director().isAnimating());
    });
    EXPECT_EQ(director().runWindowLoop(), 0);

    EXPECT_EQ(recorder->events, (std::vector<std::string>{
                                    "began 0 200,960", "moved 0 240,960", "ended 0 240,960",
                                    "key down 6", "key up 6", "key down 6",
                                    "began 0 400,960", "began 1 200,640", "ended 0 400,960",
                                    "moved 1 400,640"}));
    // Minimised during frame 7, restored during frame 9, quit in frame 11.
    ASSERT_EQ(animating.size(), 11u);
    // Indices are one less than frame numbers: animating[6] is frame 7 and animating[9] is frame
    // 10.
    EXPECT_TRUE(animating[6]);
    EXPECT_FALSE(animating[7]);
    EXPECT_FALSE(animating[8]);
    EXPECT_TRUE(animating[9]);
}

TEST_F(RenderWindow, PixelsAndScreenshotsOfAWindow) {
    runScene()->addChild(engine::ColorLayer::create({0, 0, 255, 255}));
    // No window frame has run yet, so reading a pixel has to draw the scene itself. The point is
    // in engine units, the centre of the design.
    auto pixel = director().readPixel({400, 640});
    ASSERT_TRUE(pixel);
    EXPECT_TRUE(sameColor(*pixel, kBlue));

    testsupport::TempDir dir;
    const std::string path = dir / "window.png";
    ASSERT_TRUE(director().saveScreenshot(path));
    Surface shot(IMG_Load(path.c_str()));
    ASSERT_TRUE(shot);
    // A screenshot has the window's size, not the 800 x 1280 of the design.
    EXPECT_EQ(shot->w, 400);
    EXPECT_EQ(shot->h, 640);
}

// A window's clock follows real time, capped so a stall does not jump the game.
TEST_F(RenderWindow, TheClockFollowsRealTimeUpToACap) {
    runScene();
    director().setFrameInterval(1.0 / 60.0);
    // Takes up the time spent on setup, so the first measured frame holds little more than its own
    // stall.
    ASSERT_TRUE(director().runWindowFrame());
    struct Case {
        int stallMs;
        double least, most;
    };
    // A sleep may last longer than asked, so the 40 ms case is bounded above only by the cap. For
    // 300 ms both bounds are the cap, which demands exactly that step.
    for (const Case c : {Case{40, 0.039, engine::Director::kMaxFrameTime}, Case{300, engine::Director::kMaxFrameTime, engine::Director::kMaxFrameTime}}) {
        const double before = director().elapsedTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.stallMs));
        ASSERT_TRUE(director().runWindowFrame());
        const double passed = director().elapsedTime() - before;
        EXPECT_GE(passed, c.least - 1e-9) << c.stallMs;
        EXPECT_LE(passed, c.most + 1e-9) << c.stallMs;
    }
}

TEST(WindowSize, TheLargestSizeOfTheSameShapeThatFits) {
    using engine::PixelSize;
    struct Case {
        PixelSize wanted, area, expected;
    };
    // The tighter side sets the scale: in 1920 x 1200 it is 1200 / 1280 = 0.9375, giving 800 *
    // 0.9375 = 750. In a 1 x 1 area the width would round to nothing, so each side is held at 1 or
    // more.
    const Case cases[] = {
        {{800, 1280}, {1920, 1200}, {750, 1200}},
        {{800, 1280}, {1920, 1080}, {675, 1080}},
        {{800, 1280}, {2560, 1440}, {800, 1280}},  // never larger than asked
        {{800, 1280}, {600, 2000}, {600, 960}},     // the width limits
        {{800, 1280}, {0, 0}, {800, 1280}},         // unknown area: as asked
        {{800, 1280}, {1, 1}, {1, 1}},
        {{0, 1280}, {1920, 1080}, {1, 1}},
    };
    for (const auto& c : cases) {
        const auto fit = engine::fitInside(c.wanted, c.area);
        EXPECT_EQ(fit, c.expected) << c.area.width << "x" << c.area.height << " -> " << fit.width << "x"
                                   << fit.height;
    }
}

// A window is drawn again only when what it would show changed: a still
// screen presents nothing new, whatever runs without effect each frame.
TEST_F(RenderWindow, AStillScreenPresentsNoNewFrames) {
    engine::Scene* scene = runScene();
    scene->addChild(engine::ColorLayer::create({0, 0, 255, 255}));
    auto box = engine::ColorLayer::create({255, 0, 0, 255});
    box->setContentSize({100, 100});
    scene->addChild(box);
    int idleTicks = 0;
    box->schedule("idle", [&](float) { ++idleTicks; });  // runs, changes nothing
    // Runs n window frames and returns how many of them were really presented, as the growth of
    // the director's counter.
    auto frames = [this](int n) {
        const uint64_t before = director().presentedFrames();
        for (int i = 0; i < n; ++i) EXPECT_TRUE(director().runWindowFrame());
        return director().presentedFrames() - before;
    };
    frames(2);  // the first frame, and the window's own events
    EXPECT_EQ(frames(20), 0u) << "nothing changed";
    // Shows that the frames did run and tick, so the zero above means skipped drawing and not a
    // stopped loop.
    EXPECT_GE(idleTicks, 20);

    struct Case {
        const char* name;
        std::function<void()> change;
        uint64_t presented;
    };
    // The cases share one box and build on each other, so their order matters: the box must still
    // be visible to be faded and recoloured, and "shown" needs the box that "hidden" left
    // invisible.
    const Case cases[] = {
        {"moved", [&] { box->setPosition(200, 300); }, 1},
        {"faded", [&] { box->setOpacity(128); }, 1},
        {"recoloured", [&] { box->setColor({0, 255, 0}); }, 1},
        {"hidden", [&] { box->setVisible(false); }, 1},
        {"shown, and an action running over ten frames",
         [&] {
             // The move lasts 10 * 0.001 = 0.01 seconds of real time, so slow frames cover it in
             // fewer than ten steps. A presented value above 1 therefore only selects the looser
             // check for at least two frames.
             box->setVisible(true);
             box->runAction(engine::MoveBy::create(10.f * 0.001f, {50, 0}));
         },
         10},
        {"the window exposed again", [] {
             // Nothing in the scene changes here; the window system asks for the picture again,
             // and one present must answer it.
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_EXPOSED;
             push(e);
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const uint64_t shown = frames(30);
        // An action's frames follow the real clock: at least as many as asked.
        if (c.presented > 1) EXPECT_GE(shown, 2u);
        else EXPECT_EQ(shown, c.presented);
        EXPECT_EQ(frames(10), 0u) << "still again";
    }
}

TEST(Letterbox, TheDesignAtTheLargestSizeOfItsShapeCentred) {
    using engine::PixelRect;
    struct Case {
        engine::Size frame;
        PixelRect expected;
    };
    // For 1200 x 700 the scale is 700 / 1280, so the width is 437.5, rounded to 438, and x is
    // (1200 - 438) / 2 = 381. An odd remainder is cut: (1920 - 675) / 2 gives 622. An empty frame
    // gives an empty rectangle, unlike fitInside, which never goes below 1 x 1.
    const Case cases[] = {
        {{800, 1280}, {0, 0, 800, 1280}},
        {{400, 640}, {0, 0, 400, 640}},
        {{1200, 700}, {381, 0, 438, 700}},    // wide: bars left and right
        {{1920, 1080}, {622, 0, 675, 1080}},
        {{800, 800}, {150, 0, 500, 800}},
        {{600, 2000}, {0, 520, 600, 960}},    // tall: bars above and below
        {{1, 1}, {0, 0, 1, 1}},
        {{0, 0}, {}},
    };
    for (const auto& c : cases) {
        const PixelRect got = engine::letterbox({800, 1280}, c.frame);
        EXPECT_EQ(got, c.expected) << c.frame.width << "x" << c.frame.height << " -> " << got.x << "," << got.y
                                   << " " << got.width << "x" << got.height;
    }
}

// In a window of another shape the design keeps its shape in the middle, the
// backdrop colour fills the rest, and clicks map through the same letterbox.
TEST_F(RenderWindow, AWindowOfAnotherShapeIsLetterboxedForPixelsAndTouches) {
    struct Case {
        int width, height;
    };
    // Bars at the sides twice, then above and below, then none. Each of these boxes has even
    // sides, so its middle is a whole pixel. A 675 wide box would put the middle at 337, which
    // maps to 399.4 and is recorded as 399.
    for (const Case c : {Case{1200, 700}, Case{800, 800}, Case{600, 1100}, Case{400, 640}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The design size is not set again for the new view; the expected touch points rely on it
        // staying 800 x 1280.
        director().setView(director().createView("test", c.width, c.height, /*exactSize=*/true));
        ASSERT_TRUE(director().view());
        int w = 0, h = 0;
        SDL_GetWindowSize(director().view()->window(), &w, &h);
        ASSERT_EQ(w, c.width) << "the dummy driver keeps the size asked for";
        // A colour other than black tells a painted bar from a merely cleared one.
        director().view()->setBackdrop({10, 20, 30});
        const engine::PixelRect box = engine::letterbox({800, 1280}, {float(c.width), float(c.height)});

        auto recorder = engine::makeRef<Recorder>();
        ASSERT_TRUE(recorder->init());
        recorder->enableTouchesAllAtOnce();
        engine::Scene* scene = runScene();
        scene->addChild(engine::ColorLayer::create({0, 0, 255, 255}));
        scene->addChild(recorder);
        // After the first round runScene replaces a running scene, which happens only at the end
        // of a step. Without this frame the clicks would go to the previous round's scene.
        ASSERT_TRUE(director().runWindowFrame());  // the new scene takes over
        // The design's centre, its top-left and bottom-right corners, and the
        // middle of its left edge.
        const int points[][2] = {{box.x + box.width / 2, box.y + box.height / 2},
                                 {box.x, box.y},
                                 {box.x + box.width, box.y + box.height},
                                 {box.x, box.y + box.height / 2}};
        for (const auto& p : points) {
            push(mouseButton(SDL_MOUSEBUTTONDOWN, p[0], p[1]));
            push(mouseButton(SDL_MOUSEBUTTONUP, p[0], p[1]));
            ASSERT_TRUE(director().runWindowFrame());
        }
        EXPECT_EQ(recorder->events,
                  (std::vector<std::string>{"began 0 400,640", "ended 0 400,640", "began 0 0,1280", "ended 0 0,1280",
                                            "began 0 800,0", "ended 0 800,0", "began 0 0,640",
                                            "ended 0 0,640"}));

        testsupport::TempDir dir;
        const std::string path = dir / "letterbox.png";
        ASSERT_TRUE(director().saveScreenshot(path));
        Surface shot(IMG_Load(path.c_str()));
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->w, c.width);
        EXPECT_TRUE(sameColor(pixelOf(shot.get(), box.x + box.width / 2, box.y + box.height / 2), kBlue));
        const engine::Color4 backdrop{10, 20, 30, 255};
        // Samples the middle of both bars, away from the design's edge: at 1200 wide, columns 190
        // and 1009, with the design in 381..818.
        if (box.x > 0) {
            EXPECT_TRUE(sameColor(pixelOf(shot.get(), box.x / 2, c.height / 2), backdrop));
            EXPECT_TRUE(sameColor(pixelOf(shot.get(), c.width - 1 - box.x / 2, c.height / 2), backdrop));
        }
        if (box.y > 0) {
            EXPECT_TRUE(sameColor(pixelOf(shot.get(), c.width / 2, box.y / 2), backdrop));
            EXPECT_TRUE(sameColor(pixelOf(shot.get(), c.width / 2, c.height - 1 - box.y / 2), backdrop));
        }
        auto centre = director().readPixel({400, 640});
        ASSERT_TRUE(centre);
        EXPECT_TRUE(sameColor(*centre, kBlue));
    }
}

TEST(RenderWindowLoop, RefusesToRunWithoutAWindow) {
    testsupport::TempDir dir;
    engine::setLogQuiet(true);
    engine::Director director({.headless = true, .dataDir = dir / "data"});
    EXPECT_EQ(director.runWindowLoop(), 1);
    // The quiet setting outlives this director, so it is put back for later tests. The check above
    // is an EXPECT so that this line is reached even when it fails.
    engine::setLogQuiet(false);
}

}  // namespace

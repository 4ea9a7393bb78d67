// Touch and key dispatch: topmost first, menus claim and swallow taps on
// their buttons, hidden or paused listeners hear nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/input.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine_fixture.h"

using engine::Layer;
using engine::Menu;
using engine::MenuItemImage;
using engine::Node;
using engine::RefPtr;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// A layer that writes what it hears into a shared log.
class LoggingLayer : public Layer {
public:
    // The log is borrowed and has to outlive the layer. Several layers write to the same one, so
    // its order is the order of dispatch. Name and log are set before listening is switched on, as
    // the handlers use both.
    static RefPtr<LoggingLayer> create(std::string name, std::vector<std::string>* log) {
        auto l = engine::makeRef<LoggingLayer>();
        l->init();
        l->m_name = std::move(name);
        l->m_log = log;
        l->enableTouchesAllAtOnce();
        l->setKeyboardEnabled(true);
        return l;
    }
    void onTouchesBegan(const std::vector<Touch*>& t) override { note("began", t); }
    void onTouchesMoved(const std::vector<Touch*>& t) override { note("moved", t); }
    void onTouchesEnded(const std::vector<Touch*>& t) override { note("ended", t); }
    void onKeyPressed(int code) override { m_log->push_back(m_name + " key " + std::to_string(code)); }

    // Copied from the latest touch event, so a test can read them after the dispatch without
    // holding on to a Touch.
    Vec2 lastStart, lastPrevious;

private:
    // These tests send one touch at a time. ASSERT_EQ returns from this function alone, so a wrong
    // count fails the test and also leaves no entry in the log.
    void note(const char* what, const std::vector<Touch*>& t) {
        ASSERT_EQ(t.size(), 1u);
        lastStart = t[0]->startLocation;
        lastPrevious = t[0]->previousLocation;
        m_log->push_back(m_name + " " + what);
    }
    std::string m_name;
    std::vector<std::string>* m_log = nullptr;
};

class InputTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_scene = runScene();
    }
    // A 100 x 50 button centred on `at`, independent of its picture's size.
    RefPtr<MenuItemImage> button(Vec2 at, int* taps) {
        // The callback keeps the pointer to the counter, so the test's counter has to live as long
        // as the button can be tapped.
        auto item = MenuItemImage::create("btn.png", "btn_on.png", "btn_off.png",
                                          [taps](Node*) { ++*taps; });
        item->setContentSize({100, 50});
        item->setPosition(at);
        return item;
    }
    engine::Scene* m_scene = nullptr;
    std::vector<std::string> m_log;
};

TEST_F(InputTest, TopmostIsAskedFirst) {
    auto low = LoggingLayer::create("low", &m_log);
    auto high = LoggingLayer::create("high", &m_log);
    auto beneath = LoggingLayer::create("beneath", &m_log);  // z < 0: drawn before its parent
    auto late = LoggingLayer::create("late", &m_log);        // same z as low, added later
    // Added in another order than they are drawn, so the order of adding alone cannot produce the
    // expected log.
    m_scene->addChild(high, 5);
    m_scene->addChild(low, 1);
    m_scene->addChild(late, 1);
    low->addChild(beneath, -1);
    tap({10, 10});
    // The reverse of the draw order: z 5 first, then of the two with z 1 the one added later, then
    // its sibling, and last the child drawn beneath that sibling. No layer claims the touch, so
    // each phase reaches all four.
    EXPECT_EQ(m_log, (std::vector<std::string>{"high began", "late began", "low began", "beneath began",
                                               "high ended", "late ended", "low ended", "beneath ended"}));
    m_log.clear();
    // Keys go through the listeners in the same order as touches, and the 6 in the log is the code
    // of kKeyBack.
    director().queueInput(engine::KeyEvent{.pressed = true, .code = engine::kKeyBack});
    stepFrames(1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"high key 6", "late key 6", "low key 6", "beneath key 6"}));
}

TEST_F(InputTest, TouchesCarryTheirStartAndPreviousLocations) {
    auto layer = LoggingLayer::create("l", &m_log);
    m_scene->addChild(layer);
    touch(TouchPhase::Began, {1, 2});
    touch(TouchPhase::Moved, {3, 4});
    touch(TouchPhase::Moved, {5, 6});
    // The start stays at (1, 2) for the whole touch, while the previous location follows one event
    // behind: on the move to (5, 6) it is (3, 4).
    EXPECT_EQ(layer->lastStart, (Vec2{1, 2}));
    EXPECT_EQ(layer->lastPrevious, (Vec2{3, 4}));
    touch(TouchPhase::Ended, {7, 8});
    // A move of a touch that never began is dropped.
    touch(TouchPhase::Moved, {9, 9}, 4);
    EXPECT_EQ(m_log, (std::vector<std::string>{"l began", "l moved", "l moved", "l ended"}));
}

TEST_F(InputTest, HiddenPausedAndRemovedListenersHearNothing) {
    auto shown = LoggingLayer::create("shown", &m_log);
    auto hidden = LoggingLayer::create("hidden", &m_log);
    auto underHidden = LoggingLayer::create("underHidden", &m_log);
    auto paused = LoggingLayer::create("paused", &m_log);
    auto detached = LoggingLayer::create("detached", &m_log);
    // All five layers switched on listening when created, so being registered is not enough. The
    // detached one is never added to the scene, and underHidden is visible itself but has a hidden
    // parent.
    m_scene->addChild(shown);
    m_scene->addChild(hidden);
    hidden->addChild(underHidden);
    m_scene->addChild(paused);
    hidden->setVisible(false);
    paused->pause();
    tap({1, 1});
    EXPECT_EQ(m_log, (std::vector<std::string>{"shown began", "shown ended"}));
}

TEST_F(InputTest, ListenersMayRemoveListenersAndNodesWhileDispatching) {
    auto top = LoggingLayer::create("top", &m_log);
    auto middle = LoggingLayer::create("middle", &m_log);
    auto bottom = LoggingLayer::create("bottom", &m_log);
    m_scene->addChild(bottom, 0);
    m_scene->addChild(middle, 1);
    m_scene->addChild(top, 2);
    // The top listener removes the one below it and its own node.
    Layer* topRaw = top.get();
    // A second listener on a layer that already logs its touches. The raw pointer is captured by
    // value, since the counted reference is given up before the touch is sent.
    director().eventDispatcher().addTouchesListener(
        topRaw, {.began = [&, topRaw](const std::vector<Touch*>&) {
            director().eventDispatcher().removeListeners(middle.get());
            topRaw->removeFromParent();
        }});
    engine::WeakRef<Layer> topRef(top.get());
    // Leaves the scene's reference as the last one held here, so removing the layer inside its own
    // callback can release it in the middle of the dispatch.
    top.reset();
    touch(TouchPhase::Began, {1, 1});
    EXPECT_FALSE(topRef);
    // The middle layer is still in the scene but lost its listeners before its turn came. The
    // bottom one must still be reached although the set of listeners changed on the way.
    EXPECT_EQ(m_log, (std::vector<std::string>{"top began", "bottom began"}));
}

TEST_F(InputTest, MenuSwallowsTapsOnItsButtonsOnly) {
    auto layer = LoggingLayer::create("layer", &m_log);
    m_scene->addChild(layer);
    int taps = 0;
    auto item = button({200, 300}, &taps);
    // The menu lies above the layer and is asked first, so the layer hears a touch only if the
    // menu lets it pass.
    m_scene->addChild(Menu::create({item}), 1);

    // The button covers x 150 to 250 and y 275 to 325, so this point is on it and (20, 20) is not.
    tap({220, 310});
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(m_log.empty()) << "a tap on a button never reaches the layer";

    tap({20, 20});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"layer began", "layer ended"}));
    m_log.clear();

    // Disabled: the menu does not claim the touch, so the layer gets it.
    item->setEnabled(false);
    EXPECT_EQ(item->shownFile(), "btn_off.png");
    tap({200, 300});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"layer began", "layer ended"}));
}

TEST_F(InputTest, PressShowsSelectedAndReleaseOutsideDoesNotActivate) {
    int taps = 0;
    auto item = button({200, 300}, &taps);
    m_scene->addChild(Menu::create({item}));
    touch(TouchPhase::Began, {200, 300});
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(item->shownFile(), "btn_on.png");
    // Leaving the button takes away its selected look but not the menu's hold on the touch, which
    // is why the later slide back can select it again.
    touch(TouchPhase::Moved, {400, 600});
    EXPECT_FALSE(item->isSelected()) << "the finger left the button";
    touch(TouchPhase::Ended, {400, 600});
    EXPECT_EQ(taps, 0);

    // Sliding back onto it before release does activate.
    touch(TouchPhase::Began, {200, 300});
    touch(TouchPhase::Moved, {500, 500});
    touch(TouchPhase::Moved, {210, 290});
    EXPECT_TRUE(item->isSelected());
    touch(TouchPhase::Ended, {210, 290});
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->shownFile(), "btn.png");

    touch(TouchPhase::Began, {200, 300});
    // Cancelled right on the button, where an ordinary release would activate it: it is deselected
    // without running the callback.
    touch(TouchPhase::Cancelled, {200, 300});
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(item->isSelected());
}

TEST_F(InputTest, ButtonsHitWhereTheyShowAndTheTopmostWins) {
    int big = 0, under = 0, over = 0;
    auto scaled = button({200, 300}, &big);
    // The button now reaches from x 100 to 300 and y 250 to 350; unscaled it would end at x 250
    // and y 325, short of (290, 340).
    scaled->setScale(2);  // 200 x 100 on screen
    auto lower = button({600, 300}, &under);
    auto upper = button({620, 300}, &over);
    auto menu = Menu::create({scaled, lower});
    // Covers x 570 to 670 against 550 to 650 for the lower one, so (620, 300) is on both and the
    // higher z decides.
    menu->addChild(upper, 1);
    m_scene->addChild(menu);

    tap({290, 340});  // outside the unscaled button, inside the scaled one
    EXPECT_EQ(big, 1);
    tap({620, 300});  // where both overlap
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);

    // Switching off the menu silences its buttons even though they are themselves still enabled.
    menu->setEnabled(false);
    tap({200, 300});
    EXPECT_EQ(big, 1);
}

TEST_F(InputTest, ButtonCallbackMayReplaceTheSceneAndDropTheMenu) {
    int taps = 0;
    engine::WeakRef<Menu> menuRef;
    {
        // The callback belongs to the button, and its second half still uses its captures after
        // the menu has been removed. The button therefore has to stay alive until the callback
        // returns.
        auto item = MenuItemImage::create("btn.png", "", "", [&](Node* sender) {
            ++taps;
            sender->parent()->removeFromParent();
            director().replaceScene(engine::Scene::create());
        });
        item->setContentSize({100, 50});
        item->setPosition(100, 100);
        auto menu = Menu::create({item});
        // After this block the scene alone keeps the menu, so the removal in the callback really
        // lets go of it.
        menuRef = menu.get();
        m_scene->addChild(menu);
    }
    touch(TouchPhase::Began, {100, 100});
    // An empty selected picture falls back to the normal one.
    EXPECT_EQ(static_cast<MenuItemImage*>(menuRef->children()[0].get())->shownFile(), "btn.png");
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(taps, 1);
    // By the end of the step that delivered the release the menu is gone, along with its listener:
    // the new scene has none, so the count must be 0.
    EXPECT_FALSE(menuRef);
    EXPECT_NE(director().runningScene(), m_scene);
    EXPECT_EQ(director().eventDispatcher().listenerCount(), 0u);
}

}  // namespace

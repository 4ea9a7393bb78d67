// The scrolling list: cells fill from the top, drags scroll within bounds,
// taps reach the right row and the buttons inside cells at any offset, and
// nothing outside the view rectangle is drawn or touchable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menu.h"
#include "engine/scene.h"
#include "engine/table_view.h"
#include "render_support.h"

using engine::Menu;
using engine::MenuItemImage;
using engine::Node;
using engine::RefPtr;
using engine::Size;
using engine::TableView;
using engine::TableViewCell;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// Rows of the given heights, 400 wide. Each row holds a 100 x 40 button at
// (50, 0)-(150, 40) of the cell that notes its row when tapped.
class Rows : public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    explicit Rows(std::vector<float> heights) : m_heights(std::move(heights)) {}

    size_t numberOfCellsInTableView(TableView*) override { return m_heights.size(); }
    Size tableCellSizeForIndex(TableView*, size_t i) override { return {400.f, m_heights[i]}; }
    RefPtr<TableViewCell> tableCellAtIndex(TableView*, size_t i) override {
        auto cell = TableViewCell::create();
        auto item = MenuItemImage::create("btn.png", "", "", [this, i](Node*) { buttons.push_back(int(i)); });
        item->setContentSize({100, 40});
        item->setPosition(100, 20);
        auto menu = Menu::create({item});
        menu->setContentSize({400, m_heights[i]});
        cell->addChild(menu);
        ++built;
        return cell;
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(int(cell->index())); }
    void scrollViewDidScroll(TableView*) override { ++scrolls; }

    std::vector<int> touched, buttons;
    int scrolls = 0, built = 0;

private:
    std::vector<float> m_heights;
};

class TableViewTest : public EngineFixture {
protected:
    // A 400 x 300 view with its bottom-left corner at (100, 200).
    void make(std::vector<float> heights) {
        m_rows = std::make_unique<Rows>(std::move(heights));
        m_table = TableView::create(m_rows.get(), {400, 300});
        m_table->setDelegate(m_rows.get());
        m_table->setPosition(100, 200);
        m_table->reloadData();
        runScene()->addChild(m_table);
    }
    void TearDown() override {
        m_table.reset();
        EngineFixture::TearDown();
        m_rows.reset();
    }
    // Screen bottom of row i's cell.
    float cellBottom(size_t i) { return m_table->cellAtIndex(i)->convertToWorldSpace({0, 0}).y; }
    void drag(Vec2 from, Vec2 to, int steps = 5) {
        touch(TouchPhase::Began, from);
        for (int s = 1; s <= steps; ++s) touch(TouchPhase::Moved, from + (to - from) * (float(s) / float(steps)));
        stepFrames(10);  // the finger rests: no glide after release
        touch(TouchPhase::Ended, to);
    }

    std::unique_ptr<Rows> m_rows;
    RefPtr<TableView> m_table;
};

TEST_F(TableViewTest, CellsFillFromTheTopAndOnlyVisibleOnesShow) {
    make({100, 150, 200, 50});
    EXPECT_EQ(m_table->cellCount(), 4u);
    EXPECT_EQ(m_rows->built, 4);
    EXPECT_FLOAT_EQ(m_table->contentHeight(), 500);
    EXPECT_FLOAT_EQ(m_table->maxScrollOffset(), 200);
    // The view's top edge is at y = 500.
    EXPECT_FLOAT_EQ(cellBottom(0), 400);
    EXPECT_FLOAT_EQ(cellBottom(1), 250);
    EXPECT_FLOAT_EQ(cellBottom(2), 50);
    EXPECT_EQ(m_table->cellAtIndex(0)->contentSize(), (Size{400, 100}));
    std::vector<bool> shown;
    for (size_t i = 0; i < 4; ++i) shown.push_back(m_table->cellAtIndex(i)->isVisible());
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false}));

    struct Case {
        float asked, offset;
        std::vector<bool> shown;
    };
    for (const Case& c : {Case{200, 200, {false, true, true, true}}, Case{1000, 200, {false, true, true, true}},
                          Case{-50, 0, {true, true, true, false}}, Case{100, 100, {false, true, true, false}}}) {
        m_table->setScrollOffset(c.asked);
        EXPECT_FLOAT_EQ(m_table->scrollOffset(), c.offset) << "asked " << c.asked;
        shown.clear();
        for (size_t i = 0; i < 4; ++i) shown.push_back(m_table->cellAtIndex(i)->isVisible());
        EXPECT_EQ(shown, c.shown) << "asked " << c.asked;
    }
    EXPECT_FLOAT_EQ(cellBottom(0), 500) << "offset 100 moves every cell up by 100";
}

TEST_F(TableViewTest, ContentShorterThanTheViewDoesNotScroll) {
    make({100, 50});
    EXPECT_FLOAT_EQ(m_table->maxScrollOffset(), 0);
    drag({300, 300}, {300, 450});
    EXPECT_FLOAT_EQ(m_table->scrollOffset(), 0);
    EXPECT_EQ(m_rows->scrolls, 0);
    EXPECT_FLOAT_EQ(cellBottom(0), 400) << "still hung from the top";
}

TEST_F(TableViewTest, DragScrollsAndTapsReachTheRowUnderTheFinger) {
    make({100, 150, 200, 50});
    drag({300, 300}, {300, 420});  // up by 120, less the slop the drag needs first
    EXPECT_GT(m_table->scrollOffset(), 100);
    EXPECT_LE(m_table->scrollOffset(), 120);
    EXPECT_GT(m_rows->scrolls, 0);
    EXPECT_TRUE(m_rows->touched.empty()) << "a drag is no tap";

    m_table->setScrollOffset(200);
    tap({400, 230});  // the bottom 30 units of the view: row 3 (height 50) now
    tap({400, 480});  // top of the view: row 1
    tap({400, 190});  // below the view: nothing
    tap({550, 300});  // right of the view: nothing
    EXPECT_EQ(m_rows->touched, (std::vector<int>{3, 1}));

    drag({300, 450}, {300, 100});  // down past the top: clamped
    EXPECT_FLOAT_EQ(m_table->scrollOffset(), 0);
}

TEST_F(TableViewTest, ButtonsInCellsWorkAfterScrollingAndADragTakesTheTouchFromThem) {
    make({100, 150, 200, 50});
    m_table->setScrollOffset(200);
    // Row 3's button: cell bottom at 200, button (150..250, 200..240) on screen.
    tap({200, 220});
    EXPECT_EQ(m_rows->buttons, (std::vector<int>{3}));
    EXPECT_EQ(m_rows->touched, (std::vector<int>{3})) << "the row hears the tap too";

    // A drag that starts on a button scrolls and does not press it.
    m_table->setScrollOffset(100);  // row 1's button: (150..250, 350..390)
    drag({200, 370}, {200, 250});
    EXPECT_EQ(m_rows->buttons, (std::vector<int>{3}));
    EXPECT_FLOAT_EQ(m_table->scrollOffset(), 0);

    // Row 0 hangs half above the view: its button is outside and cannot be hit there.
    m_table->setScrollOffset(80);  // row 0 spans 480..580 on screen; its button 480..520
    tap({200, 510});
    EXPECT_EQ(m_rows->buttons, (std::vector<int>{3})) << "the part above the view is clipped";
    tap({200, 490});
    EXPECT_EQ(m_rows->buttons, (std::vector<int>{3, 0}));
}

// Counts what a screen's own all-at-once handlers hear.
class CountingLayer : public engine::Layer {
public:
    void onTouchesBegan(const std::vector<engine::Touch*>&) override { ++heard; }
    void onTouchesMoved(const std::vector<engine::Touch*>&) override { ++heard; }
    void onTouchesEnded(const std::vector<engine::Touch*>&) override { ++heard; }
    int heard = 0;
};

TEST_F(TableViewTest, ADragTakenFromAButtonStaysHiddenFromTheScreenBelow) {
    make({100, 150, 200, 50});
    auto layer = engine::makeRef<CountingLayer>();
    ASSERT_TRUE(layer->init());
    layer->enableTouchesAllAtOnce();
    director().runningScene()->addChild(layer, -1);
    m_table->setScrollOffset(100);
    drag({200, 370}, {200, 250});  // starts on row 1's button
    EXPECT_EQ(layer->heard, 0) << "the button swallowed its began, so the drag stays the list's";
    drag({400, 370}, {400, 450});  // starts beside the buttons: the screen hears it too
    EXPECT_GT(layer->heard, 0);
    layer->removeFromParent();
}

TEST_F(TableViewTest, AFlungListGlidesToARestWithinItsBounds) {
    make({100, 150, 200, 50, 300, 300});
    touch(TouchPhase::Began, {300, 250});
    for (int s = 1; s <= 4; ++s) touch(TouchPhase::Moved, {300, 250.f + 40.f * float(s)});
    touch(TouchPhase::Ended, {300, 410});
    const float released = m_table->scrollOffset();
    stepFrames(120);
    EXPECT_GT(m_table->scrollOffset(), released + 100);
    EXPECT_LE(m_table->scrollOffset(), m_table->maxScrollOffset());
    const float rest = m_table->scrollOffset();
    stepFrames(10);
    EXPECT_FLOAT_EQ(m_table->scrollOffset(), rest);
}

// The wheel scrolls the list under the pointer, within its bounds; a wheel
// beside the list leaves it alone, and a list above another takes the wheel.
TEST_F(TableViewTest, TheMouseWheelScrollsTheListUnderThePointer) {
    make(std::vector<float>(10, 100.f));  // 1000 tall in a 300 view: 700 to scroll
    auto wheel = [this](Vec2 at, float lines) {
        director().queueInput(engine::ScrollEvent{.location = at, .lines = lines});
        stepFrames(1);
    };
    struct Case {
        Vec2 at;
        float lines, offsetAfter;
    };
    const Case cases[] = {
        {{300, 350}, -1.f, TableView::kWheelStep},       // towards the end
        {{300, 350}, -0.5f, 1.5f * TableView::kWheelStep},  // a touchpad's part of a notch
        {{300, 350}, 2.f, 0.f},                          // back up, held at the top
        {{50, 350}, -1.f, 0.f},                          // beside the list: nothing
        {{300, 350}, -100.f, 700.f},                     // held at the bottom
    };
    for (const auto& c : cases) {
        wheel(c.at, c.lines);
        EXPECT_FLOAT_EQ(m_table->scrollOffset(), c.offsetAfter) << c.at.x << " " << c.lines;
    }
    EXPECT_GT(m_rows->scrolls, 0);

    // A second list over the first, on the same spot, takes the wheel from it.
    Rows second(std::vector<float>(10, 100.f));
    auto top = TableView::create(&second, {400, 300});
    top->setPosition(100, 200);
    top->reloadData();
    director().runningScene()->addChild(top);
    wheel({300, 350}, 1.f);
    EXPECT_FLOAT_EQ(m_table->scrollOffset(), 700.f);
    EXPECT_FLOAT_EQ(top->scrollOffset(), 0.f);
    wheel({300, 350}, -1.f);
    EXPECT_FLOAT_EQ(m_table->scrollOffset(), 700.f);
    EXPECT_FLOAT_EQ(top->scrollOffset(), TableView::kWheelStep);
    top->removeFromParent(true);
}

TEST_F(TableViewTest, ReloadBuildsEveryCellAnewAndReturnsToTheTop) {
    make({100, 150, 200, 50});
    m_table->setScrollOffset(150);
    TableViewCell* old = m_table->cellAtIndex(0);
    engine::WeakRef<TableViewCell> oldRef(old);
    m_table->reloadData();
    stepFrames(1);
    EXPECT_EQ(m_rows->built, 8);
    EXPECT_FALSE(oldRef) << "cells are not reused";
    EXPECT_FLOAT_EQ(m_table->scrollOffset(), 0);
}

class TableViewDrawing : public render_test::RenderFixture {};

TEST_F(TableViewDrawing, CellsAreClippedToTheViewRectangle) {
    // Three 200-high red cells in a 400 x 300 view whose top edge is 280 px from the frame's top.
    struct Red : engine::TableViewDataSource {
        size_t numberOfCellsInTableView(TableView*) override { return 3; }
        Size tableCellSizeForIndex(TableView*, size_t) override { return {400, 200}; }
        RefPtr<TableViewCell> tableCellAtIndex(TableView*, size_t) override {
            auto cell = TableViewCell::create();
            auto fill = engine::ColorLayer::create(render_test::kRed);
            fill->setContentSize({400, 200});
            cell->addChild(fill);
            return cell;
        }
    } red;
    auto table = TableView::create(&red, {400, 300});
    table->setPosition(100, 700);
    table->reloadData();
    table->setScrollOffset(50);
    scene().addChild(table);
    auto frame = grabFrame();
    ASSERT_TRUE(frame);
    using render_test::pixelOf;
    using render_test::sameColor;
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 300, 300), render_test::kRed));
    EXPECT_TRUE(sameColor(pixelOf(frame.get(), 300, 575), render_test::kRed));
    EXPECT_FALSE(sameColor(pixelOf(frame.get(), 300, 275), render_test::kRed)) << "above the view";
    EXPECT_FALSE(sameColor(pixelOf(frame.get(), 300, 585), render_test::kRed)) << "below the view";
    EXPECT_FALSE(sameColor(pixelOf(frame.get(), 90, 300), render_test::kRed));
    table->removeFromParent();
}

}  // namespace

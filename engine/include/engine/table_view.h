// A vertical list of cells that scrolls by dragging or the mouse wheel. A data source says how
// many cells there are, how big each is and builds each one; a delegate hears
// which cell was touched and that the list moved. Cells fill the view from its
// top edge down; what lies outside the view rectangle is neither drawn nor
// touchable. Buttons inside cells work at any scroll position: a touch that
// moves farther than a small slop becomes a drag and is taken from them.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/node.h"

namespace engine {

class TableView;

// One row of the list. Whatever it shows is added to it as children, laid out
// in the cell's own space: (0, 0) is its bottom-left corner.
class TableViewCell : public Node {
public:
    static RefPtr<TableViewCell> create();
    bool init() override;
    size_t index() const { return m_index; }
    NodeInfo info() const override;

private:
    friend class TableView;
    size_t m_index = 0;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t numberOfCellsInTableView(TableView* table) = 0;
    virtual Size tableCellSizeForIndex(TableView* table, size_t index) = 0;
    // A new cell each call; a null cell leaves its row empty.
    virtual RefPtr<TableViewCell> tableCellAtIndex(TableView* table, size_t index) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A touch that began and ended on the cell without turning into a drag.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
    virtual void scrollViewDidScroll(TableView* table) { (void)table; }
};

class TableView : public Node {
public:
    // Distance (design units) a touch may travel and still count as a tap.
    static constexpr float kDragSlop = 12.f;
    // How far (design units) one notch of the mouse wheel scrolls.
    static constexpr float kWheelStep = 90.f;

    // The data source must outlive the view: it is normally the screen that
    // holds the view as a child. The node's anchor is its bottom-left corner.
    static RefPtr<TableView> create(TableViewDataSource* source, Size viewSize);
    ~TableView() override;

    void setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }
    // Asks the data source for every cell anew and scrolls back to the top.
    void reloadData();

    Size viewSize() const { return m_viewSize; }
    float contentHeight() const { return m_contentHeight; }
    // How far the content has moved up: 0 shows the first cell at the top,
    // maxScrollOffset() the last one at the bottom.
    float scrollOffset() const { return m_offset; }
    float maxScrollOffset() const;
    void setScrollOffset(float offset);  // clamped to [0, maxScrollOffset()]

    size_t cellCount() const { return m_cells.size(); }
    TableViewCell* cellAtIndex(size_t index) const;

    void onEnter() override;
    void onExit() override;
    bool passesTouchAt(Vec2 world) const override;
    void visit(RenderContext& ctx, const Affine& parentWorld, float parentOpacity) override;
    NodeInfo info() const override;

private:
    TableView() = default;
    void layoutCells();
    void updateVisibility();
    void startGlide();
    void stopGlide();
    bool contains(Vec2 world) const;

    TableViewDataSource* m_source = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    Size m_viewSize;
    RefPtr<Node> m_content;  // holds the cells; moves up by the offset
    std::vector<RefPtr<TableViewCell>> m_cells;  // by index; null for an empty row
    float m_contentHeight = 0.f;
    float m_offset = 0.f;

    ListenerId m_listener = 0;
    ListenerId m_wheelListener = 0;
    int m_touchId = -1;  // the touch being followed, -1 when none
    Vec2 m_touchStart;
    bool m_dragging = false;
    float m_velocity = 0.f;  // offset change of the last drag step, carried on as a glide
    double m_lastMove = 0.0;  // the director's time of that step
};

}  // namespace engine

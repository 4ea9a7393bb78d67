// The scrolling list. Every cell is built once per reload and kept; scrolling
// only moves the content node that holds them and hides the cells wholly
// outside the view, so a scrolled frame costs the visible cells alone. The
// view watches touches before the buttons in its cells (beforeDescendants)
// and takes a touch from them once it travels past the slop.
#include "engine/table_view.h"

#include <algorithm>
#include <cmath>

#include "engine/director.h"
#include "render_context.h"

namespace engine {
namespace {

const std::string kGlideKey = "engine.table.glide";
// Each frame of a glide keeps this share of the last one's distance.
constexpr float kGlideDecay = 0.92f;
// A glide stops below this speed (units a frame).
constexpr float kGlideStop = 0.5f;
// A release this long (seconds) after the last move starts no glide: the finger had stopped.
constexpr double kGlideWindow = 0.1;

}  // namespace

// ---- TableViewCell ----------------------------------------------------------------

RefPtr<TableViewCell> TableViewCell::create() {
    auto cell = makeRef<TableViewCell>();
    if (!cell->init()) return nullptr;
    return cell;
}

bool TableViewCell::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    return true;
}

NodeInfo TableViewCell::info() const { return NodeInfo{.kind = "TableViewCell"}; }

// ---- TableView ----------------------------------------------------------------------

RefPtr<TableView> TableView::create(TableViewDataSource* source, Size viewSize) {
    RefPtr<TableView> table(new TableView());
    if (!table->init()) return nullptr;
    table->m_source = source;
    table->m_viewSize = {std::max(0.f, viewSize.width), std::max(0.f, viewSize.height)};
    table->setAnchorPoint({0.f, 0.f});
    table->setContentSize(table->m_viewSize);
    table->m_content = Node::create();
    table->m_content->setAnchorPoint({0.f, 0.f});
    table->addChild(table->m_content);
    return table;
}

TableView::~TableView() {
    if (m_listener != 0 && Director::exists()) Director::get().eventDispatcher().removeListener(m_listener);
}

void TableView::reloadData() {
    stopGlide();
    m_content->removeAllChildren();
    m_cells.clear();
    m_contentHeight = 0.f;
    m_offset = 0.f;
    const size_t count = m_source != nullptr ? m_source->numberOfCellsInTableView(this) : 0;
    m_cells.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Size size = m_source->tableCellSizeForIndex(this, i);
        RefPtr<TableViewCell> cell = m_source->tableCellAtIndex(this, i);
        if (cell) {
            cell->m_index = i;
            cell->setContentSize({std::max(0.f, size.width), std::max(0.f, size.height)});
            m_content->addChild(cell);
        }
        m_cells.push_back(std::move(cell));
        m_contentHeight += std::max(0.f, size.height);
    }
    layoutCells();
    m_content->setPosition(0.f, m_viewSize.height - m_contentHeight);
    updateVisibility();
}

float TableView::maxScrollOffset() const { return std::max(0.f, m_contentHeight - m_viewSize.height); }

void TableView::setScrollOffset(float offset) {
    const float clamped = std::clamp(offset, 0.f, maxScrollOffset());
    if (clamped == m_offset) return;
    m_offset = clamped;
    m_content->setPosition(0.f, m_viewSize.height - m_contentHeight + m_offset);
    updateVisibility();
    if (m_delegate != nullptr) m_delegate->scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(size_t index) const {
    return index < m_cells.size() ? m_cells[index].get() : nullptr;
}

void TableView::layoutCells() {
    // Top down in the content node, whose height is the sum of the cells'.
    float top = m_contentHeight;
    for (const auto& cell : m_cells) {
        if (!cell) continue;
        top -= cell->contentSize().height;
        cell->setPosition(0.f, top);
    }
    m_content->setContentSize({m_viewSize.width, m_contentHeight});
}

void TableView::updateVisibility() {
    // A cell wholly above or below the view is hidden: not drawn, not touched.
    const float base = m_content->position().y;
    for (const auto& cell : m_cells) {
        if (!cell) continue;
        const float bottom = base + cell->position().y;
        const float top = bottom + cell->contentSize().height;
        cell->setVisible(top > 0.f && bottom < m_viewSize.height);
    }
}

bool TableView::contains(Vec2 world) const {
    return Rect{{0.f, 0.f}, m_viewSize}.contains(convertToNodeSpace(world));
}

bool TableView::passesTouchAt(Vec2 world) const { return contains(world); }

void TableView::visit(RenderContext& ctx, const Affine& parentWorld, float parentOpacity) {
    if (!isVisible()) return;
    ctx.pushClip(m_viewSize, parentWorld.then(nodeToParentTransform()));
    if (!ctx.isClippedAway()) Node::visit(ctx, parentWorld, parentOpacity);
    ctx.popClip();
}

void TableView::onEnter() {
    Node::onEnter();
    if (m_listener != 0) return;
    TouchListener l;
    l.beforeDescendants = true;
    // `this` is safe: the listener is removed on exit and in the destructor.
    l.began = [this](Touch& t) {
        if (m_touchId != -1 || !contains(t.location)) return false;
        stopGlide();
        m_touchId = t.id;
        m_touchStart = t.location;
        m_dragging = false;
        m_velocity = 0.f;
        return true;
    };
    l.moved = [this](Touch& t) {
        if (t.id != m_touchId) return;
        if (!m_dragging) {
            const float dx = t.location.x - m_touchStart.x, dy = t.location.y - m_touchStart.y;
            if (dx * dx + dy * dy <= kDragSlop * kDragSlop) return;
            m_dragging = true;
            // From here on the touch is a drag, no longer a press on a button.
            Director::get().eventDispatcher().takeTouch(t.id, m_listener);
        }
        const float before = m_offset;
        setScrollOffset(m_offset + (t.location.y - t.previousLocation.y));
        m_velocity = m_offset - before;
        m_lastMove = Director::get().elapsedTime();
    };
    l.ended = [this](Touch& t) {
        if (t.id != m_touchId) return;
        m_touchId = -1;
        if (m_dragging) {
            m_dragging = false;
            if (Director::get().elapsedTime() - m_lastMove <= kGlideWindow) startGlide();
            return;
        }
        if (m_delegate == nullptr || !contains(t.location)) return;
        const Vec2 local = m_content->convertToNodeSpace(t.location);
        for (const auto& cell : m_cells) {
            if (!cell) continue;
            const float bottom = cell->position().y;
            if (local.y >= bottom && local.y < bottom + cell->contentSize().height) {
                RefPtr<TableViewCell> touched = cell;  // the delegate may reload the table
                m_delegate->tableCellTouched(this, touched.get());
                return;
            }
        }
    };
    l.cancelled = [this](Touch& t) {
        if (t.id != m_touchId) return;
        m_touchId = -1;
        m_dragging = false;
    };
    m_listener = Director::get().eventDispatcher().addTouchListener(this, std::move(l));
    // The wheel over the view scrolls it, a few rows' worth a notch.
    m_wheelListener = Director::get().eventDispatcher().addScrollListener(this, {[this](Vec2 at, float lines) {
        if (!contains(at)) return false;
        stopGlide();
        setScrollOffset(m_offset - lines * kWheelStep);
        return true;
    }});
}

void TableView::onExit() {
    if (Director::exists()) {
        if (m_listener != 0) Director::get().eventDispatcher().removeListener(m_listener);
        if (m_wheelListener != 0) Director::get().eventDispatcher().removeListener(m_wheelListener);
    }
    m_listener = m_wheelListener = 0;
    m_touchId = -1;
    m_dragging = false;
    stopGlide();
    Node::onExit();
}

void TableView::startGlide() {
    if (std::fabs(m_velocity) < kGlideStop) return;
    schedule(kGlideKey, [this](float) {
        m_velocity *= kGlideDecay;
        const float before = m_offset;
        setScrollOffset(m_offset + m_velocity);
        if (std::fabs(m_velocity) < kGlideStop || m_offset == before) stopGlide();
    });
}

void TableView::stopGlide() {
    m_velocity = 0.f;
    unschedule(kGlideKey);
}

NodeInfo TableView::info() const { return NodeInfo{.kind = "TableView"}; }

}  // namespace engine

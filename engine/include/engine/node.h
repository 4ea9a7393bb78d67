// The scene-graph node. A parent owns its children (RefPtr); a child knows its
// parent only as a plain back pointer that the parent clears on removal.
// Children draw in order of local z, then insertion. Schedulers and actions of
// a node run only while it is running (in the running scene, not paused).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Action;
class RenderContext;

// What the scene dump shows of a node beyond its transform.
struct NodeInfo {
    std::string kind = "Node";
    std::optional<std::string> texture;  // pictures and buttons
    std::optional<std::string> text;     // labels
    std::optional<bool> enabled;         // buttons
};

class Node : public Ref {
public:
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

    Node();
    ~Node() override;

    static RefPtr<Node> create();

    // Creation hook; subclasses chain to it first. Returns success.
    virtual bool init();

    // Transform and looks.
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 position() const { return m_position; }
    void setAnchorPoint(Vec2 a);
    Vec2 anchorPoint() const { return m_anchor; }
    virtual void setContentSize(Size s);
    Size contentSize() const { return m_contentSize; }
    void setScale(float s);
    void setScaleX(float s);
    void setScaleY(float s);
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    float scale() const { return m_scaleX; }  // x scale, as the uniform one
    void setRotation(float degrees);          // clockwise, like the platform's
    float rotation() const { return m_rotation; }
    virtual void setOpacity(uint8_t o);
    uint8_t opacity() const { return m_opacity; }
    virtual void setColor(Color3 c);
    Color3 color() const { return m_color; }
    void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    void setTag(int t) { m_tag = t; }
    int tag() const { return m_tag; }
    int localZOrder() const { return m_localZ; }
    void setLocalZOrder(int z);

    // Tree.
    void addChild(RefPtr<Node> child);  // z = the child's own local z (0 unless set)
    void addChild(RefPtr<Node> child, int z);
    void addChild(RefPtr<Node> child, int z, int tag);
    Node* parent() const { return m_parent; }
    // In draw order (z, then arrival).
    const std::vector<RefPtr<Node>>& children() const {
        sortChildren();
        return m_children;
    }
    size_t childCount() const { return m_children.size(); }
    Node* childByTag(int tag) const;
    // Removal with cleanup stops the node's actions and schedules. The node is
    // freed after the current frame step at the earliest.
    void removeFromParent(bool cleanup = true);
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);

    // Running state: set while the node is in the running scene.
    bool isRunning() const { return m_running; }
    virtual void onEnter();
    virtual void onExit();
    // Pause and resume this node's schedules and actions (not its children's).
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    // Stops actions and schedules of this node and its whole subtree.
    void cleanup();

    // Scheduling. `key` names the callback for unschedule. Interval 0 means
    // every frame. A callback may unschedule itself or others.
    using Callback = std::function<void(float)>;
    void schedule(const std::string& key, Callback fn, float interval = 0.f,
                  unsigned repeat = kRepeatForever, float delay = 0.f);
    void scheduleOnce(const std::string& key, Callback fn, float delay);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAll();
    void scheduleUpdate();  // calls update(dt) every frame
    void unscheduleUpdate();
    virtual void update(float dt);

    // Actions. The node keeps its running actions alive.
    Action* runAction(RefPtr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t runningActionCount() const;

    // Coordinates.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Vec2 convertToWorldSpace(Vec2 p) const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Rect boundingBox() const;  // in the parent's space

    // Drawing: visit draws this node between its negative-z and other children.
    virtual void visit(RenderContext& ctx, const Affine& parentWorld, float parentOpacity);
    virtual void draw(RenderContext& ctx, const Affine& world, float opacity);

    virtual NodeInfo info() const;

    // Whether a touch at this world point may reach listeners below this node
    // (a clipping node refuses touches outside its rectangle).
    virtual bool passesTouchAt(Vec2 world) const {
        (void)world;
        return true;
    }

    // Order of arrival, for stable draw order among equal z.
    uint64_t arrivalOrder() const { return m_arrival; }
    // Children sorted for drawing (z, then arrival).
    void sortChildren() const;

private:
    void setParent(Node* p) { m_parent = p; }
    void detachChild(size_t index, bool cleanup);

    Vec2 m_position;
    Vec2 m_anchor{0.5f, 0.5f};
    Size m_contentSize;
    float m_scaleX = 1.f, m_scaleY = 1.f, m_rotation = 0.f;
    uint8_t m_opacity = 255;
    Color3 m_color;
    bool m_visible = true;
    bool m_running = false;
    bool m_paused = false;
    int m_tag = -1;
    int m_localZ = 0;
    uint64_t m_arrival = 0;
    Node* m_parent = nullptr;
    mutable bool m_childrenDirty = false;
    mutable std::vector<RefPtr<Node>> m_children;
};

}  // namespace engine

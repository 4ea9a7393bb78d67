// Scene: a root node the director runs. Layer: a full-size node that can take
// all-at-once touches and the back key through virtual handlers.
#pragma once

#include <vector>

#include "engine/input.h"
#include "engine/node.h"

namespace engine {

class Scene : public Node {
public:
    static RefPtr<Scene> create();
    bool init() override;
    NodeInfo info() const override;
};

class Layer : public Node {
public:
    static RefPtr<Layer> create();
    ~Layer() override;
    bool init() override;  // content size = the visible size, anchor (0, 0)
    NodeInfo info() const override;

    // Registers the four touch handlers below with scene-graph priority.
    void enableTouchesAllAtOnce();
    void setKeyboardEnabled(bool enabled);
    bool isKeyboardEnabled() const { return m_keyListener != 0; }
    // Keys this layer hears go no further down the scene graph.
    void setKeyboardSwallows(bool swallows);

    virtual void onTouchesBegan(const std::vector<Touch*>& touches);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches);
    virtual void onKeyPressed(int code);
    virtual void onKeyReleased(int code);

private:
    ListenerId m_touchListener = 0;
    ListenerId m_keyListener = 0;
    bool m_keySwallows = false;
};

// A layer filled with one colour (overlays, shading).
class ColorLayer : public Layer {
public:
    static RefPtr<ColorLayer> create(Color4 color);
    void draw(RenderContext& ctx, const Affine& world, float opacity) override;
    NodeInfo info() const override;
};

}  // namespace engine

// Scene and Layer: full-size nodes at the origin. A layer's touch and key
// handlers are listeners owned by the layer, removed with it. ColorLayer's
// drawing lives with the renderer; its colour is the node's colour and opacity.
#include "engine/scene.h"

#include "engine/director.h"

namespace engine {

// A scene whose init() fails is released here and the caller gets null.
RefPtr<Scene> Scene::create() {
    auto s = makeRef<Scene>();
    if (!s->init()) return nullptr;
    return s;
}

bool Scene::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    setPosition(0.f, 0.f);
    // The size is read once, at init; with no Director the node keeps the size it had.
    if (Director::exists()) setContentSize(Director::get().visibleSize());
    return true;
}

NodeInfo Scene::info() const { return NodeInfo{.kind = "Scene"}; }

RefPtr<Layer> Layer::create() {
    auto l = makeRef<Layer>();
    if (!l->init()) return nullptr;
    return l;
}

// The listeners capture `this`, so they must not outlive the layer. If the Director is already
// gone there is no dispatcher to remove them from, and asking for it is avoided.
Layer::~Layer() {
    if (!Director::exists()) return;
    auto& events = Director::get().eventDispatcher();
    if (m_touchListener != 0) events.removeListener(m_touchListener);
    if (m_keyListener != 0) events.removeListener(m_keyListener);
}

bool Layer::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    setPosition(0.f, 0.f);
    if (Director::exists()) setContentSize(Director::get().visibleSize());
    return true;
}

NodeInfo Layer::info() const { return NodeInfo{.kind = "Layer"}; }

// An id of 0 means not registered, so a second call adds no second listener. The registration then
// lasts until the destructor.
void Layer::enableTouchesAllAtOnce() {
    if (m_touchListener != 0) return;
    // `this` is safe: the listener goes away with the layer.
    TouchesListener l;
    l.began = [this](const std::vector<Touch*>& t) { onTouchesBegan(t); };
    l.moved = [this](const std::vector<Touch*>& t) { onTouchesMoved(t); };
    l.ended = [this](const std::vector<Touch*>& t) { onTouchesEnded(t); };
    l.cancelled = [this](const std::vector<Touch*>& t) { onTouchesCancelled(t); };
    m_touchListener = Director::get().eventDispatcher().addTouchesListener(this, std::move(l));
}

// Repeating the current state does nothing: enabling twice keeps one listener, and disabling
// without one is harmless.
void Layer::setKeyboardEnabled(bool enabled) {
    auto& events = Director::get().eventDispatcher();
    if (enabled && m_keyListener == 0) {
        KeyListener l;
        l.pressed = [this](int code) { onKeyPressed(code); };
        l.released = [this](int code) { onKeyReleased(code); };
        // The flag is copied at registration; a later change to m_keySwallows does not reach this
        // listener by itself.
        l.swallow = m_keySwallows;
        m_keyListener = events.addKeyListener(this, std::move(l));
    } else if (!enabled && m_keyListener != 0) {
        events.removeListener(m_keyListener);
        // Back to 0, so the layer can be enabled again and the destructor does not remove the same
        // id twice.
        m_keyListener = 0;
    }
}

// With no key listener the flag is only stored, and the next enabling picks it up. With one, the
// flag must be set before the listener is replaced, because registration reads it; the layer then
// holds a new id.
void Layer::setKeyboardSwallows(bool swallows) {
    if (swallows == m_keySwallows) return;
    m_keySwallows = swallows;
    if (m_keyListener == 0) return;
    setKeyboardEnabled(false);  // registered again with the new flag
    setKeyboardEnabled(true);
}

// The handlers do nothing here, so a registered listener can deliver events the layer has no use
// for.
void Layer::onTouchesBegan(const std::vector<Touch*>&) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&) {}
void Layer::onKeyPressed(int) {}
void Layer::onKeyReleased(int) {}

// The alpha becomes the node's opacity, apart from the colour: {0, 0, 0, 128} gives a black layer
// with opacity 128.
RefPtr<ColorLayer> ColorLayer::create(Color4 color) {
    auto l = makeRef<ColorLayer>();
    if (!l->init()) return nullptr;
    l->setColor({color.r, color.g, color.b});
    l->setOpacity(color.a);
    return l;
}

NodeInfo ColorLayer::info() const { return NodeInfo{.kind = "ColorLayer"}; }

}  // namespace engine

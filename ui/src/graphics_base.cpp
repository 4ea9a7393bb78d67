// GraphicsBase: design coordinates, widget factories and the z-order rule,
// message bubbles, the dialog convention and the bitmap-font counting label.
#include "ui/graphics_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/notification_center.h"
#include "engine/scheduler.h"
#include "engine/texture_cache.h"

using engine::Director;
using engine::Node;
using engine::RefPtr;
using engine::Vec2;

// Gives screens and dialogs a design space with y down from the top-left corner, and turns it into
// engine positions with y up. One of the initBase forms has to run first, because it sets the
// size, origin and scale that both placement rules read. The factories build a widget, place it by
// one of those rules and hand it to addWidget, which picks its z-order. Message bubbles go through
// the same factories, are shifted to stay in view, then rise and remove themselves. The counting
// label keeps its progress in the fCount fields, which the counter in the effects code shares, so
// a screen can run one count at a time.
const char* const GraphicsBase::fontName = "Arial Bold";
const char* const GraphicsBase::fontname = "Arial Bold";
const char* const GraphicsBase::BMfontName = "fonts/font2.fnt";

namespace {

constexpr const char* kAdvertFont = "fonts/advertregular.ttf";
constexpr const char* kCountKey = "updateLabel";

// Prints without decimals. The largest float has 39 digits before the point, so 64 bytes hold any
// finite value with its sign.
std::string formatRounded(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
    return buf;
}

}  // namespace

GraphicsBase::GraphicsBase() = default;

GraphicsBase::~GraphicsBase() {
    // Covers what was registered under `observer`, which may be another pointer than `this`; the
    // call after it covers `this`.
    removeCallback();
    // Observers are plain pointers: whatever this screen subscribed to, and
    // under whichever names it recorded, no post may reach it once it is gone.
    if (Director::exists()) Director::get().notifications().removeAllObservers(this);
    // The pictures of a closed screen go as soon as nothing draws them.
    if (Director::exists()) Director::get().requestTexturePurge();
}

// Runs only the layer's own init, not initBase: fHeight stays 0 and the scales stay 1, so a design
// y of 20 lands 20 below the origin.
RefPtr<GraphicsBase> GraphicsBase::create() {
    auto layer = engine::makeRef<GraphicsBase>();
    return layer->init() ? layer : nullptr;
}

float GraphicsBase::fontUnit() {
    float designWidth = Director::get().visibleSize().width;
    return designWidth / 480.f * 21.f;
}

// Truncates rather than rounds: with a unit of 35, k = 1.5 gives 52.5 and returns 52.
int GraphicsBase::fontSize(double k) {
    return static_cast<int>(static_cast<double>(fontUnit()) * k);
}

// An empty action also turns key swallowing off, so the key can travel on to whatever lies below.
void GraphicsBase::setBackAction(std::function<void()> action) {
    backAction = std::move(action);
    setKeyboardSwallows(static_cast<bool>(backAction));
}

void GraphicsBase::onKeyReleased(int code) {
    if (code != engine::kKeyBack || bDialogOpen || !backAction) return;
    // The action may close this screen: keep it alive until it returns.
    auto self = engine::retain(this);
    // Run a copy: the action may call setBackAction, which would replace the stored function while
    // it is still executing.
    auto action = backAction;
    action();
}

// A screen prepared again starts its z counter and dialog state afresh.
void GraphicsBase::resetScreenState() {
    // Clearing parentScreen and bDialogOpen here means an opener has to set its links after the
    // dialog's init. The snow list holds weak references, so dropping it removes no flake from the
    // screen.
    nNextZ = 0;
    parentScreen.reset();
    bDialogOpen = false;
    snowTextures.reset();
    snowFlakes.reset();
    nSnowTicks = 0;
}

bool GraphicsBase::initBase() {
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);
    resetScreenState();
    visibleSize = Director::get().visibleSize();
    visibleOrigin = Director::get().visibleOrigin();
    fWidth = visibleSize.width;
    fHeight = visibleSize.height;
    nWidth = static_cast<int>(fWidth);
    nHeight = static_cast<int>(fHeight);
    // The scale only makes up for the truncation to whole units: a width of 800.5 gives 800 /
    // 800.5, just under 1. The visible size must not be zero, as it is the divisor.
    fScaleX = static_cast<float>(nWidth) / fWidth;
    fScaleY = static_cast<float>(nHeight) / fHeight;
    return true;
}

// For areas of a chosen size. Placement uses the size cut to whole units, so the scale comes out
// as 1; w and h must be at least 1, or the division is 0 / 0. The content size keeps the uncut
// values.
bool GraphicsBase::initBase(float w, float h) {
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);
    visibleSize = Director::get().visibleSize();
    visibleOrigin = Director::get().visibleOrigin();
    nWidth = static_cast<int>(w);
    nHeight = static_cast<int>(h);
    fWidth = static_cast<float>(nWidth);
    fHeight = static_cast<float>(nHeight);
    fScaleX = fWidth / fWidth;
    fScaleY = fHeight / fHeight;
    resetScreenState();
    setContentSize({w, h});
    setAnchorPoint({0.f, 0.f});
    return true;
}

// Returns where the centre of a widget goes when its top-left corner is at (x, y). With origin 0,
// scale 1 and height 480, a 100 by 40 picture at (10, 20) gets x = 10 + 50 = 60 and y = 480 - (20
// + 20) = 440.
Vec2 GraphicsBase::cornerToEngine(float x, float y, engine::Size content) const {
    return {visibleOrigin.x + (x + content.width * 0.5f) * fScaleX,
            visibleOrigin.y + fHeight - (y + content.height * 0.5f) * fScaleY};
}

// Takes the point as it is, with no half-size shift: at height 480, origin 0 and scale 1, (10, 20)
// becomes (10, 460).
Vec2 GraphicsBase::centreToEngine(float x, float y) const {
    return {visibleOrigin.x + x * fScaleX, visibleOrigin.y + fHeight - y * fScaleY};
}

void GraphicsBase::addWidget(RefPtr<Node> widget, Node* parent) {
    if (parent) {
        // Under a parent the z follows its current child count: the first child gets 1, the second
        // 2. This path leaves nNextZ alone.
        int z = static_cast<int>(parent->childCount()) + 1;
        parent->addChild(std::move(widget), z);
    } else {
        // On the screen itself z comes from a counter that does not drop when widgets are removed,
        // so a later widget gets a higher z than the earlier ones added this way.
        addChild(std::move(widget), nNextZ);
        ++nNextZ;
    }
}

engine::MenuItemImage* GraphicsBase::addButton(float x, float y, const std::string& normal,
                                               const char* selected, const char* disabled,
                                               ButtonCallback callback, Node* parent) {
    // Only null falls back, in a chain: no selected picture means the normal one, and no disabled
    // picture means whatever selected resolved to.
    std::string sel = selected ? selected : normal;
    std::string dis = disabled ? disabled : sel;
    auto item = engine::MenuItemImage::create(normal, sel, dis, std::move(callback));
    item->setPosition(cornerToEngine(x, y, item->contentSize()));
    auto menu = engine::Menu::create({item});
    // The item's position is relative to its menu, so the menu must sit at the parent's origin for
    // the computed point to hold. It is the menu that takes part in the z-order.
    menu->setPosition(0.f, 0.f);
    addWidget(menu, parent);
    return item.get();
}

engine::Sprite* GraphicsBase::addGraphics(float x, float y, const std::string& file, Node* parent) {
    auto sprite = engine::Sprite::create(file);
    sprite->setScaleX(fScaleX);
    sprite->setScaleY(fScaleY);
    // Uses the unscaled content size, since cornerToEngine applies the scale itself. A caller that
    // sets its own scale afterwards replaces fScaleX and fScaleY without moving the sprite's
    // position.
    sprite->setPosition(cornerToEngine(x, y, sprite->contentSize()));
    addWidget(sprite, parent);
    return sprite.get();
}

engine::Label* GraphicsBase::addLabel(float x, float y, const std::string& text,
                                      const std::string& font, int size, Node* parent) {
    // Only the one advert font is honoured; every other name is the house font.
    const std::string chosen = font == kAdvertFont ? font : std::string(fontName);
    // The size is enlarged by a tenth: 20 becomes 22.
    auto label = engine::Label::createWithTTF(
        text, chosen, static_cast<float>(static_cast<double>(size) * 1.1), {},
        engine::HAlign::Center, engine::VAlign::Top);
    label->setPosition(centreToEngine(x, y));
    addWidget(label, parent);
    return label.get();
}

engine::Label* GraphicsBase::addLabel(float x, float y, const std::string& text, int size,
                                      Node* parent) {
    return addLabel(x, y, text, fontName, size, parent);
}

engine::BMLabel* GraphicsBase::addBMLabel(float x, float y, const std::string& text, int size,
                                          Node* parent) {
    auto label = engine::BMLabel::create(text, BMfontName, 0.f, engine::HAlign::Left, {});
    label->setPosition(centreToEngine(x, y));
    addWidget(label, parent);
    // Size is turned into a scale of the bitmap font relative to the font unit: at a unit of 35,
    // size 35 gives 1.6 and size 21 gives 0.96.
    label->setScale(static_cast<float>(static_cast<double>(size) * 1.6 /
                                       static_cast<double>(fontUnit())));
    return label.get();
}

// The callback captures this screen, so the bubble should be one of its own children, as it is for
// the three showMessageBubble forms.
void GraphicsBase::riseAndRemove(Node* bubble, float duration, float distance) {
    bubble->runAction(engine::Sequence::create(
        {engine::MoveBy::create(duration, {0.f, distance}),
         engine::CallFuncN::create([this](Node* n) { removeMessageBubble(n); })}));
}

void GraphicsBase::keepBubbleOnScreen(Node* bubble, float rise, float margin) const {
    if (bubble == nullptr) return;
    // The bubble's box in this screen's space, where it starts and (rise
    // higher) where it ends.
    engine::Rect box = bubble->boundingBox();
    // A negative margin counts as none, so it can't shrink the box.
    margin = std::max(0.f, margin);
    box.origin.x -= margin;
    box.origin.y -= margin;
    box.size.width += 2 * margin;
    box.size.height += 2 * margin;
    const float left = 0.f, right = fWidth, bottom = 0.f, top = fHeight - fBubbleTopMargin;
    float dx = 0.f, dy = 0.f;
    // A box as wide as the screen or wider can't fit, so it is centred; otherwise it moves just
    // far enough. A box starting at x = -10 shifts right by 10.
    if (box.size.width >= right - left) dx = (left + right) / 2 - (box.origin.x + box.size.width / 2);
    else if (box.origin.x < left) dx = left - box.origin.x;
    else if (box.origin.x + box.size.width > right) dx = right - (box.origin.x + box.size.width);
    // The limit is tested at the end of the rise: a box at y = 400, 40 high and rising 100,
    // reaches 540, so under a top of 480 it starts 60 lower.
    const float highest = box.origin.y + box.size.height + std::max(0.f, rise);
    if (highest > top) dy = top - highest;
    // Checked last so that the bottom edge wins: if both limits can't be met, the bubble starts
    // fully above the bottom and may pass the top.
    if (box.origin.y + dy < bottom) dy = bottom - box.origin.y;
    if (dx != 0.f || dy != 0.f) bubble->setPosition(bubble->position().x + dx, bubble->position().y + dy);
}

engine::Label* GraphicsBase::showMessageBubble(float x, float y, const std::string& text, int size,
                                               float rise) {
    auto* label = addLabel(x, y, text, size, this);
    label->setTextColor({255, 255, 255, 255});
    // The check must use the same distance as the move, here the caller's rise plus 50, and must
    // come first because the move is relative to where the bubble stands.
    keepBubbleOnScreen(label, rise + 50.f);
    riseAndRemove(label, 3.0f, rise + 50.f);
    return label;
}

engine::BMLabel* GraphicsBase::showMessageBubbleBM(float x, float y, const std::string& text,
                                                   int size, float rise) {
    auto* label = addBMLabel(x, y, text, size);
    keepBubbleOnScreen(label, rise);
    riseAndRemove(label, 1.4f, rise);
    return label;
}

engine::BMLabel* GraphicsBase::showMessageBubbleBMLong(float x, float y, const std::string& text,
                                                       int size, float rise) {
    auto* label = addBMLabel(x, y, text, size);
    keepBubbleOnScreen(label, rise);
    riseAndRemove(label, 5.0f, rise);
    return label;
}

void GraphicsBase::removeMessageBubble(Node* node) {
    if (node) node->removeFromParent(true);
}

void GraphicsBase::removeDialogZoomed(GraphicsBase* dialog) {
    if (!dialog) return;
    // The opener is released before the shrink starts, so its back key works again during those
    // 0.3 seconds. An opener already gone is skipped.
    if (auto* opener = dialog->parentScreen.get()) opener->bDialogOpen = false;
    // The caller may go before the animation ends (it need not be the
    // dialog's ancestor): the last step needs only the dialog it runs on.
    dialog->runAction(engine::Sequence::create(
        {engine::ScaleTo::create(0.3f, 0.1f), engine::CallFuncN::create([](Node* n) {
             // The cast holds because the sequence runs on the dialog, which makes it the node
             // passed in.
             if (auto* d = static_cast<GraphicsBase*>(n)) d->removeDialogZoomedDone(n);
         })}));
}

void GraphicsBase::removeDialogZoomedDone(Node* node) {
    if (node) node->removeFromParent(true);
}

// Names are popped as they are unsubscribed, so a second call finds nothing to do.
void GraphicsBase::removeCallback() {
    if (observedNames.empty() || !observer || !Director::exists()) return;
    auto& centre = Director::get().notifications();
    while (!observedNames.empty()) {
        centre.removeObserver(observer, observedNames.back());
        observedNames.pop_back();
    }
}

// Counts from the number now shown to the target. From "100" to 200 in 4 steps the step is 25, and
// the label shows 125, 150, 175 and 200; the first of these appears at once.
void GraphicsBase::updateLabelText(engine::BMLabel* label, double target, int steps) {
    if (!label) return;
    fCountTarget = static_cast<float>(target);
    fCountSteps = static_cast<float>(steps);
    // The label's number: its leading digits, 0 when it has none.
    const double current = std::atoi(label->string().c_str());
    const float diff = static_cast<float>(target - current);
    fCountStep = diff / fCountSteps;
    countLabelBM = label;
    if (diff == 0.f) return;
    // Schedule before the first direct step: with a single step that call finishes the count and
    // unschedules, which would come too early the other way round.
    schedule(kCountKey, [this](float dt) { updateLabel(dt); }, 0.f);
    updateLabel(0.f);
}

// Works back from the target by the steps left, so rounding does not build up and the last text is
// the exact target. The test against zero needs a whole step count of at least 1.
std::string GraphicsBase::nextCountText(bool& finished) {
    fCountSteps -= 1.f;
    finished = fCountSteps == 0.f;
    return formatRounded(finished ? fCountTarget : fCountTarget - fCountStep * fCountSteps);
}

void GraphicsBase::updateLabel(float) {
    bool finished = false;
    const std::string text = nextCountText(finished);
    // Kept apart from the label check, so a count whose label has gone still runs out and stops.
    if (finished) unschedule(kCountKey);
    if (auto* label = countLabelBM.get()) label->setString(text);
}

std::string GraphicsBase::getBackupData() { return {}; }

bool GraphicsBase::restoreData(std::string) { return true; }

void GraphicsBase::notificationScore(int, const std::string*) {}

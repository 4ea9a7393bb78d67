// GraphicsBase: the base of every screen and dialog. It gives a screen a
// design coordinate system from its top-left corner (y down), factories that
// place pictures, buttons and labels by it with a deterministic z-order,
// rising message bubbles, the dialog convention and the counting label.
// Buttons are menu items in their own menus, which handle their own touches;
// the base itself intercepts no touches.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "engine/sprite.h"

// One coin of the coin burst.
class stardetail : public engine::Ref {
public:
    engine::WeakRef<engine::Sprite> sprite;
};

class GraphicsBase : public engine::Layer {
public:
    using ButtonCallback = std::function<void(engine::Node* sender)>;

    GraphicsBase();
    ~GraphicsBase() override;

    static engine::RefPtr<GraphicsBase> create();  // a plain layer (piece layers, cells)

    bool initBase();                  // the whole visible area
    bool initBase(float w, float h);  // an area of the given size (dialogs, pieces)

    // The back key (Escape on a desktop) does what this screen's or dialog's
    // close button does; the key then goes no further down. While a dialog
    // of this screen is open, the dialog has it.
    void setBackAction(std::function<void()> action);
    void onKeyReleased(int code) override;

    // Factories. Positions are design units from the area's top-left corner.
    // A null/empty parent adds to the screen itself.
    engine::MenuItemImage* addButton(float x, float y, const std::string& normal,
                                     const char* selected, const char* disabled,
                                     ButtonCallback callback, engine::Node* parent = nullptr);
    template <class T>
    engine::MenuItemImage* addButton(float x, float y, const std::string& normal,
                                     const std::string& selected, const std::string& disabled,
                                     T* target, void (T::*member)(engine::Node*),
                                     engine::Node* parent = nullptr) {
        return addButton(x, y, normal, selected.c_str(), disabled.c_str(),
                         [target, member](engine::Node* s) { (target->*member)(s); }, parent);
    }
    engine::Sprite* addGraphics(float x, float y, const std::string& file,
                                engine::Node* parent = nullptr);
    engine::Label* addLabel(float x, float y, const std::string& text, const std::string& font,
                            int size, engine::Node* parent = nullptr);
    engine::Label* addLabel(float x, float y, const std::string& text, int size,
                            engine::Node* parent = nullptr);
    engine::BMLabel* addBMLabel(float x, float y, const std::string& text, int size,
                                engine::Node* parent = nullptr);

    engine::Label* showMessageBubble(float x, float y, const std::string& text, int size, float rise);
    engine::BMLabel* showMessageBubbleBM(float x, float y, const std::string& text, int size, float rise);
    engine::BMLabel* showMessageBubbleBMLong(float x, float y, const std::string& text, int size,
                                             float rise);
    void removeMessageBubble(engine::Node* node);
    // Moves a bubble just made so that, all the way up its rise, it stays
    // inside the screen and below fBubbleTopMargin, with `margin` (design
    // units) of its own around it (a panel behind the text).
    void keepBubbleOnScreen(engine::Node* bubble, float rise, float margin = 0.f) const;

    void removeDialogZoomed(GraphicsBase* dialog);
    void removeDialogZoomedDone(engine::Node* node);
    void removeCallback();

    void updateLabelText(engine::BMLabel* label, double target, int steps);
    void updateLabel(float dt);

    // Timed effects any screen can start on itself.
    void updateLabelText1(engine::Label* label, float target, int steps);  // counts 0 → target
    void updateLabel1(float dt);
    void showSnowFlakes();
    void randomSnow(float dt);
    void spriteMoveFinished(engine::Node* node);
    void stopSnowFalling();
    void showStarBurstIncrement(float x, float y, const std::string& caption, int size, int target);
    void newanimation(float dt);
    void Drawstar();
    void movestar(float dt);
    void movedone1(engine::Node* node);
    // An endless sweep of the sprite across the screen; types 1 to 4.
    void animateGraphics1(engine::Sprite* sprite, float t1, float t2, int type);

    // Hooks, in slot order.
    virtual std::string getBackupData();
    virtual bool restoreData(std::string text);
    virtual void notificationScore(int value, const std::string* text);

    // The font unit: design width / 480 * 21 (35 at 800 wide).
    static float fontUnit();
    // trunc(unit * k), the product in double precision.
    static int fontSize(double k);

    // Engine position of a design point by the two placement rules.
    engine::Vec2 cornerToEngine(float x, float y, engine::Size content) const;
    engine::Vec2 centreToEngine(float x, float y) const;

    static const char* const fontName;    // "Arial Bold"
    static const char* const fontname;    // "Arial Bold"
    static const char* const BMfontName;  // "fonts/font2.fnt"

    int nWidth = 0, nHeight = 0;
    float fScaleX = 1.f, fScaleY = 1.f;
    engine::Size visibleSize;
    engine::Vec2 visibleOrigin;
    float fWidth = 0.f, fHeight = 0.f;
    int nNextZ = 0;
    bool bDialogOpen = false;
    // Design units from the top that bubbles keep clear of (a score row).
    float fBubbleTopMargin = 0.f;
    engine::WeakRef<GraphicsBase> parentScreen;
    // Snow lists (visual effects); created when snow starts. The screen owns
    // the flakes through its children; the list only finds them again.
    std::unique_ptr<std::vector<std::string>> snowTextures;
    std::unique_ptr<std::vector<engine::WeakRef<engine::Sprite>>> snowFlakes;
    int nSnowTicks = 0;
    std::vector<std::string> observedNames;
    float fCountTarget = 0.f, fCountStep = 0.f, fCountSteps = 0.f;
    engine::WeakRef<engine::Label> countLabelTTF;
    const void* observer = nullptr;
    engine::WeakRef<engine::BMLabel> countLabelBM;
    engine::WeakRef<engine::BMLabel> burstCountLabel;
    engine::WeakRef<engine::Label> burstCaption;
    int nBurstValue = 0, nBurstTarget = 0;
    std::vector<engine::RefPtr<stardetail>> starList;
    std::function<void()> backAction;

protected:
    // Adds a widget by the z-order rule.
    void addWidget(engine::RefPtr<engine::Node> widget, engine::Node* parent);
    void resetScreenState();
    // One step of the count both counting labels share: the text to show, and
    // whether the count has reached its target with it.
    std::string nextCountText(bool& finished);
    // A bubble's life: rise by `distance` over `duration`, then leave the screen.
    void riseAndRemove(engine::Node* bubble, float duration, float distance);
};

// The shape of every screen's static scene(): a scene holding one new screen
// of type T when its creation hook succeeds, an empty scene otherwise.
template <class T>
engine::RefPtr<engine::Scene> makeScreenScene() {
    auto scene = engine::Scene::create();
    auto layer = engine::makeRef<T>();
    if (layer->init()) scene->addChild(layer);
    return scene;
}

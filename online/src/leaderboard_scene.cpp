// LeaderboardScene: creation by mode, the widget builders every mode uses,
// the leaderboard frame with its tab bar, tab switching and leaving.
#include "online/leaderboard_scene.h"

#include <cstdio>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/notification_center.h"
#include "online/login_dialog.h"

using engine::Node;

// Picks what init() builds: 0 the leaderboard, 1 the coin store, 2 the challenge board. It is
// static, so it has to hold the wanted mode before init() runs. With other values init() still
// succeeds but builds no form and sets no back action.
int LeaderboardScene::UIType = 0;
// Adds the Richest tab. The bar then has six buttons of 130 units instead of five of 160, so the
// total width stays nearly the same (780 against 800).
bool LeaderboardScene::bRichest = false;
int LeaderboardScene::conversionRate = 1000;
// Folder prefix for the pictures. Callers copy it into a std::string first, because two plain C
// strings cannot be joined with +.
const char* const LeaderboardScene::pref = "leaderboard/";
const char* const LeaderboardScene::fontName = "Arial Bold";

namespace {

// Corners of the stretched pictures keep this size (texture pixels).
constexpr engine::Insets kSliceInsets{24, 24, 24, 24};
// Button captions: one line in the face less this padding, no taller than
// the face's inner height, shrunk to this share of the text size at most.
constexpr float kCaptionPadding = 18.f;
constexpr float kCaptionHeight = 60.f;
constexpr float kCaptionFloor = 0.6f;

engine::NotificationCenter& centre() { return engine::Director::get().notifications(); }

}  // namespace

// Returns a scene in every case: when init() fails the scene is simply empty, and the layer goes
// away with its last reference here.
engine::RefPtr<engine::Scene> LeaderboardScene::scene() {
    auto scene = engine::Scene::create();
    auto layer = engine::makeRef<LeaderboardScene>();
    if (layer->init()) scene->addChild(layer);
    return scene;
}

// This name is subscribed here and not with the others in getBackGroundLayer, so it is heard in
// every mode. Its handler does nothing until a score label exists.
LeaderboardScene::LeaderboardScene() {
    subscribe("updatescore", &LeaderboardScene::scoreUpdateNotification);
}

// Gives up a device-key request this instance still has out, so that another instance may ask
// again. A request made by a different instance is left alone.
LeaderboardScene::~LeaderboardScene() {
    forgetDevKeyRequest(this);
    // closeCallback drops the other names; a scene left any other way drops them here.
    if (engine::Director::exists()) centre().removeAllObservers(this);
}

// Turns a member function into an observer registered under this object. A notification without a
// payload reaches the handler as an empty string. The stored lambda holds a bare `this`, so the
// registration must not outlive the object; the destructor removes whatever is left.
void LeaderboardScene::subscribe(const char* name, void (LeaderboardScene::*handler)(const std::string&)) {
    centre().addObserver(this, name, [this, handler](const auto& p) { (this->*handler)(p.value_or("")); });
}

void LeaderboardScene::unsubscribe(const char* name) { centre().removeObserver(this, name); }

// Clears the state of an earlier form, then builds the one UIType asks for. The resets must come
// before the switch, since the builders fill the same members.
bool LeaderboardScene::init() {
    if (!initBase()) return false;
    statusLabel.reset();
    listMessageLabel.reset();
    loginButtonLabel.reset();
    accountDialog.reset();
    bQuiet = false;
    nPendingAction = -1;
    char text[64];
    // The score travels as text from here on, rounded to a whole number: 1234.0 becomes "1234".
    // startMode keeps it as scoreText, and scoreValue() turns it back into a number when a score
    // is posted.
    std::snprintf(text, sizeof text, "%.0f", gameData::getData()->xppoints);
    switch (UIType) {
        case 0: getBackGroundLayer(false, text); break;
        case 1: getCoinStoreLayer(text); break;
        case 2: getChallengeLayer(text); break;
        default: break;
    }
    // Every visible form has a Close button.
    if (UIType >= 0 && UIType <= 2) setBackAction([this] { closeCallback(); });
    return true;
}

// ---- widget builders ---------------------------------------------------------------

engine::Label* LeaderboardScene::addLabel1(float x, float y, const std::string& text, const std::string& font,
                                           int size, Node* layer) {
    // The size is left empty, so the label takes its extent from the text, and (x, y) is the
    // centre in design units. The local reference ends on return, so the caller gets a borrowed
    // pointer.
    auto label = engine::Label::createWithTTF(text, font, float(size), {}, engine::HAlign::Center,
                                              engine::VAlign::Top);
    label->setPosition(centreToEngine(x, y));
    auto* raw = label.get();
    addWidget(label, layer);
    return raw;
}

// Here (x, y) is a corner of the picture, not its centre as in addLabel1, which is why the size is
// needed for the conversion.
engine::NineSlice* LeaderboardScene::addScaleGraphics(float x, float y, float width, float height,
                                                      const std::string& file, Node* layer) {
    auto slice = engine::NineSlice::create(file, kSliceInsets);
    slice->setContentSize({width, height});
    slice->setPosition(cornerToEngine(x, y, {width, height}));
    auto* raw = slice.get();
    addWidget(slice, layer);
    return raw;
}

engine::EditBox* LeaderboardScene::addEditControl(float x, float y, const std::string& placeholder, float size,
                                                  int maxLength) {
    auto box = engine::EditBox::create({570, 103}, std::string(pref) + "editbox1.png");
    // Unlike the other builders this one does not convert the position: y is in engine units,
    // counted from the bottom. Callers pass nHeight minus the design y.
    box->setPosition(x, y);
    box->setFont(fontName, static_cast<int>(size));
    box->setFontColor(kInk);
    box->setPlaceHolder(placeholder);
    box->setPlaceholderFontColor(kSoftInk);
    box->setMaxLength(maxLength);
    box->setReturnType(engine::EditBox::ReturnType::Done);
    box->setInputFlag(engine::EditBox::InputFlag::InitialCapsSentence);
    box->setDelegate(this);
    auto* raw = box.get();
    // One more than the current child count puts the box above the children added before it.
    addChild(box, static_cast<int>(childCount()) + 1);
    return raw;
}

// A button's caption: a light label centred in `box` around design point (x, y).
engine::Label* LeaderboardScene::addCaption(float x, float y, engine::Size box, const std::string& text,
                                            NodeList* nodes) {
    // One line, shrunk and then cut to the button (the fit rule).
    auto label = engine::Label::createWithTTF(text, fontName, fFontSize, {}, engine::HAlign::Center,
                                              engine::VAlign::Center);
    // For the standard 160 by 85 button this leaves 160 - 18 = 142 by 60 units. The min matters
    // for tall boxes: a tab button passes 1.5 * 85 = 127.5 and is held to 60 as well.
    label->fitInto({box.width - kCaptionPadding, std::min(box.height, kCaptionHeight)}, fFontSize * kCaptionFloor);
    label->setTextColor(kInk);
    label->setPosition(centreToEngine(x, y));
    auto* raw = label.get();
    if (nodes) nodes->push_back(raw);
    addWidget(label, nullptr);
    return raw;
}

// Puts only the caption into `nodes`; the caller adds the returned button itself. The caption is
// also kept in lastButtonLabel, which the next call overwrites, so read it straight away.
engine::MenuItemImage* LeaderboardScene::addLabelButton(float x, float y, ButtonCallback action,
                                                        const std::string& text, NodeList* nodes) {
    const std::string p = pref;
    auto* button = addButton(x, y, p + "button1.png", (p + "buttonfocus1.png").c_str(),
                             (p + "buttondisabled1.png").c_str(), std::move(action));
    // The centre of the 160 by 85 face, with (x, y) as the button's corner.
    lastButtonLabel = addCaption(x + 80, y + 42, {160, 85}, text, nodes);
    return button;
}

// A button one and a half times as wide. It is built with an empty caption and no node list, so
// that the label can be refitted and moved before it gets its text and is listed just once.
// Scaling the button does not stretch the label, which is a separate widget.
engine::MenuItemImage* LeaderboardScene::addLabelButton2(float x, float y, ButtonCallback action,
                                                         const std::string& text, NodeList* nodes) {
    auto* button = addLabelButton(x, y, std::move(action), "", nullptr);
    button->setScaleX(1.5f);
    lastButtonLabel->fitInto({220 - kCaptionPadding, kCaptionHeight}, fFontSize * kCaptionFloor);
    lastButtonLabel->setPosition(centreToEngine(x + 73, y + 42));
    lastButtonLabel->setString(text);
    if (nodes) nodes->push_back(lastButtonLabel.get());
    return button;
}

// Used for the tab bar. The pictures are swapped against addLabelButton: button3 is the resting
// face and button1 the pressed one, which switchTab reverses for the chosen tab. lastButtonLabel
// is not changed here.
engine::MenuItemImage* LeaderboardScene::addLabelButton1(float x, float y, float width, float height,
                                                         ButtonCallback action, const std::string& text,
                                                         NodeList* nodes) {
    const std::string p = pref;
    auto* button = addButton(x, y, p + "button3.png", (p + "button1.png").c_str(), (p + "button3.png").c_str(),
                             std::move(action));
    addCaption(x + width / 2, y + height / 2, {width, 1.5f * height}, text, nodes);
    return button;
}

// The start shared by the modes with a frame: score, fresh tabs, the text size.
void LeaderboardScene::startMode(const std::string& text) {
    scoreText = text;
    // Forgets the node lists of earlier tabs, so switchTab builds each tab anew on its first
    // showing. The text size below must be set before any caption is made.
    tabLayers.clear();
    fFontSize = fontUnit() * 0.9f;
}

// The green or red message line above the bottom buttons.
engine::Label* LeaderboardScene::addStatusLine() {
    // The label is retained here, so the pointer stays valid apart from the node tree. Its
    // presence also tells other methods that this instance has a visible form: showStatus and
    // userloggedin do nothing without it.
    statusLabel = engine::retain(addLabel1(float(nWidth / 2), float(nHeight - 305), "", fontName, int(fFontSize)));
    // The limits are set while the text is still empty, because messages arrive later through
    // showStatus.
    statusLabel->fitInto({float(nWidth) - 60.f, 0.f}, fFontSize * kCaptionFloor);
    statusLabel->setTextColor(kGreen);
    return statusLabel.get();
}

// Background and header band of the leaderboard and the challenge board.
void LeaderboardScene::addBackdrop() {
    const std::string p = pref;
    // The background is added first so that the header band lies over it.
    addScaleGraphics(0, 0, float(nWidth), float(nHeight), p + "bg21.png");
    addScaleGraphics(0, 0, float(nWidth), 130, p + "header.png");
}

// ---- frame and tabs ------------------------------------------------------------------

void LeaderboardScene::getBackGroundLayer(bool, const std::string& text) {
    startMode(text);
    addBackdrop();

    const int w = bRichest ? 130 : 160;
    // Centres the bar and then moves it 10 units left. With nWidth 1000 and five tabs the first
    // button starts at 90.
    int x = bRichest ? (nWidth - 780) / 2 - 10 : (nWidth - 800) / 2 - 10;
    struct Tab {
        const char* title;
        void (LeaderboardScene::*action)(Node*);
    };
    // The position in this table is also the index in tabButtons, and switchTab highlights
    // tabButtons[n] for screen n. Reordering the entries would light the wrong button unless the
    // screen numbers change too. Richest is last so that it can be left out by the count alone.
    const Tab tabs[] = {
        {"Submit", &LeaderboardScene::submitScoreCallback}, {"Today", &LeaderboardScene::todayCallback},
        {"Week", &LeaderboardScene::weekCallback},          {"Ahead Players", &LeaderboardScene::aheadPlayersCallback},
        {"AllTime", &LeaderboardScene::allCallback},        {"Richest", &LeaderboardScene::richestCallback},
    };
    const int count = bRichest ? 6 : 5;
    for (int i = 0; i < count; ++i) {
        // Copied out of the table because the button's lambda outlives this function.
        auto action = tabs[i].action;
        // No node list is passed, so the bar belongs to no tab and stays visible when tabs change.
        tabButtons[i] = addLabelButton1(float(x), 29, float(w), 85, [this, action](Node* s) { (this->*action)(s); },
                                        tabs[i].title);
        x += w;
    }
    // -1 means no tab is shown yet, so the first switchTab has nothing to hide.
    nCurrentTab = -1;
    selectedTabButton = tabButtons[0];
    bQuiet = false;
    // Subscribed before the first tab is built, because building the Submit tab may already send
    // the device-key request.
    subscribe("httpresponse", &LeaderboardScene::requestResponse);
    subscribe("enabledisbalelead", &LeaderboardScene::enabledisbalelead);
    subscribe("userloggedin", &LeaderboardScene::userloggedin);
    showScreen(0);
}

// Taps on the tab bar are ignored while a dialog is open, so the tab under it cannot change.
void LeaderboardScene::tabAction(int n) {
    if (!bDialogOpen) showScreen(n);
}

void LeaderboardScene::tabAction1(int n) {
    if (!bDialogOpen) showScreen1(n);
}

// Tabs are built on first use and afterwards only hidden and shown. Going 0, 1, 0 builds two
// layers, and the second visit to 0 reuses its nodes without calling `build`. So a list already
// built does not send its request again.
void LeaderboardScene::switchTab(int n, int buttonCount, const std::function<NodeList(int)>& build) {
    auto setVisible = [this](int tab, bool visible) {
        auto it = tabLayers.find(std::to_string(tab));
        // False means the tab was never built, which is different from a tab whose nodes have
        // gone: that one still counts as built.
        if (it == tabLayers.end()) return false;
        for (const auto& node : it->second)
            if (auto* nd = node.get()) nd->setVisible(visible);
        return true;
    };
    if (nCurrentTab != -1) setVisible(nCurrentTab, false);
    nCurrentTab = n;
    if (!setVisible(n, true)) tabLayers[std::to_string(n)] = build(n);

    const std::string p = pref;
    // The old button is reset before the new one is lit. When the same tab is chosen twice both
    // are the same button, and the reverse order would leave it unlit.
    if (auto* old = selectedTabButton.get()) {
        old->setNormalImage(p + "button3.png");
        old->setSelectedImage(p + "button1.png");
    }
    // A screen without a button of its own keeps the previous button selected, and it is lit again
    // below.
    if (n >= 0 && n < buttonCount && tabButtons[n]) selectedTabButton = tabButtons[n];
    if (auto* chosen = selectedTabButton.get()) {
        chosen->setNormalImage(p + "button1.png");
        chosen->setSelectedImage(p + "button3.png");
    }
}

void LeaderboardScene::showScreen(int n) {
    switchTab(n, 6, [this](int tab) { return tab == 0 ? getSubmitLayer() : getListLayer(tab); });
}

// Serves the Close buttons and the back action, so the node argument is not used. The scene is
// popped last, since that may release this layer.
void LeaderboardScene::closeCallback(Node*) {
    unsubscribe("httpresponse");
    unsubscribe("enabledisbalelead");
    unsubscribe("userloggedin");
    engine::Director::get().popScene();
}

void LeaderboardScene::showStatus(const std::string& text, engine::Color4 color) {
    if (!statusLabel) return;
    statusLabel->setTextColor(color);
    statusLabel->setString(text);
}

// Writes to the message of the list tab built last, which need not be the one on screen.
void LeaderboardScene::showListMessage(const std::string& text, engine::Color4 color) {
    if (auto* label = listMessageLabel.get()) {
        label->setTextColor(color);
        label->setString(text);
    }
}

void LeaderboardScene::setLoginCaption(const std::string& caption) {
    if (auto* label = loginButtonLabel.get()) label->setString(caption);
}

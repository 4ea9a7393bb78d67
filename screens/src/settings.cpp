// The settings screen: the two choice tables with their locks and ticks,
// the consent section, and closing (a pop, or a rebuilt game screen).
#include "screens/settings.h"

#include <cstdio>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "game/hello_world.h"
#include "host/java_invoke.h"

namespace {

constexpr int kTitleSize = 28;    // trunc(font unit × 0.8)
constexpr int kConsentSize = 29;  // trunc(font unit ÷ 1.2)
constexpr int kBubbleSize = 21;   // trunc(font unit × 0.6)
constexpr float kBubbleRise = 100.f;
constexpr float kBubblePadding = 24.f;  // design units around the lock message
constexpr float kBlockStep = 300.f;  // between the two block colour buttons

struct Choice {
    float x, y;
    const char* file;
};
constexpr Choice kBlockColors[] = {{50, 200, "blockcolor1.png"}, {350, 200, "blockcolor2.png"}};
constexpr Choice kBackColors[] = {{50, 600, "backcolor1.png"},  {225, 600, "backcolor2.png"},
                                  {400, 600, "backcolor3.png"}, {575, 600, "backcolor4.png"},
                                  {50, 750, "backcolor5.png"},  {225, 750, "backcolor6.png"},
                                  {400, 750, "backcolor7.png"}};

// Where the background tick starts for the stored choice; a value outside
// 1 to 7 (a damaged record) leaves it where no button is chosen.
engine::Vec2 backTickCorner(int theme) {
    if (theme >= 1 && theme <= 4) return {static_cast<float>((theme - 1) * 175 - 20), 565.5f};
    if (theme >= 5 && theme <= 7) return {static_cast<float>((theme - 5) * 175 - 20), 715.5f};
    return {530.f, 565.5f};
}

// The game screen of the running scene, if that is the game.
HelloWorld* runningGame() {
    auto* scene = engine::Director::get().runningScene();
    if (scene == nullptr) return nullptr;
    for (const auto& child : scene->children())
        if (auto* game = dynamic_cast<HelloWorld*>(child.get())) return game;
    return nullptr;
}

}  // namespace

engine::RefPtr<engine::Scene> settings::scene() { return makeScreenScene<settings>(); }

settings::settings() = default;
settings::~settings() = default;

bool settings::init() {
    if (!initBase()) return false;
    m_game = runningGame();
    gameData* record = gameData::getData();
    const int w = nWidth;

    addGraphics(0, 0, HelloWorld::getBackgroundFile());
    addGraphics(0, 0, "trans-bg.png")->setOpacity(100);
    addButton(static_cast<float>(w - 100), 20, "close.png", "close.png", "close.png",
              [this](engine::Node* s) { closeCallback(s); });
    setBackAction([this] { closeCallback(nullptr); });
    javaInvoke::showAds(0);

    addBMLabel(static_cast<float>(w / 2), 130, "Select Block Color", kTitleSize);
    for (int n = 1; n <= 2; ++n) {
        const Choice& c = kBlockColors[n - 1];
        addButton(c.x, c.y, c.file, c.file, c.file, [this](engine::Node* s) { selectColor(s); })->setTag(n);
    }
    if (record->xppoints < kBlockColor2Xp) addGraphics(350, 200, "lock.png")->setScale(0.55f);
    auto* tick = addGraphics(5, 200.5f, "ticketcheck.png");
    tick->setScale(0.5f);
    blockTick = tick;
    nBlockColorAtOpen = record->bcolor;
    nBackColorAtOpen = record->btheme;
    if (record->bcolor == 2) tick->setPosition(tick->position().x + kBlockStep, tick->position().y);

    addBMLabel(static_cast<float>(w / 2), 480, "Select Background Color", kTitleSize);
    for (int n = 1; n <= 7; ++n) {
        const Choice& c = kBackColors[n - 1];
        addBackColor(c.x, c.y, backColorXp(n), c.file, n);
    }
    const engine::Vec2 corner = backTickCorner(record->btheme);
    auto* back = addGraphics(corner.x, corner.y, "ticketcheck.png");
    back->setScale(0.35f);
    backTick = back;

    addConsentSection();
    return true;
}

void settings::addBackColor(float x, float y, double threshold, std::string file, int tag) {
    addButton(x, y, file, file.c_str(), file.c_str(), [this](engine::Node* s) { selectBackColor(s); })->setTag(tag);
    if (threshold > gameData::getData()->xppoints) addGraphics(x - 30, y - 30, "lock.png")->setScale(0.35f);
}

std::optional<std::string> settings::consentStatusText(const std::string& status) {
    // Whole texts: the host's statuses are "1", "2" and "3"; anything else,
    // the empty answer of an unreachable host included, is no response.
    if (status == "3") return std::nullopt;
    if (status == "1") return "Personalized ads";
    if (status == "2") return "NON Personalized ads";
    return "No response";
}

void settings::addConsentSection() {
    const auto text = consentStatusText(javaInvoke::QueryConsent());
    if (!text) return;
    const auto x = static_cast<float>(nWidth / 2);
    addBMLabel(x, 920, "Advertisement Personalization:", kConsentSize);
    addBMLabel(x, 1000, *text, kConsentSize);
    addButton(x - 75, 1085, "consent.png", "consent.png", "consent.png", this, &settings::showConsent)
        ->setScale(1.2f);
}

void settings::showLockedBubble(int threshold, engine::Node* tile) {
    char text[48];
    std::snprintf(text, sizeof text, "Unlocks at XP %d", threshold);
    // Over the middle of the tapped tile (the screen's middle without one).
    engine::Vec2 at{fWidth / 2, fHeight / 2};
    if (tile != nullptr) {
        const engine::Size s = tile->contentSize();
        at = convertToNodeSpace(tile->convertToWorldSpace({s.width / 2, s.height / 2}));
    }
    auto* label = showMessageBubbleBM(at.x, fHeight - at.y, text, kBubbleSize, kBubbleRise);
    if (label == nullptr) return;
    // The bubble behind the text: a rounded panel a little larger, riding with it.
    const engine::Size shown{label->contentSize().width * label->scaleX(), label->contentSize().height * label->scaleY()};
    auto bubble = engine::NineSlice::create("bubble.png", {22, 22, 22, 22});
    bubble->setContentSize({shown.width + 2 * kBubblePadding, shown.height + kBubblePadding});
    bubble->setScaleX(1.f / label->scaleX());
    bubble->setScaleY(1.f / label->scaleY());
    bubble->setAnchorPoint({0.5f, 0.5f});
    bubble->setPosition(label->contentSize().width / 2, label->contentSize().height / 2);
    label->addChild(bubble, -1);
    keepBubbleOnScreen(label, kBubbleRise, kBubblePadding);
}

void settings::selectColor(engine::Node* sender) {
    gameData* record = gameData::getData();
    auto* tick = blockTick.get();
    const int tag = sender != nullptr ? sender->tag() : 0;
    if (tag == 2) {
        if (record->xppoints < kBlockColor2Xp) {
            showLockedBubble(static_cast<int>(kBlockColor2Xp), sender);
        } else if (record->bcolor != 2) {
            record->bcolor = 2;
            if (tick) tick->setPosition(tick->position().x + kBlockStep, tick->position().y);
        }
    } else if (tag == 1 && record->bcolor != 1) {
        record->bcolor = 1;
        if (tick) tick->setPosition(tick->position().x - kBlockStep, tick->position().y);
    }
    // Saved on every tap, a locked or repeated one too.
    record->save();
}

void settings::selectBackColor(engine::Node* sender) {
    if (sender == nullptr) return;
    gameData* record = gameData::getData();
    const int tag = sender->tag();
    const double threshold = backColorXp(tag);
    if (record->xppoints < threshold) {
        showLockedBubble(static_cast<int>(threshold), sender);
        return;
    }
    if (record->btheme == tag) return;
    if (auto* tick = backTick.get()) tick->setPosition(sender->position());
    record->btheme = tag;
    record->save();
}

void settings::showConsent(engine::Node*) { javaInvoke::ShowConsent(); }

void settings::closeCallback(engine::Node*) {
    gameData* record = gameData::getData();
    if (record->bcolor == nBlockColorAtOpen && record->btheme == nBackColorAtOpen) {
        engine::Director::get().popScene();
        return;
    }
    // The rebuilt game screen must carry on with the game underneath, not
    // start afresh because an earlier new game left nMode at 1: the game is
    // saved as it stands now, and the new screen resumes it (a game that is
    // over restarts there, as on any resume). The old game screen goes with
    // this one rather than waiting, unseen, under its successor.
    if (HelloWorld* game = m_game.get()) game->Backup();
    HelloWorld::nMode = 0;
    auto& director = engine::Director::get();
    if (m_game && director.sceneCount() > 1) director.popScene();
    director.replaceScene(HelloWorld::scene());
}

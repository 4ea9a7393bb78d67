// The screen base's timed effects: the TTF counting label, falling snow, the
// coin burst with its counted total, and the endless sweep of a sprite.
// Positions given to the factories are design points; moves are engine
// coordinates.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "ui/graphics_base.h"

using engine::Node;
using engine::Vec2;

namespace {

// Runs the screen's timed effects through keyed callbacks on the scheduler and actions on the
// sprites. The counting label steps through the count logic of the base class, while snow adds
// flakes on a timer and clears landed ones in batches. The coin burst is a chain: a total counts
// up, its last step creates the coins, and a delayed callback sends them outwards. Flakes, coins
// and labels belong to the screen's node tree and are held here by weak references, so each is
// checked before use. The sweep keeps nothing and lives entirely in the sprite's action.
constexpr const char* kCountKey = "updateLabel1";
constexpr const char* kSnowKey = "randomSnow";
constexpr const char* kBurstKey = "newanimation";
constexpr const char* kStarKey = "movestar";

constexpr int kSnowTries = 4;
constexpr int kSnowSweepTicks = 50;  // a sweep follows the tick that finds this many before it
constexpr int kCoins = 30;
// Added to the shown total on each callback, so a larger target takes longer to count.
constexpr int kBurstStep = 150;

}  // namespace

// ---- counting label, TTF form --------------------------------------------------

void GraphicsBase::updateLabelText1(engine::Label* label, float target, int steps) {
    if (!label) return;
    // Steps of 0 or less would never reach the end of the count: one step
    // shows the target at once instead of a callback running for ever.
    const int counted = std::max(steps, 1);
    // Uses the same fCount fields as updateLabelText, so starting one count while the other runs
    // would overwrite its progress. A target of 100 in 4 steps shows 25, 50, 75 and 100.
    fCountTarget = target;
    fCountSteps = static_cast<float>(counted);
    fCountStep = target / fCountSteps;
    countLabelTTF = label;
    // A target of 0 schedules nothing and leaves the label's text as the caller set it.
    if (target == 0.f) return;
    // Must precede the direct call below, which already unschedules when there is only one step.
    schedule(kCountKey, [this](float dt) { updateLabel1(dt); }, 0.f);
    updateLabel1(0.f);
}

void GraphicsBase::updateLabel1(float) {
    bool finished = false;
    const std::string text = nextCountText(finished);
    if (finished) unschedule(kCountKey);
    if (auto* label = countLabelTTF.get()) label->setString(text);
}

// ---- snow -------------------------------------------------------------------------------

void GraphicsBase::showSnowFlakes() {
    // Both lists must exist before the first tick, since randomSnow returns at once without them.
    snowTextures = std::make_unique<std::vector<std::string>>();
    snowFlakes = std::make_unique<std::vector<engine::WeakRef<engine::Sprite>>>();
    nSnowTicks = 0;
    for (int i = 1; i <= 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "snow/snow%d.png", i);
        snowTextures->push_back(name);
    }
    schedule(kSnowKey, [this](float dt) { randomSnow(dt); }, 1.0f);
}

void GraphicsBase::randomSnow(float) {
    // The size checks also protect the remainders below from a division by zero.
    if (!snowTextures || !snowFlakes || snowTextures->empty() || nWidth <= 0 || nHeight <= 0) return;
    auto& random = engine::Director::get().random();
    for (int i = 0; i < kSnowTries; ++i) {
        // All three numbers are drawn before the skip, so each try uses up the same amount of the
        // random sequence whether or not it makes a flake.
        const uint32_t r1 = random.next();
        const uint32_t r2 = random.next();
        const uint32_t r3 = random.next();
        // Drops a try only when r3 is a multiple of the height, about one in 480 on a screen 480
        // high.
        if (r3 % static_cast<uint32_t>(nHeight) == 0) continue;
        const std::string& file = (*snowTextures)[r1 % snowTextures->size()];
        const auto x = static_cast<float>(r2 % static_cast<uint32_t>(nWidth));
        // A design y of -50 is above the top edge, so the flake starts out of view.
        auto* flake = addGraphics(x, -50, file);
        flake->setScale(0.4f);
        // The target is an engine position, while x above was the picture's left edge. With scale
        // 1 and origin 0, a picture 100 wide at x = 200 starts centred on 250 and drifts to 200 as
        // it falls. Ending at y = 0 is what lets the sweep below recognise it as landed.
        flake->runAction(engine::Sequence::create(
            {engine::MoveTo::create(12.0f, {x, 0.f}),
             engine::CallFuncN::create([this](Node* n) { spriteMoveFinished(n); })}));
        // Runs beside the fall and never ends by itself; spriteMoveFinished stops it on landing.
        flake->runAction(engine::RepeatForever::create(
            engine::Sequence::create({engine::RotateBy::create(5.0f, 180.f), engine::RotateBy::create(5.0f, -180.f)})));
        snowFlakes->push_back(flake);
    }
    // The counter is compared before it is raised: ticks 1 to 50 return here, and the 51st finds
    // 50 and sweeps.
    if (nSnowTicks++ < kSnowSweepTicks) return;
    // Landed flakes wait at the bottom and go in one batch.
    std::vector<engine::WeakRef<engine::Sprite>> kept;
    // Builds a new list instead of erasing in place; flakes that no longer exist drop out along
    // the way.
    for (auto& ref : *snowFlakes) {
        engine::Sprite* flake = ref.get();
        if (!flake) continue;
        if (flake->position().y <= 0.f) {
            flake->setVisible(false);
            flake->removeFromParent(true);
        } else {
            kept.push_back(ref);
        }
    }
    *snowFlakes = std::move(kept);
    nSnowTicks = 0;
}

void GraphicsBase::spriteMoveFinished(Node* node) {
    if (node) node->stopAllActions();
}

// Flakes freeze where they are and stay on the screen, because the sweep that removes them belongs
// to the tick unscheduled here.
void GraphicsBase::stopSnowFalling() {
    // Without snow there is nothing to stop.
    if (!snowFlakes) return;
    unschedule(kSnowKey);
    for (auto& ref : *snowFlakes)
        if (auto* flake = ref.get()) flake->stopAllActions();
}

// ---- coin burst -----------------------------------------------------------------------

void GraphicsBase::showStarBurstIncrement(float x, float y, const std::string& caption, int size, int target) {
    nBurstValue = 0;
    nBurstTarget = target;
    // Labels of an earlier burst are only hidden when it ends, so they are removed here before the
    // references are overwritten.
    if (auto* old = burstCaption.get()) old->removeFromParent(true);
    if (auto* old = burstCountLabel.get()) old->removeFromParent(true);
    burstCaption = addLabel(x, y - 50, caption, size);
    burstCountLabel = addBMLabel(x, y + 80, "0", size + 2);
    schedule(kBurstKey, [this](float dt) { newanimation(dt); }, 0.f);
}

// With a target of 400 the label shows 150, 300 and then 400, since 450 is past the end and is cut
// to the target. A target of 150 or less is reached on the first call, which starts the coins
// straight away.
void GraphicsBase::newanimation(float) {
    nBurstValue += kBurstStep;
    auto* label = burstCountLabel.get();
    if (nBurstValue < nBurstTarget) {
        if (label) label->setString(std::to_string(nBurstValue));
        return;
    }
    nBurstValue = nBurstTarget;
    if (label) label->setString(std::to_string(nBurstValue));
    unschedule(kBurstKey);
    Drawstar();
}

void GraphicsBase::Drawstar() {
    // Only forgets the coins of an earlier burst; those still flying stay on the screen and remove
    // themselves on arrival.
    starList.clear();
    for (int i = 0; i < kCoins; ++i) {
        auto star = engine::makeRef<stardetail>();
        // The middle of the screen is given as the picture's top-left corner, so the coins sit
        // half their unscaled size right of and below it. All of them start stacked on one spot.
        auto* coin = addGraphics(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2), "coin.png");
        coin->setScale(1.5f);
        coin->runAction(engine::RepeatForever::create(
            engine::Sequence::create({engine::RotateBy::create(1.0f, 360.f), engine::RotateBy::create(1.0f, -360.f)})));
        star->sprite = coin;
        starList.push_back(std::move(star));
    }
    // The coins spin in place for 0.3 seconds before they fly.
    scheduleOnce(kStarKey, [this](float dt) { movestar(dt); }, 0.3f);
}

void GraphicsBase::movestar(float) {
    for (size_t k = 0; k < starList.size(); ++k) {
        engine::Sprite* coin = starList[k]->sprite.get();
        if (!coin) continue;
        // 18 × k taken as radians, so the 30 coins scatter rather than fan evenly.
        const double a = 18.0 * static_cast<double>(k);
        // Each coin travels 700 units: k = 0 goes straight right, and k = 1 moves by about (462,
        // -526).
        const Vec2 to = coin->position() + Vec2{static_cast<float>(700.0 * std::cos(a)), static_cast<float>(700.0 * std::sin(a))};
        // Lifts the coins above widgets with a lower z while they fly.
        coin->setLocalZOrder(1000);
        coin->runAction(engine::Sequence::create(
            {engine::MoveTo::create(1.0f, to), engine::CallFuncN::create([this](Node* n) { movedone1(n); })}));
    }
}

// Runs once for each coin. The first arrival hides both labels, and later ones repeat that without
// effect.
void GraphicsBase::movedone1(Node* node) {
    if (node) node->removeFromParent(true);
    if (auto* label = burstCountLabel.get()) label->setVisible(false);
    if (auto* label = burstCaption.get()) label->setVisible(false);
}

// ---- sweep ------------------------------------------------------------------------------

void GraphicsBase::animateGraphics1(engine::Sprite* sprite, float t1, float t2, int type) {
    // Rejecting other types here is what makes the default branch below mean type 4. t2 is used by
    // types 3 and 4 only.
    if (!sprite || type < 1 || type > 4) return;
    const float y0 = sprite->position().y;
    const auto w = static_cast<float>(nWidth);
    const float h = fHeight;
    using engine::MoveTo;
    std::vector<engine::RefPtr<engine::IntervalAction>> legs;
    switch (type) {
        case 1:
            // The last leg ends at this starting point, so the repeat joins without a jump. At a
            // width of 800 the sprite crosses from -1440 to 1440 in t1 seconds, then returns a
            // screen height below the bottom edge.
            sprite->setPosition(-1.8f * w, y0);
            legs = {MoveTo::create(t1, {1.8f * w, y0}), MoveTo::create(0.3f, {1.8f * w, -h}),
                    MoveTo::create(0.3f, {-1.8f * w, -h}), MoveTo::create(0.3f, {-1.8f * w, y0})};
            break;
        case 2:
            sprite->setPosition(1.8f * w, y0);
            legs = {MoveTo::create(t1, {-1.8f * w, y0}), MoveTo::create(0.3f, {-1.8f * w, -h}),
                    MoveTo::create(0.3f, {1.8f * w, -h}), MoveTo::create(0.3f, {1.8f * w, y0})};
            break;
        case 3:
            // The start is not set here: the first round leaves from wherever the sprite stands,
            // and later rounds from (-w, y0), where the last leg ends.
            legs = {MoveTo::create(t1, {-2.f * w, y0}), MoveTo::create(1.0f, {2.f * w, -h}),
                    MoveTo::create(t2, {-w, -h}), MoveTo::create(2.0f, {-w, y0})};
            break;
        default:
            sprite->setPosition(-0.3f * w, y0);
            legs = {MoveTo::create(t1, {2.f * w, y0}), MoveTo::create(1.0f, {2.f * w, -h}),
                    MoveTo::create(t2, {-0.3f * w, -h}), MoveTo::create(2.0f, {-0.3f * w, y0})};
            break;
    }
    sprite->runAction(engine::RepeatForever::create(engine::Sequence::create(std::move(legs))));
}

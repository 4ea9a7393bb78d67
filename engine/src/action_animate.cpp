// Frame animation on a Sprite: frame k shows during [k·delay, (k+1)·delay) of
// a pass. Frame pictures come through the director's texture cache, so a
// missing file shows the cache's placeholder instead of failing. On any other
// kind of node the action runs its time and changes nothing.
#include <algorithm>

#include "action_timing.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"

namespace engine {

namespace {
float passDuration(const Animation& a) {
    if (a.frames.empty() || a.delayPerFrame <= 0.f) return 0.f;
    return float(double(a.delayPerFrame) * double(a.frames.size()));
}
}  // namespace

Animate::Animate(Animation a) : IntervalAction(passDuration(a)), m_animation(std::move(a)) {}

RefPtr<Animate> Animate::create(Animation animation) {
    return RefPtr<Animate>(new Animate(std::move(animation)));
}

void Animate::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_textures.clear();
    m_original.reset();
    m_shown = -1;
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (sprite == nullptr || !Director::exists()) return;
    m_original = RefPtr<Texture>(sprite->texture());
    m_textures.reserve(m_animation.frames.size());
    for (const auto& file : m_animation.frames) m_textures.push_back(Director::get().textures().get(file));
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    if (sprite == nullptr || m_textures.empty()) return;
    if (t >= 1.f) {
        if (m_animation.restoreOriginalFrame && m_original) {
            sprite->setTexture(m_original);
            m_shown = -1;
            return;
        }
    }
    const int last = int(m_textures.size()) - 1;
    int frame = last;
    if (t < 1.f && m_animation.delayPerFrame > 0.f) {
        const double time = double(t) * m_duration;
        frame = std::clamp(int((time + timing::kEpsilon) / m_animation.delayPerFrame), 0, last);
    }
    if (frame != m_shown) {
        sprite->setTexture(m_textures[size_t(frame)]);
        m_shown = frame;
    }
}

void Animate::stop() {
    // During the node's own destruction the cast fails and nothing is touched.
    if (m_animation.restoreOriginalFrame && m_original) {
        if (auto* sprite = dynamic_cast<Sprite*>(m_target)) sprite->setTexture(m_original);
    }
    m_original.reset();
    m_textures.clear();
    m_shown = -1;
    IntervalAction::stop();
}

RefPtr<Action> Animate::clone() const { return create(m_animation); }

}  // namespace engine

// Sprite and NineSlice: nodes that draw one texture over their content size.
// Textures come from the director's cache; a missing file shows the cache's
// placeholder, so the node keeps a sensible size either way.
#include "engine/sprite.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/texture_cache.h"
#include "render_context.h"

namespace engine {
namespace {

Affine translated(const Affine& world, float x, float y) { return world.then(Affine{1, 0, 0, 1, x, y}); }

}  // namespace

RefPtr<Sprite> Sprite::create(const std::string& file) {
    return createWithTexture(Director::get().textures().get(file));
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> texture) {
    RefPtr<Sprite> s(new Sprite());
    if (!s->init()) return nullptr;
    s->setTexture(std::move(texture));
    return s;
}

void Sprite::setTexture(RefPtr<Texture> texture) {
    m_texture = std::move(texture);
    setContentSize(m_texture ? m_texture->size() : Size{});
}

void Sprite::setTexture(const std::string& file) { setTexture(Director::get().textures().get(file)); }

void Sprite::draw(RenderContext& ctx, const Affine& world, float opacity) {
    if (!m_texture) return;
    ctx.drawTexture(*m_texture, Rect{{}, m_texture->size()}, contentSize(), world, color(), opacity);
}

NodeInfo Sprite::info() const {
    NodeInfo i{.kind = "Sprite"};
    if (m_texture) i.texture = m_texture->file();
    return i;
}

RefPtr<NineSlice> NineSlice::create(const std::string& file, Insets insets) {
    RefPtr<NineSlice> n(new NineSlice());
    if (!n->init()) return nullptr;
    n->m_texture = Director::get().textures().get(file);
    n->m_insets = insets;
    n->setContentSize(n->m_texture->size());
    return n;
}

void NineSlice::draw(RenderContext& ctx, const Affine& world, float opacity) {
    if (!m_texture) return;
    const float tw = float(m_texture->width()), th = float(m_texture->height());
    const Size size = contentSize();
    // Insets larger than the picture are cut to it.
    const float l = std::clamp(m_insets.left, 0.f, tw), r = std::clamp(m_insets.right, 0.f, tw - l);
    const float t = std::clamp(m_insets.top, 0.f, th), b = std::clamp(m_insets.bottom, 0.f, th - t);
    // Corners keep their size unless the node is smaller than two of them:
    // then they shrink together and the middle row or column vanishes.
    const float fx = l + r > size.width && l + r > 0.f ? size.width / (l + r) : 1.f;
    const float fy = t + b > size.height && t + b > 0.f ? size.height / (t + b) : 1.f;
    const float dl = l * fx, dr = r * fx, dt = t * fy, db = b * fy;

    // Columns left to right; rows from the node's bottom (the picture's
    // bottom rows) up.
    const float srcX[3] = {0.f, l, tw - r}, srcW[3] = {l, tw - l - r, r};
    const float dstX[3] = {0.f, dl, size.width - dr}, dstW[3] = {dl, size.width - dl - dr, dr};
    const float srcY[3] = {th - b, t, 0.f}, srcH[3] = {b, th - t - b, t};
    const float dstY[3] = {0.f, db, size.height - dt}, dstH[3] = {db, size.height - db - dt, dt};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (srcW[col] <= 0.f || srcH[row] <= 0.f || dstW[col] <= 0.f || dstH[row] <= 0.f) continue;
            ctx.drawTexture(*m_texture, Rect{{srcX[col], srcY[row]}, {srcW[col], srcH[row]}},
                            Size{dstW[col], dstH[row]}, translated(world, dstX[col], dstY[row]), color(),
                            opacity);
        }
    }
}

NodeInfo NineSlice::info() const {
    NodeInfo i{.kind = "NineSlice"};
    if (m_texture) i.texture = m_texture->file();
    return i;
}

}  // namespace engine

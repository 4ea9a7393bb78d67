// ColorLayer's drawing: one rectangle of the layer's colour over its content
// size. The colour's alpha lives in the node's opacity, which `opacity`
// already holds (with the parents'), so the colour itself is drawn opaque.
#include "engine/scene.h"
#include "render_context.h"

namespace engine {

void ColorLayer::draw(RenderContext& ctx, const Affine& world, float opacity) {
    const Color3 c = color();
    ctx.fillRect(contentSize(), world, Color4{c.r, c.g, c.b, 255}, opacity);
}

}  // namespace engine

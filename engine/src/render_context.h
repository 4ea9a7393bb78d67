// Internal: what a node's draw() may ask of the renderer. Draw calls take the
// node's world transform (engine units, y up) and map it to the frame's pixels
// (y down) with the viewport's scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry.h"

struct SDL_Renderer;

namespace engine {

class Texture;

class RenderContext {
public:
    RenderContext(SDL_Renderer* renderer, Size design, Size frame);
    // A pass that draws nothing and sums up every draw call it is asked for
    // (pictures, their part, place, tint and fade, fills and clips) into
    // fingerprint(): two frames with equal fingerprints show the same pixels.
    // Labels still render their text: the renderer is the real one.
    enum class Pass { Draw, Fingerprint };
    RenderContext(SDL_Renderer* renderer, Size design, Size frame, Pass pass);
    uint64_t fingerprint() const { return m_hash; }

    // Draws the `src` part of the texture (texture pixels, top-left origin)
    // as a quad covering (0,0)-(size) in the node's own space.
    void drawTexture(const Texture& texture, Rect src, Size size, const Affine& world,
                     Color3 color, float opacity);
    void fillRect(Size size, const Affine& world, Color4 color, float opacity);

    // Drawing is limited to the (0,0)-(size) rectangle of a node (its bounding
    // box on screen), within any clip already pushed, until the matching pop.
    void pushClip(Size size, const Affine& world);
    void popClip();
    // Nothing drawn now would show: the clip rectangle is empty.
    bool isClippedAway() const;

    SDL_Renderer* renderer() const { return m_renderer; }
    int drawCalls() const { return m_drawCalls; }

private:
    SDL_Renderer* m_renderer;
    float m_sx, m_sy, m_frameH;
    int m_drawCalls = 0;
    bool m_fingerprintOnly = false;
    uint64_t m_hash = 0xcbf29ce484222325ull;
    void mix(const void* bytes, size_t count);
    template <class T>
    void mixValue(const T& value) { mix(&value, sizeof value); }
    void mixWorld(const Affine& world);
    struct ClipRect {
        int x, y, w, h;
    };
    std::vector<ClipRect> m_clips;
};

}  // namespace engine

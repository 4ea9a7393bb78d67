// Pictures. A Texture is one loaded image (shared through the texture cache);
// a Sprite draws one texture; a NineSlice stretches a texture by its centre.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/node.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Texture : public Ref {
public:
    ~Texture() override;
    int width() const { return m_width; }
    int height() const { return m_height; }
    Size size() const { return {float(m_width), float(m_height)}; }
    // The name it was loaded under ("pause.png"); empty for generated textures.
    const std::string& file() const { return m_file; }
    bool isPlaceholder() const { return m_placeholder; }
    // Every pixel fully opaque (found when a picture loads). Drawn at full
    // opacity it needs no blending, which the software renderer copies about
    // three times faster: it matters for full-screen backgrounds.
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    // The one colour of a picture whose pixels are all alike (found when it
    // loads), and repainting its pixels in another colour: the renderer draws
    // such a picture faded or tinted by repainting it, not by modulating it.
    const std::optional<Color4>& uniformColor() const { return m_uniform; }
    void setUniformColor(std::optional<Color4> c) { m_uniform = m_painted = c; }
    // False when the pixels cannot be written; nothing to do when they show `c` already.
    bool paintUniform(Color4 c) const;
    SDL_Texture* handle() const { return m_handle; }
    // Unique for the run: a texture made later never has an earlier one's
    // number, even at the same address.
    uint64_t serial() const { return m_serial; }

    // Takes ownership of the SDL texture.
    static RefPtr<Texture> adopt(SDL_Texture* handle, int w, int h, std::string file,
                                 bool placeholder = false);
    // The same, naming the renderer that made it. SDL frees a renderer's
    // textures with it, so when that renderer goes the handle is dropped and
    // the Texture (perhaps still held by a node) draws nothing. A texture
    // adopted without an owner is dropped when any view goes.
    static RefPtr<Texture> adopt(SDL_Renderer* owner, SDL_Texture* handle, int w, int h,
                                 std::string file, bool placeholder = false);
    // Called by a view just before it destroys its renderer.
    static void releaseAllOf(SDL_Renderer* renderer);

private:
    Texture() = default;
    SDL_Texture* m_handle = nullptr;
    uint64_t m_serial = 0;
    SDL_Renderer* m_owner = nullptr;
    int m_width = 0, m_height = 0;
    std::string m_file;
    bool m_placeholder = false;
    bool m_opaque = false;
    std::optional<Color4> m_uniform;
    mutable std::optional<Color4> m_painted;  // what the pixels show now
};

class Sprite : public Node {
public:
    // A missing file logs one line and shows a placeholder picture.
    static RefPtr<Sprite> create(const std::string& file);
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> texture);

    void setTexture(RefPtr<Texture> texture);  // content size follows the texture
    void setTexture(const std::string& file);  // through the texture cache
    Texture* texture() const { return m_texture.get(); }

    void draw(RenderContext& ctx, const Affine& world, float opacity) override;
    NodeInfo info() const override;

protected:
    Sprite() = default;
    RefPtr<Texture> m_texture;
};

// Nine-slice sprite: the corners keep their size, edges and centre stretch to
// the content size. `insets` are left, top, right, bottom in texture pixels.
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class NineSlice : public Node {
public:
    static RefPtr<NineSlice> create(const std::string& file, Insets insets);
    void setInsets(Insets insets) { m_insets = insets; }
    Texture* texture() const { return m_texture.get(); }
    void draw(RenderContext& ctx, const Affine& world, float opacity) override;
    NodeInfo info() const override;

protected:
    NineSlice() = default;
    RefPtr<Texture> m_texture;
    Insets m_insets;
};

}  // namespace engine

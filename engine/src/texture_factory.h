// Internal: making Textures from SDL surfaces, all with the same settings
// (alpha blending, and smooth scaling where the renderer is accelerated).
#pragma once

#include <string>

#include "engine/sprite.h"

struct SDL_Surface;

namespace engine {

// Null when the renderer cannot take the surface (logged by the caller).
RefPtr<Texture> textureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface, std::string file,
                                   bool placeholder = false);

// The 64 x 64 magenta and black checker shown for a missing picture.
RefPtr<Texture> placeholderTexture(SDL_Renderer* renderer, std::string file);

}  // namespace engine

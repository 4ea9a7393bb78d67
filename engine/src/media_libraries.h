// Internal: SDL_image and SDL_ttf are started once per process by their first
// user and stopped at exit. TrueType fonts opened for labels stay open for the
// process too, in one cache closed before SDL_ttf itself.
// Only engine/src includes this; nothing outside the engine sees SDL.
#pragma once

#include <string>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace engine {

// False when the library could not start (logged once); callers then fall back.
bool useImageLibrary();
bool useFontLibrary();

// The font at `file` (a full path) in `pixelSize`, opened on first use; null
// when it cannot be opened (not logged here: the caller names the font).
TTF_Font* cachedFont(const std::string& file, int pixelSize);

}  // namespace engine

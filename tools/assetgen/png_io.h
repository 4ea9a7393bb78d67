// Canvases to and from PNG files (SDL_image). Saving goes through a
// temporary file and a rename, so an interrupted run never leaves a
// half-written picture under the real name.
#pragma once

#include <string>

#include "canvas.h"

namespace assetgen {

void savePng(const Canvas& c, const std::string& path);  // throws AssetError
Canvas loadPng(const std::string& path);                 // throws AssetError

}  // namespace assetgen

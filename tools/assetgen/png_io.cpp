// PNG reading and writing; the only SDL_image user of the generator.
#include "png_io.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "asset_error.h"

namespace assetgen {

namespace {

// Copies pixels between a Canvas and SDL surfaces, one row at a time, with SDL_image doing the
// file work. Both directions use RGBA32, four bytes per pixel in R, G, B, A memory order on either
// endianness. Surfaces are held by a unique_ptr, so they are freed on the throwing paths too, and
// failures leave as AssetError.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

void savePng(const Canvas& c, const std::string& path) {
    const std::vector<uint8_t> bytes = c.toRgba8();
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, c.width(), c.height(), 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) throw AssetError(std::string("cannot make a surface: ") + SDL_GetError());
    const size_t rowBytes = static_cast<size_t>(c.width()) * 4;
    // The canvas bytes are packed tightly, but SDL may pad surface rows, so the destination steps
    // by `pitch` and the source by `rowBytes`.
    for (int y = 0; y < c.height(); ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                    bytes.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    const std::string temp = path + ".part";
    if (IMG_SavePNG(s.get(), temp.c_str()) != 0) {
        // A failed removal is ignored so that the write error is the one reported.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw AssetError("cannot write " + path + ": " + IMG_GetError());
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) throw AssetError("cannot write " + path + ": " + ec.message());
}

Canvas loadPng(const std::string& path) {
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded) throw AssetError("cannot read " + path + ": " + IMG_GetError());
    // The file may decode to a palette or 24-bit surface; converting first is what makes the
    // four-bytes-per-pixel copy below valid.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw AssetError("cannot convert " + path + ": " + SDL_GetError());
    std::vector<uint8_t> bytes(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(bytes.data() + static_cast<size_t>(y) * rowBytes,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch, rowBytes);
    return Canvas::fromRgba8(rgba->w, rgba->h, bytes.data());
}

}  // namespace assetgen

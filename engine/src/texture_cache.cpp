// Pictures by file name, loaded once through the search path. A picture that
// is missing or will not decode is reported once per name and replaced by a
// checker placeholder, so a screen with a missing file still builds and runs.
#include "engine/texture_cache.h"

#include <unordered_set>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "media_libraries.h"
#include "picture_cache.h"
#include "texture_factory.h"

namespace engine {
namespace {

// Per process, not per cache: a new view (and cache) must not report a known
// missing picture again, nor must a purge that dropped its placeholder.
bool firstReportOf(const std::string& file) {
    static std::unordered_set<std::string> reported;
    return reported.insert(file).second;
}

}  // namespace

TextureCache::TextureCache(FileUtils& files, SDL_Renderer* renderer, PictureCache* pictures)
    : m_files(files), m_renderer(renderer), m_pictures(pictures) {}

TextureCache::~TextureCache() = default;

RefPtr<Texture> TextureCache::get(const std::string& file) {
    if (auto it = m_textures.find(file); it != m_textures.end()) return it->second;

    RefPtr<Texture> texture;
    const std::string path = m_files.fullPathFor(file);
    if (!path.empty() && m_renderer != nullptr) {
        if (m_pictures != nullptr) {
            if (auto picture = m_pictures->load(path)) texture = textureFromSurface(m_renderer, picture.get(), file);
        } else if (useImageLibrary()) {
            if (SDL_Surface* surface = IMG_Load(path.c_str())) {
                texture = textureFromSurface(m_renderer, surface, file);
                SDL_FreeSurface(surface);
            }
        }
    }
    if (!texture) {
        if (firstReportOf(file)) logDebug("missing picture: %s", file.c_str());
        texture = placeholderTexture(m_renderer, file);
    }
    m_textures.emplace(file, texture);
    return texture;
}

bool TextureCache::contains(const std::string& file) const { return m_textures.count(file) != 0; }

void TextureCache::purgeUnused() {
    // A count of one is the cache's own handle: nothing on screen uses it.
    std::erase_if(m_textures, [](const auto& entry) { return entry.second->referenceCount() == 1; });
}

}  // namespace engine

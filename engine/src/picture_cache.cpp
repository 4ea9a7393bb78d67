// The decoded-picture cache: SDL_image decodes, a byte-bounded LRU keeps.
#include "picture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "media_libraries.h"

namespace engine {

PictureCache::~PictureCache() = default;

PictureCache::Picture PictureCache::load(const std::string& path) {
    if (auto it = m_entries.find(path); it != m_entries.end()) {
        m_ages.splice(m_ages.begin(), m_ages, it->second.age);
        return it->second.picture;
    }
    if (!useImageLibrary()) return nullptr;
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr) return nullptr;
    ++m_decodes;
    Picture picture(surface, SDL_FreeSurface);
    const size_t bytes = size_t(surface->pitch) * size_t(surface->h);
    if (bytes > m_budget / 4) return picture;
    evictTo(m_budget - bytes);
    m_ages.push_front(path);
    m_entries.emplace(path, Entry{picture, bytes, m_ages.begin()});
    m_bytes += bytes;
    return picture;
}

void PictureCache::evictTo(size_t budget) {
    while (m_bytes > budget && !m_ages.empty()) {
        auto it = m_entries.find(m_ages.back());
        m_bytes -= it->second.bytes;
        m_entries.erase(it);
        m_ages.pop_back();
    }
}

}  // namespace engine

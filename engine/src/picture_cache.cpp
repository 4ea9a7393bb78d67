// The decoded-picture cache: SDL_image decodes, a byte-bounded LRU keeps.
#include "picture_cache.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_image.h>

#include "media_libraries.h"

namespace engine {

// Waits for a running decode, so its SDL calls are over before the object goes.
PictureCache::~PictureCache() {
    if (m_prefetching.valid()) m_prefetching.wait();
}

PictureCache::Picture PictureCache::load(const std::string& path) {
    if (auto it = m_entries.find(path); it != m_entries.end()) {
        // Moving the list node leaves the iterator stored in the entry valid.
        m_ages.splice(m_ages.begin(), m_ages, it->second.age);
        return it->second.picture;
    }
    // Only a path in the running batch waits here. One that failed there is absent from m_fetched
    // and is decoded again below.
    if (m_prefetching.valid() && std::find(m_prefetchPaths.begin(), m_prefetchPaths.end(), path) != m_prefetchPaths.end())
        collectPrefetch();
    if (auto it = m_fetched.find(path); it != m_fetched.end()) {
        Picture picture = std::move(it->second);
        m_fetched.erase(it);
        return keep(path, std::move(picture));
    }
    if (!useImageLibrary()) return nullptr;
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr) return nullptr;
    ++m_decodes;
    return keep(path, Picture(surface, SDL_FreeSurface));
}

// With the default 8 MiB budget the limit is 2 MiB: pitch 4096 by 512 rows is just kept, 513 rows
// is returned uncached. That check also keeps m_budget - bytes from wrapping below zero.
PictureCache::Picture PictureCache::keep(const std::string& path, Picture picture) {
    const size_t bytes = size_t(picture->pitch) * size_t(picture->h);
    if (bytes > m_budget / 4) return picture;
    evictTo(m_budget - bytes);
    m_ages.push_front(path);
    m_entries.emplace(path, Entry{picture, bytes, m_ages.begin()});
    m_bytes += bytes;
    return picture;
}

// Blocks until an earlier batch is done, then drops what no load() took from it. Pictures already
// cached are not decoded again.
void PictureCache::prefetch(std::vector<std::string> paths) {
    if (m_prefetching.valid()) collectPrefetch();
    m_fetched.clear();
    std::erase_if(paths, [this](const std::string& p) { return p.empty() || m_entries.count(p) != 0; });
    // SDL_image starts here, on the caller's thread; its decoders keep no shared state.
    if (paths.empty() || !useImageLibrary()) return;
    // Copied before the lambda takes the original, so load() can search the list without touching
    // the thread's data.
    m_prefetchPaths = paths;
    m_prefetching = std::async(std::launch::async, [paths = std::move(paths)] {
        Decoded decoded;
        for (const auto& path : paths)
            if (SDL_Surface* surface = IMG_Load(path.c_str())) decoded.emplace_back(path, Picture(surface, SDL_FreeSurface));
        SDL_TLSCleanup();  // SDL's per-thread error text, kept for threads it did not make
        return decoded;
    });
}

// get() leaves the future invalid, which marks the batch as collected. Counting here keeps
// m_decodes on the caller's thread.
void PictureCache::collectPrefetch() {
    for (auto& [path, picture] : m_prefetching.get()) {
        ++m_decodes;
        m_fetched[path] = std::move(picture);
    }
    m_prefetchPaths.clear();
}

// The entry goes before its list node, whose string is the lookup key. An evicted picture lives on
// while a caller holds it.
void PictureCache::evictTo(size_t budget) {
    while (m_bytes > budget && !m_ages.empty()) {
        auto it = m_entries.find(m_ages.back());
        m_bytes -= it->second.bytes;
        m_entries.erase(it);
        m_ages.pop_back();
    }
}

}  // namespace engine

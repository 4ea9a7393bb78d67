// Internal: decoded pictures by full path, below the texture cache. The
// texture cache drops the textures of a closed screen (as it must, to free
// them), but a screen that opens again — the game-over overlay, once a game —
// then finds its pictures here and makes its textures without decoding a PNG.
// Bounded by bytes: the least recently used pictures go first, and a picture
// larger than a quarter of the budget (a full-screen background) is not kept.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

struct SDL_Surface;

namespace engine {

class PictureCache {
public:
    static constexpr size_t kDefaultBudget = size_t{8} << 20;

    explicit PictureCache(size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    using Picture = std::shared_ptr<SDL_Surface>;
    // The decoded picture at `path`, or null when it cannot be read or decoded
    // (a failure is not kept: the next call tries again).
    Picture load(const std::string& path);

    size_t bytes() const { return m_bytes; }
    size_t size() const { return m_entries.size(); }
    size_t decodes() const { return m_decodes; }

private:
    struct Entry {
        Picture picture;
        size_t bytes = 0;
        std::list<std::string>::iterator age;
    };
    void evictTo(size_t budget);

    size_t m_budget;
    size_t m_bytes = 0;
    size_t m_decodes = 0;
    std::list<std::string> m_ages;  // most recently used first
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace engine

// Internal: decoded pictures by full path, below the texture cache. The
// texture cache drops the textures of a closed screen (as it must, to free
// them), but a screen that opens again — the game-over overlay, once a game —
// then finds its pictures here and makes its textures without decoding a PNG.
// Bounded by bytes: the least recently used pictures go first, and a picture
// larger than a quarter of the budget (a full-screen background) is not kept.
// A start-up can have pictures decoded on a thread of its own while it does
// other work (prefetch); everything else runs on the caller's thread.
#pragma once

#include <cstddef>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

    // Decodes the pictures at these full paths on another thread. A load() of
    // one of them waits for that decode instead of starting its own, and gets
    // it even when it is too large to be kept. One not asked for by the next
    // prefetch (a path the search folders no longer resolve to) is dropped then.
    void prefetch(std::vector<std::string> paths);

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
    Picture keep(const std::string& path, Picture picture);
    void collectPrefetch();

    using Decoded = std::vector<std::pair<std::string, Picture>>;
    std::future<Decoded> m_prefetching;                 // valid while the thread decodes
    std::vector<std::string> m_prefetchPaths;           // what it decodes
    std::unordered_map<std::string, Picture> m_fetched;  // decoded ahead, taken once

    size_t m_budget;
    size_t m_bytes = 0;
    size_t m_decodes = 0;
    std::list<std::string> m_ages;  // most recently used first
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace engine

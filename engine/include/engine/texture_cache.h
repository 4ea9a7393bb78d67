// Loaded textures by file name. A purge drops every texture that only the
// cache still holds; the decoded pictures behind them may stay in a
// picture cache below, so a screen opened again decodes nothing.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/sprite.h"

struct SDL_Renderer;

namespace engine {

class FileUtils;
class PictureCache;

class TextureCache {
public:
    // `pictures`, when given, must outlive the cache.
    TextureCache(FileUtils& files, SDL_Renderer* renderer, PictureCache* pictures = nullptr);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Never null: a missing or broken file logs once and yields a placeholder.
    RefPtr<Texture> get(const std::string& file);
    bool contains(const std::string& file) const;
    void purgeUnused();
    size_t size() const { return m_textures.size(); }
    SDL_Renderer* renderer() const { return m_renderer; }

private:
    FileUtils& m_files;
    SDL_Renderer* m_renderer;
    PictureCache* m_pictures;
    std::unordered_map<std::string, RefPtr<Texture>> m_textures;
};

}  // namespace engine

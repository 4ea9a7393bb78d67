// Process-wide start and stop of SDL_image and SDL_ttf, and the font cache.
// One object owns all three so that the fonts are closed before SDL_ttf
// stops, whatever order the other statics of the program die in.
#include "media_libraries.h"

#include <map>
#include <utility>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "engine/log.h"

namespace engine {
namespace {

class MediaLibraries {
public:
    static MediaLibraries& get() {
        static MediaLibraries instance;
        return instance;
    }

    bool image() {
        if (!m_imageTried) {
            m_imageTried = true;
            // PNG is all we load; IMG_Load still works for it if the flags fail.
            m_image = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
            if (!m_image) logDebug("SDL_image: PNG support did not start (%s)", IMG_GetError());
        }
        return m_image;
    }

    bool fonts() {
        if (!m_fontsTried) {
            m_fontsTried = true;
            m_fonts = TTF_Init() == 0;
            if (!m_fonts) logDebug("SDL_ttf did not start (%s)", TTF_GetError());
        }
        return m_fonts;
    }

    TTF_Font* font(const std::string& file, int pixelSize) {
        if (!fonts()) return nullptr;
        auto key = std::make_pair(file, pixelSize);
        if (auto it = m_openFonts.find(key); it != m_openFonts.end()) return it->second;
        // A failure is remembered too, so a broken file is not re-read each frame.
        TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
        m_openFonts.emplace(std::move(key), f);
        return f;
    }

    ~MediaLibraries() {
        for (auto& [key, f] : m_openFonts)
            if (f != nullptr) TTF_CloseFont(f);
        m_openFonts.clear();
        if (m_fonts) TTF_Quit();
        if (m_image) IMG_Quit();
    }

private:
    MediaLibraries() = default;

    bool m_imageTried = false, m_image = false;
    bool m_fontsTried = false, m_fonts = false;
    std::map<std::pair<std::string, int>, TTF_Font*> m_openFonts;
};

}  // namespace

bool useImageLibrary() { return MediaLibraries::get().image(); }
bool useFontLibrary() { return MediaLibraries::get().fonts(); }
TTF_Font* cachedFont(const std::string& file, int pixelSize) {
    return MediaLibraries::get().font(file, pixelSize);
}

}  // namespace engine

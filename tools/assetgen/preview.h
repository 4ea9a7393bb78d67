// Pictures for people, not for the game: a contact sheet of every generated
// picture, and a mock-up of the game screen composed from the generated
// files the way the game places them, to judge the set together.
#pragma once

#include <string>

#include "manifest.h"

namespace assetgen {

struct MockupOptions {
    int theme = 1;                // background layerN.png
    int blockSet = 1;             // text-box-<hue>N.png
    std::string overlay = "none"; // none, gameover, pause; loading shows the loading screen
};

// Both read the pictures from `outputDir` and return an error text, empty
// on success.
std::string writeContactSheet(const Manifest& manifest, const std::string& outputDir, const std::string& file);
std::string writeMockup(const Manifest& manifest, const std::string& outputDir, const MockupOptions& options,
                        const std::string& file);

}  // namespace assetgen

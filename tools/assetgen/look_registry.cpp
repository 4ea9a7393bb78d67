// The table of looks by name.
#include <array>

#include "looks.h"

namespace assetgen {

namespace {

// Ties each manifest name to the function that makes the asset, in a fixed table searched from top
// to bottom. File looks leave the picture slot null, which is what callers test to choose between
// the two kinds.
constexpr std::array kLooks{
    Look{"block", lookBlock},
    Look{"cell", lookCell},
    Look{"board", lookBoard},
    Look{"background", lookBackground},
    Look{"loading-screen", lookLoadingScreen},
    Look{"loading-frame", lookLoadingFrame},
    Look{"round-button", lookRoundButton},
    Look{"pill-button", lookPillButton},
    Look{"panel", lookPanel},
    Look{"icon", lookIcon},
    Look{"swatch", lookSwatch},
    Look{"app-icon", lookAppIcon},
    Look{"promo", lookPromo},
    Look{"snowflake", lookSnowflake},
    Look{"copy", nullptr, lookCopy},
    Look{"bitmap-font", nullptr, lookBitmapFont},
};

}  // namespace

const Look* findLook(std::string_view name) {
    // Iterates by reference so the returned pointer refers to the table itself and stays valid for
    // the whole run.
    for (const Look& l : kLooks)
        if (l.name == name) return &l;
    return nullptr;
}

std::vector<std::string_view> lookNames() {
    std::vector<std::string_view> out;
    for (const Look& l : kLooks) out.push_back(l.name);
    return out;
}

}  // namespace assetgen

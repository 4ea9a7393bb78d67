// Looks: the named recipes the manifest refers to. A picture look paints a
// canvas of the entry's (stretched) size from its parameters; a file look
// writes a non-picture file (a copied font, a bitmap font). The registry is
// a fixed table, so the list of looks is visible in one place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "manifest.h"
#include "text.h"

namespace assetgen {

using PictureLook = void (*)(Canvas& canvas, const Params& params, FontLibrary& fonts);
using FileLook = void (*)(const AssetEntry& entry, const std::string& outputPath, FontLibrary& fonts);

struct Look {
    std::string_view name;
    PictureLook picture = nullptr;  // exactly one of the two is set
    FileLook file = nullptr;
};

const Look* findLook(std::string_view name);
std::vector<std::string_view> lookNames();

// Picture looks (looks_board.cpp, looks_scenes.cpp, looks_buttons.cpp, looks_side.cpp).
void lookBlock(Canvas&, const Params&, FontLibrary&);
void lookCell(Canvas&, const Params&, FontLibrary&);
void lookBoard(Canvas&, const Params&, FontLibrary&);
void lookBackground(Canvas&, const Params&, FontLibrary&);
void lookLoadingScreen(Canvas&, const Params&, FontLibrary&);
void lookLoadingFrame(Canvas&, const Params&, FontLibrary&);
void lookRoundButton(Canvas&, const Params&, FontLibrary&);
void lookPillButton(Canvas&, const Params&, FontLibrary&);
void lookPanel(Canvas&, const Params&, FontLibrary&);
void lookIcon(Canvas&, const Params&, FontLibrary&);
// Side screens (looks_side.cpp).
void lookSwatch(Canvas&, const Params&, FontLibrary&);
void lookAppIcon(Canvas&, const Params&, FontLibrary&);
void lookPromo(Canvas&, const Params&, FontLibrary&);
void lookSnowflake(Canvas&, const Params&, FontLibrary&);

// File looks (looks_files.cpp).
void lookCopy(const AssetEntry&, const std::string&, FontLibrary&);
void lookBitmapFont(const AssetEntry&, const std::string&, FontLibrary&);

}  // namespace assetgen

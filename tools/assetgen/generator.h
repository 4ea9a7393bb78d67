// Runs a manifest: makes the folders, paints or writes every asset into the
// output root and checks that each look read all the parameters it was
// given. Stops at the first error, naming the asset.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "manifest.h"
#include "text.h"

namespace assetgen {

struct GenerateResult {
    std::vector<std::string> written;  // relative names, in manifest order
    std::string error;                 // empty on success
};

// `only`, when not empty, limits the run to the assets with these names.
GenerateResult generate(const Manifest& manifest, const std::string& outputDir,
                        const std::vector<std::string>& only = {});

// One picture entry painted at its final size (no file written). Throws
// AssetError. `fonts` must already know the manifest's font names.
Canvas renderPicture(const AssetEntry& entry, FontLibrary& fonts);

}  // namespace assetgen

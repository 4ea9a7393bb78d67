// The maker's catalogue of games shown on the exit screen: a fixed table of
// the build (title, store package id, icon picture under "games/"). One of
// the entries is this game's own.
#pragma once

#include <span>

namespace screens {

struct CatalogueEntry {
    const char* title;
    const char* packageId;
    const char* icon;
};

std::span<const CatalogueEntry> catalogue();

}  // namespace screens

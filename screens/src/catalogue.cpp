// The catalogue entries. Icons are made by the asset generator from
// resources/manifest.json ("games/..." entries).
#include "screens/catalogue.h"

namespace screens {
namespace {

// A fixed table of title, package id and icon path, handed out as a read-only view. The games
// screen builds its own list from it and shuffles that, so the order written here is not the order
// shown. The array length is deduced, so a new line is enough to add a game: the 21 entries, three
// to a row, make that screen ask for 21 / 3 + 1 = 8 rows.
constexpr CatalogueEntry kCatalogue[] = {
    {"Gridora", "com.qn.gridora", "games/gridora.png"},
    {"Tile Tides", "com.qn.tiletides", "games/tiletides.png"},
    {"Star Sorter", "com.qn.starsorter", "games/starsorter.png"},
    {"Gem Lanterns", "com.qn.gemlanterns", "games/gemlanterns.png"},
    {"Word Orchard", "com.qn.wordorchard", "games/wordorchard.png"},
    {"Number Nest", "com.qn.numbernest", "games/numbernest.png"},
    {"Dot Weaver", "com.qn.dotweaver", "games/dotweaver.png"},
    {"Cog Keeper", "com.qn.cogkeeper", "games/cogkeeper.png"},
    {"Crown Climb", "com.qn.crownclimb", "games/crownclimb.png"},
    {"Vault Picker", "com.qn.vaultpicker", "games/vaultpicker.png"},
    {"Copper Drop", "com.qn.copperdrop", "games/copperdrop.png"},
    {"Riddle Rooms", "com.qn.riddlerooms", "games/riddlerooms.png"},
    {"Pebble Path", "com.qn.pebblepath", "games/pebblepath.png"},
    {"Prism Pairs", "com.qn.prismpairs", "games/prismpairs.png"},
    {"Block Harbor", "com.qn.blockharbor", "games/blockharbor.png"},
    {"Little Lodge", "com.qn.littlelodge", "games/littlelodge.png"},
    {"Tick Tactics", "com.qn.ticktactics", "games/ticktactics.png"},
    {"Cross Quarry", "com.qn.crossquarry", "games/crossquarry.png"},
    {"Letter Loom", "com.qn.letterloom", "games/letterloom.png"},
    {"Podium Dash", "com.qn.podiumdash", "games/podiumdash.png"},
    {"Arrow Rally", "com.qn.arrowrally", "games/arrowrally.png"},
};

}  // namespace

// The span points at storage that lasts for the whole run, so a caller may keep it.
std::span<const CatalogueEntry> catalogue() { return kCatalogue; }

}  // namespace screens

// Writing the saved game. It is built on the JSON request builder's document,
// like every JSON text the game stores or sends, and written compactly by it.
#include "game/saved_game.h"

#include "online/jsonx.h"

namespace game {

// RapidJSON's pool allocator can return null when memory runs out and its
// AddMember writes through that pointer unchecked; GCC's ARM cross compilers
// inline far enough to see it and warn here. Out of memory ends the program
// on every platform alike, so that warning is noise in this function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
std::string writeSavedGame(const SavedGame& game) {
    JSONX json;
    auto& alloc = json.allocator();
    rapidjson::Value grid(rapidjson::kArrayType);
    for (const auto& row : game.grid) {
        rapidjson::Value cells(rapidjson::kArrayType);
        for (const auto& cell : row) {
            rapidjson::Value v(rapidjson::kObjectType);
            v.AddMember("c", cell.state, alloc);
            v.AddMember("f",
                        rapidjson::Value(cell.image.data(), static_cast<rapidjson::SizeType>(cell.image.size()),
                                         alloc),
                        alloc);
            cells.PushBack(v, alloc);
        }
        grid.PushBack(cells, alloc);
    }
    rapidjson::Value shapes(rapidjson::kArrayType);
    for (int type : game.shapes) shapes.PushBack(type, alloc);
    json.document().AddMember("grid", grid, alloc);
    json.document().AddMember("shapes", shapes, alloc);
    return json.getJSON();
}
#pragma GCC diagnostic pop

}  // namespace game

// Reading the saved game and the picture rules of a restore.
#include "game/saved_game.h"

#include <rapidjson/document.h>

#include "game/pieces.h"

namespace game {

namespace {

bool isAnyOf(std::string_view s, std::initializer_list<std::string_view> names) {
    for (auto n : names)
        if (s == n) return true;
    return false;
}

// The member, or null. (RapidJSON 1.1's member iterators compare ambiguously
// under C++20, so lookups go through HasMember.)
const rapidjson::Value* memberOf(const rapidjson::Value& object, const char* name) {
    return object.HasMember(name) ? &object[name] : nullptr;
}

// A cell object, or none when it is not one the game could have written.
std::optional<SavedCell> readCell(const rapidjson::Value& v) {
    if (!v.IsObject()) return std::nullopt;
    SavedCell cell;
    if (const auto* c = memberOf(v, "c")) {
        if (!c->IsInt()) return std::nullopt;
        cell.state = c->GetInt();
        if (cell.state != 0 && cell.state != 1) return std::nullopt;
    }
    if (const auto* f = memberOf(v, "f"); f && f->IsString()) cell.image.assign(f->GetString(), f->GetStringLength());
    return cell;
}

int readShape(const rapidjson::Value& v) {
    if (!v.IsInt()) return 0;
    const int type = v.GetInt();
    return type < 0 ? 0 : type;
}

}  // namespace

int getCode(std::string_view image) {
    if (isAnyOf(image, {"text-box-purple.png", "text-box-purple1.png", "text-box-purple2.png"}))
        return 0;
    if (isAnyOf(image, {"text-box-blue.png", "text-box-blue1.png", "text-box-blue2.png"})) return 1;
    if (isAnyOf(image, {"text-box-red.png", "text-box-red1.png", "text-box-red2.png"})) return 2;
    return 3;
}

std::string restoredImage(std::string_view stored, int blockSet) {
    if (isAnyOf(stored, {"text-box-white.png", "text-box-white1.png", "text-box-white2.png"}))
        return kEmptyCellImage;
    return blockImage(getCode(stored), blockSet);
}

std::optional<SavedGame> parseSavedGame(std::string_view text) {
    if (text.empty()) return std::nullopt;
    rapidjson::Document doc;
    // Iterative parsing: a deeply nested text must not exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return std::nullopt;

    const auto* grid = memberOf(doc, "grid");
    if (!grid || !grid->IsArray() || grid->Size() != kBoardSize) return std::nullopt;

    SavedGame saved;
    for (rapidjson::SizeType r = 0; r < kBoardSize; ++r) {
        const auto& row = (*grid)[r];
        if (!row.IsArray() || row.Size() != kBoardSize) return std::nullopt;
        for (rapidjson::SizeType c = 0; c < kBoardSize; ++c) {
            auto cell = readCell(row[c]);
            if (!cell) return std::nullopt;
            saved.grid[r][c] = std::move(*cell);
        }
    }

    if (const auto* shapes = memberOf(doc, "shapes"); shapes && shapes->IsArray()) {
        const auto& list = *shapes;
        for (rapidjson::SizeType k = 0; k < list.Size() && k < kMaxTrayPieces; ++k)
            saved.shapes.push_back(readShape(list[k]));
    }
    return saved;
}

}  // namespace game

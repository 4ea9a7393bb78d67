// Icon glyphs as shapes in a unit box centred on (0, 0), y down, ink within
// about -0.45..0.45. Buttons place them with `place` and paint them; one
// glyph is one short function so a new icon is easy to add.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shape.h"

namespace assetgen::glyph {

Shape pause();
Shape play();
Shape star(int points = 5, float innerRatio = 0.48f);
Shape gear(int teeth = 8);
Shape share();
Shape home();
Shape back();
Shape cross();
Shape lock();
Shape trophy();
Shape podium();
Shape check();

// The shape glyph of that name; nothing for unknown names.
std::optional<Shape> byName(std::string_view name);
std::vector<std::string> names();

}  // namespace assetgen::glyph

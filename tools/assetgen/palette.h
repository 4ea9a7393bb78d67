// The house palette. Recipes take their colours from the manifest; these are
// the defaults and the few UI colours (ink, shadow) that every picture
// shares, so all pictures look like one game.
#pragma once

#include "color.h"

namespace assetgen::palette {

constexpr Color kPurple{0.561f, 0.373f, 0.945f};  // #8f5ff1
constexpr Color kBlue{0.247f, 0.635f, 0.969f};    // #3fa2f7
constexpr Color kRed{0.949f, 0.361f, 0.420f};     // #f25c6b
constexpr Color kGreen{0.298f, 0.816f, 0.490f};   // #4cd07d
constexpr Color kGold{1.f, 0.733f, 0.188f};       // #ffbb30

// Shadows are a deep blue-violet, not black: softer on every background.
constexpr Color kShadow{0.05f, 0.04f, 0.16f, 1.f};
// Dark ink for outlines around white text.
constexpr Color kInk{0.09f, 0.07f, 0.2f, 1.f};

}  // namespace assetgen::palette

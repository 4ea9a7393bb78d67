// Internal: the one rule for when an interval action is finished, shared by
// the actions and their composites so that they agree to the frame.
#pragma once

#include <algorithm>

namespace engine::timing {

// Frame times are floats added up in double; this absorbs their rounding.
inline constexpr double kEpsilon = 1e-6;

inline bool reached(double elapsed, double duration) { return elapsed >= duration - kEpsilon; }

// 0..1, and exactly 1 once the duration is reached.
inline float progress(double elapsed, double duration) {
    if (duration <= 0.0 || reached(elapsed, duration)) return 1.f;
    return float(std::clamp(elapsed / duration, 0.0, 1.0));
}

}  // namespace engine::timing

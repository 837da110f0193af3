#pragma once
// Line segments in world space that a debug view draws over the frame.
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct DebugLine {
  Vec3 from, to;
  Color color;
};
using DebugLines = std::vector<DebugLine>;

}  // namespace engine

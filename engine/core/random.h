#pragma once
// The one shared, seedable random generator of the process.
// Float ranges include both ends; integer ranges exclude the upper end.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  static void seed(uint64_t s);
  static uint32_t nextU32();
  // Uniform float in [0, 1], both ends included.
  static float value();
  static float range(float minInclusive, float maxInclusive);
  // Uniform integer in [min, max); returns min when max <= min.
  static int range(int minInclusive, int maxExclusive);
  static Vec2 insideUnitCircle();
  static Vec3 insideUnitSphere();
  static Vec3 onUnitSphere();
};

}  // namespace engine

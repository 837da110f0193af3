#pragma once
// How the test player deals with farmers: it runs from an angry one that comes near,
// and steps round a calm one that its crowd would knock over (knocking him down only
// makes him chase, and a chase ends in a washed crowd).
#include "engine/core/math.h"

class PlayerBehaviour;

namespace autoplay {

// The point to steer for instead of target; target itself when no farmer is in the way.
engine::Vec3 KeepAwayFromFarmers(const PlayerBehaviour& leader, const engine::Vec3& target);

}  // namespace autoplay

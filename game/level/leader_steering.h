#pragma once
// The run and the turn of a leader pig steered by a drag, in physics steps. The
// standard level's leaders and the bonus levels that steer their leader themselves
// share these, so every leader answers a drag the same way.
#include "engine/core/math.h"

namespace engine {
class Transform;
class Animator;
}  // namespace engine
struct GameplaySettings;

namespace steering {

// The step aimed at (distance per physics step): the drag's length × 8, held to 0..3,
// times the base speed and a multiplier; 0 while the finger is up.
float TargetSpeed(bool tapDown, const engine::Vec3& direction, float baseSpeed, float multiplier, float dt);

// One step of `forwardSpeed` towards `targetSpeed`: up by at most `acceleration` while
// the target is above 0, else down by at most 0.9 × dt. It never overshoots.
float NextSpeed(float forwardSpeed, float targetSpeed, float acceleration, float dt);

// Turns the leader towards `direction` (y ignored; nothing when it is zero). Near the four
// axis directions it turns with playerRotationSens, in the diagonal bands that
// advancedRotationAngle marks out with advancedRotationSens; times rotationSpeed × dt degrees.
void Turn(engine::Transform& leader, const engine::Vec3& direction, const GameplaySettings& s, float rotationSpeed,
          float dt);

// The drag on the ground plane: the world offset from the press at `startTouch` to the
// pointer now, both taken `depth` units in front of the main camera, y dropped. False (and
// `out` untouched) without a camera.
bool DragOffset(const engine::Vec2& startTouch, float depth, engine::Vec3& out);

// Run while the speed is above 0, RunSpeed = speed × 20.
void Animate(engine::Animator* animator, float forwardSpeed);

}  // namespace steering

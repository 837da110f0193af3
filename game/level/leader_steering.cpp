/*
 * Turns a drag into a leader's motion: DragOffset gives the world offset, TargetSpeed and
 * NextSpeed make a step length of it, and Turn and Animate apply the result. No state is kept
 * here, so the caller stores forwardSpeed between steps and passes it back.
 */
#include "game/level/leader_steering.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/camera.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/gameplay_settings.h"

namespace m = engine::math;
using engine::Vec3;

namespace steering {

float TargetSpeed(bool tapDown, const Vec3& direction, float baseSpeed, float multiplier, float dt) {
  if (!tapDown) return 0;
  // A drag of 0.25 gives 2; from 0.375 on the factor stays at 3.
  const float k = std::clamp(m::magnitude(direction) * 8.f, 0.f, 3.f);
  return k * baseSpeed * multiplier * dt;
}

float NextSpeed(float forwardSpeed, float targetSpeed, float acceleration, float dt) {
  return m::moveTowards(forwardSpeed, targetSpeed, targetSpeed > 0 ? acceleration : dt * 0.9f);
}

void Turn(engine::Transform& leader, const Vec3& direction, const GameplaySettings& s, float rotationSpeed, float dt) {
  if (direction == Vec3(0)) return;
  // The angle is unsigned, 0 to 180, so left and right share the same bands. With
  // advancedRotationAngle at 20 the diagonals are 20 to 70 and 110 to 160.
  const float a = m::angle(Vec3(0, 0, 1), direction);
  const float A = s.advancedRotationAngle;
  const bool diagonal = (A < a && a < 90.f - A) || (90.f + A < a && a < 180.f - A);
  const float sens = diagonal ? s.advancedRotationSens : s.playerRotationSens;
  leader.setRotation(m::rotateTowards(leader.rotation(), m::lookRotation(direction), sens * rotationSpeed * dt));
}

void Animate(engine::Animator* animator, float forwardSpeed) {
  if (!animator) return;
  if (forwardSpeed > 0) {
    animator->setBool(GameplayManager::HASH_ANIM_Run, true);
    animator->setFloat(GameplayManager::HASH_ANIM_RunSpeed, forwardSpeed * 20.f);
  } else {
    animator->setBool(GameplayManager::HASH_ANIM_Run, false);
  }
}

bool DragOffset(const engine::Vec2& startTouch, float depth, engine::Vec3& out) {
  const engine::Camera* cam = engine::Camera::main();
  if (!cam) return false;
  const engine::Vec2 now = engine::Input::position();
  // Both points use the same depth, so the difference holds just the drag.
  const engine::Vec3 d = cam->screenToWorldPoint(engine::Vec3(now.x, now.y, depth)) -
                         cam->screenToWorldPoint(engine::Vec3(startTouch.x, startTouch.y, depth));
  out = engine::Vec3(d.x, 0, d.z);
  return true;
}

}  // namespace steering

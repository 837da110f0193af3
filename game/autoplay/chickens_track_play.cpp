#include "game/autoplay/chickens_track_play.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "game/bonus/collect_chickens_level_logic.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/mud_settings.h"

using engine::Vec2;
using engine::Vec3;
namespace m = engine::math;

namespace {

constexpr float kMudLookAhead = 40;  // degrees of track ahead where a pool is worth a detour
constexpr float kAimAhead = 4;       // units ahead on the middle line when there is no pool to aim for

// Bearing of a point about the track's centre, degrees clockwise from +z, in [0, 360).
float bearing(const Vec3& center, const Vec3& p) {
  const float b = std::atan2(p.x - center.x, p.z - center.z) * m::kRad2Deg;
  return b < 0 ? b + 360 : b;
}

// Degrees the point lies ahead of the leader along the clockwise run, in [0, 360).
float aheadOf(float leaderBearing, float pointBearing) {
  const float d = pointBearing - leaderBearing;
  return d < 0 ? d + 360 : d;
}

// Where to aim: the nearest pool ahead, else the middle line a little ahead.
Vec3 aimPoint(const CollectChickensLevelLogicv2& level, const Vec3& here) {
  const Vec3 center = level.trackCenterPosition;
  const float b = bearing(center, here);
  float best = kMudLookAhead;
  Vec3 aim(0);
  bool found = false;
  auto* root = &level.gameObject();
  for (MudSettings* mud : root->getComponentsInChildren<MudSettings>()) {
    if (!mud->mudCollider || !mud->mudCollider->enabled()) continue;
    const float ahead = aheadOf(b, bearing(center, mud->transform().position()));
    if (ahead > 2 && ahead < best) {
      best = ahead;
      aim = mud->transform().position();
      found = true;
    }
  }
  if (found) return aim;
  const float r = std::max(CollectChickensLevelLogicv2::trackRadius, 1.f);
  const float a = (b + kAimAhead / r * m::kRad2Deg) * m::kDeg2Rad;
  return center + Vec3(std::sin(a), 0, std::cos(a)) * r;
}

// Screen pixels per camera-frame unit of sideways slide at depth 1 (the level's drag measure).
float pixelsPerSlideUnit(const engine::Camera& cam, const Vec2& anchor) {
  const auto& t = cam.transform();
  const float x0 = t.inverseTransformPoint(cam.screenToWorldPoint(Vec3(anchor.x, anchor.y, 1))).x;
  const float x1 = t.inverseTransformPoint(cam.screenToWorldPoint(Vec3(anchor.x + 100, anchor.y, 1))).x;
  return std::abs(x1 - x0) > 1e-6f ? 100.f / (x1 - x0) : 0.f;
}

}  // namespace

namespace autoplay {

bool PlayChickensTrack(bool& holding) {
  if (GameplayManager::currentLevelType != GameplayManager::LevelType::BonusCollectChickens) return false;
  auto* level = CollectChickensLevelLogicv2::_instance.get();
  auto* leader = CollectChickensLevelLogicv2::mainPlayer.get();
  auto* cam = engine::Camera::main();
  const bool playing = GameplayManager::currentControlState == GameplayManager::ControlState::TapOn;
  if (!level || !leader || !cam || !playing || level->playerCompleteLevel) {
    if (holding) engine::SyntheticPointer::release(engine::Input::position());
    holding = false;
    return true;
  }
  const Vec2 anchor(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.35f);
  if (!holding) {
    engine::SyntheticPointer::press(anchor);
    holding = true;
    return true;
  }
  // The slide that turns the leader from the track's direction towards the aim point.
  const auto& t = leader->transform();
  Vec3 to = aimPoint(*level, t.position()) - t.position();
  to.y = 0;
  Vec3 out = t.position() - level->trackCenterPosition;
  out.y = 0;
  const Vec3 along = m::normalized(m::angleAxis(level->rotationCalculateAngle, Vec3(0, 1, 0)) * -out);
  const float steer =
      std::clamp(CollectChickensLevelLogicv2::SignedAngleBetween(along, to, Vec3(0, 1, 0)), -45.f, 45.f);
  const float slide = level->rotationSens != 0 ? steer / level->rotationSens : 0.f;
  const float px = std::clamp(slide * pixelsPerSlideUnit(*cam, anchor), -anchor.x + 8, anchor.x - 8);
  engine::SyntheticPointer::moveTo(anchor + Vec2(px, 0));
  return true;
}

}  // namespace autoplay

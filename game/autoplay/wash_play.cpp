#include "game/autoplay/wash_play.h"

#include <algorithm>

#include "engine/core/camera.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "game/bonus/wash_pigs_level_logic.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/pig_behaviour.h"

using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kLeaveDistance = 2.6f;  // how far the spot backs off a pig it has just hit
constexpr float kGiveUpSeconds = 2.5f;  // an approach or retreat that takes longer starts over
constexpr float kMargin = 12.f;         // pixels a finger keeps from the screen's edge
constexpr int kEdgeFrames = 20;         // frames the finger waits at the edge for the hose to catch up
constexpr float kFingerSpeed = 700.f;   // pixels per second: a calm sweep
constexpr float kStillSeconds = 0.6f;   // a hose that ignores the finger this long gets a new touch

}  // namespace

void WashPlay::release() {
  if (holding_) engine::SyntheticPointer::release(engine::Input::position());
  holding_ = false;
}

PigBehaviour* WashPlay::nearestDirtyPig(const Vec3& spot) const {
  PigBehaviour* best = nullptr;
  float bestD = 1e30f;
  for (auto& h : WashPigsLevelLogic::bonusPigs) {
    PigBehaviour* p = h.get();
    if (!p || !p->gameObject().activeInHierarchy()) continue;
    const float d = engine::math::flatDistance(p->transform().position(), spot);
    if (d < bestD) bestD = d, best = p;
  }
  return best;
}

// The point the spot should head for now: onto the target, or away from it after a
// hit. An approach that brings no hit (the spot already lay on the pig, so the water
// never entered it anew) backs off too.
Vec3 WashPlay::aimFor(const Vec3& spot) {
  const float now = engine::Time::time();
  PigBehaviour* pig = target_.get();
  if (pig && pig->currentPigsDirtState >= 2) pig = nullptr;
  if (phase_ == Phase::Approach && pig &&
      (pig->currentPigsDirtState > targetStage_ || now - phaseSince_ > kGiveUpSeconds)) {
    phase_ = Phase::Leave;
    phaseSince_ = now;
  }
  if (phase_ == Phase::Leave &&
      (!pig || engine::math::flatDistance(spot, pig->transform().position()) > kLeaveDistance * 0.8f ||
       now - phaseSince_ > kGiveUpSeconds)) {
    phase_ = Phase::Approach;
    pig = nullptr;
  }
  if (phase_ == Phase::Approach && !pig) {
    pig = nearestDirtyPig(spot);
    target_ = pig;
    targetStage_ = pig ? pig->currentPigsDirtState : 0;
    phaseSince_ = now;
  }
  if (!pig) return spot;
  const Vec3 at = pig->transform().position();
  if (phase_ == Phase::Approach) return at;
  // Back off towards the middle of the hose's range, where there is room.
  Vec3 away(spot.x - at.x, 0, spot.z - at.z);
  if (engine::math::magnitude(away) < 0.3f) away = Vec3(at.x > 0 ? -1.f : 1.f, 0, 0);
  away = engine::math::normalized(away);
  Vec3 to = at + away * kLeaveDistance;
  if (std::abs(to.x) > WashPigsLevelLogic::kHoseMaxX - 0.5f) to.x = at.x - away.x * kLeaveDistance;
  return Vec3(to.x, spot.y, to.z);
}

// The drag maps screen pixels linearly onto the hose's offset, so two probes of the
// camera give the mapping, as the level itself computes it.
bool WashPlay::fingerFor(const Vec3& want, Vec2& at) const {
  auto* cam = engine::Camera::main();
  auto* gm = GameplayManager::Instance.get();
  if (!cam || !gm || !gm->gameplaySettings) return false;
  const auto& s = *gm->gameplaySettings;
  const auto offset = [&](Vec2 px) {
    const Vec3 d = cam->screenToWorldPoint(Vec3(anchor_.x + px.x, anchor_.y + px.y, 1.f)) -
                   cam->screenToWorldPoint(Vec3(anchor_.x, anchor_.y, 1.f));
    return Vec2(d.x * s.hoseHorizontalMoveSens, d.z * s.hoseVerticalMoveSens);
  };
  const Vec2 ex = offset(Vec2(100, 0)) / 100.f, ey = offset(Vec2(0, 100)) / 100.f;
  const float det = ex.x * ey.y - ey.x * ex.y;
  if (std::abs(det) < 1e-9f) return false;
  const Vec2 w(want.x - pressHose_.x, want.z - pressHose_.z);
  at = anchor_ + Vec2((w.x * ey.y - ey.x * w.y) / det, (ex.x * w.y - w.x * ex.y) / det);
  return at.x >= kMargin && at.y >= kMargin && at.x <= engine::Screen::width() - kMargin &&
         at.y <= engine::Screen::height() - kMargin;
}

// The point on the glass nearest to `at` along the line from the press.
Vec2 WashPlay::toGlass(Vec2 at) const {
  const Vec2 lo(kMargin, kMargin);
  const Vec2 hi(engine::Screen::width() - kMargin, engine::Screen::height() - kMargin);
  const Vec2 d = at - anchor_;
  float k = 1;
  for (int i = 0; i < 2; ++i) {
    if (at[i] < lo[i]) k = std::min(k, (lo[i] - anchor_[i]) / d[i]);
    if (at[i] > hi[i]) k = std::min(k, (hi[i] - anchor_[i]) / d[i]);
  }
  return anchor_ + d * std::max(k, 0.f);
}

bool WashPlay::play() {
  auto* level = WashPigsLevelLogic::_instance.get();
  if (!level || GameplayManager::currentLevelType != GameplayManager::LevelType::BonusWashPigs) return false;
  auto* hose = level->hose.get();
  if (!hose || GameplayManager::currentControlState != GameplayManager::ControlState::TapOn) {
    release();
    return true;
  }
  const Vec3 spot = hose->transform().position();
  const Vec3 want = aimFor(spot);
  const float now = engine::Time::unscaledTime();
  if (!holding_) {
    stillSince_ = now;
    lastSpot_ = spot;
    anchor_ = Vec2(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.45f);
    pressHose_ = spot;
    engine::SyntheticPointer::press(anchor_);
    holding_ = true;
    return true;
  }
  // A press the level did not take (an overlay was still up): the hose stays put
  // however the finger moves. Lift and touch again.
  if (engine::math::flatDistance(spot, lastSpot_) > 0.01f || engine::math::flatDistance(spot, want) < 0.3f)
    stillSince_ = now;
  lastSpot_ = spot;
  if (now - stillSince_ > kStillSeconds) {
    stillSince_ = now;
    release();
    return true;
  }
  Vec2 at;
  if (fingerFor(want, at)) {
    edgeFrames_ = 0;
  } else {
    // Out of reach from this press: drag to the edge, let the hose follow, then lift
    // and press again from where the hose is now.
    at = toGlass(at);
    if (++edgeFrames_ > kEdgeFrames) {
      edgeFrames_ = 0;
      release();
      return true;
    }
  }
  // A finger slides; it does not jump.
  const Vec2 from = engine::Input::position();
  const Vec2 step = at - from;
  const float most = kFingerSpeed * engine::Time::unscaledDeltaTime();
  const float len = glm::length(step);
  engine::SyntheticPointer::moveTo(len > most ? from + step * (most / len) : at);
  return true;
}

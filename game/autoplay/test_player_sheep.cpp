// The test player in the collect-the-sheep level. A sheep flees along the leader's
// heading, so it herds as a shepherd would: one sheep at a time, it walks round the
// sheep to the side away from the barn, keeping out of its reach on the way, then
// runs at it towards the barn's doorway. A sheep already past the barn line only
// needs the leader to come close.
#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "game/autoplay/test_player.h"
#include "game/bonus/collect_sheeps_level_logic.h"
#include "game/bonus/sheep_behaviour.h"
#include "game/flow/gameplay_manager.h"

using engine::Vec3;
namespace m = engine::math;
using Level = CollectSheepsLevelLogic;

struct TestPlayer::Herd {
  engine::Handle<SheepBehaviour> target;
  float bestToGoal = 0;  // the target's best distance to the doorway so far
  float progressAt = 0;  // game time of that best
  engine::Handle<SheepBehaviour> skipped;
  float skippedUntil = 0;
  Vec3 lastLeader{0};
  float leaderMovedAt = 0;
  float unstickUntil = 0;
};

namespace {

constexpr float kStallSeconds = 8;  // a target that gets no nearer the barn this long is left for another
constexpr float kStuckSeconds = 1.5f;
constexpr float kInsideBarnZ = 14.5f;  // past the barn's front wall

// Deep in the doorway: pushing a sheep at it carries it over the barn line.
Vec3 doorway() { return Vec3((Level::kBarnMinX + Level::kBarnMaxX) / 2, 0, Level::kBarnLineZ + 4.f); }

Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

// Distance from p to the segment ab, on the ground.
float segmentDistance(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = flat(b - a), ap = flat(p - a);
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 1e-6f ? std::clamp(glm::dot(ap, ab) / len2, 0.f, 1.f) : 0.f;
  return m::magnitude(ap - ab * t);
}

// The world direction the leader should run in to push `sheep` towards the doorway.
Vec3 herdingDirection(const Vec3& leader, const Vec3& sheep, float reach, float pasture) {
  if (sheep.z > Level::kBarnLineZ) {
    // Already over the line: it only needs the leader close. Into the barn by its doorway:
    // in front of it, then through it, then at the sheep.
    const float doorX = doorway().x;
    if (leader.z < Level::kBarnLineZ && std::abs(leader.x - doorX) > 1.2f)
      return flat(Vec3(doorX, 0, Level::kBarnLineZ - 1.f) - leader);
    if (leader.z < kInsideBarnZ) return flat(Vec3(doorX, 0, kInsideBarnZ + 0.5f) - leader);
    return flat(sheep - leader);
  }
  const auto onPasture = [pasture](Vec3 p) {
    const float r = m::magnitude(flat(p));
    return r > pasture ? p * (pasture / r) : p;
  };
  // Pushed towards the doorway from behind (on the pasture: near the rim, from as far behind as it goes).
  const Vec3 u = m::normalized(flat(doorway() - sheep));
  const Vec3 side(u.z, 0, -u.x);
  const Vec3 rel = flat(leader - sheep);
  const float along = glm::dot(rel, u), lateral = glm::dot(rel, side);
  const Vec3 behind = onPasture(sheep - u * (reach + 0.8f));
  const bool inPlace = (along < -reach * 0.5f && std::abs(lateral) < 1.2f) || m::distance(flat(leader), behind) < 0.8f;
  if (inPlace) return m::normalized(m::normalized(flat(sheep - leader)) + u * 1.5f);
  if (segmentDistance(sheep, leader, behind) < reach + 0.4f) {
    // Round the sheep out of its reach: on the leader's side, unless the pasture ends there.
    const auto wayPoint = [&](float s) { return sheep + side * s * (reach + 1.2f) - u * (reach * 0.5f); };
    const float s = lateral >= 0 ? 1.f : -1.f;
    const Vec3 w = m::magnitude(flat(wayPoint(s))) <= pasture ? wayPoint(s) : onPasture(wayPoint(-s));
    return flat(w - leader);
  }
  return flat(behind - leader);
}

}  // namespace

void TestPlayer::herd(CollectSheepsLevelLogic& level) {
  engine::GameObject* leader = Level::mainPlayer.get();
  const bool playing = GameplayManager::currentControlState == GameplayManager::ControlState::TapOn;
  if (idle_ || !leader || !playing || level.sheeps.empty()) {
    releaseHand();
    goal_ = Goal::None;
    return;
  }
  if (!herd_) herd_ = std::make_shared<Herd>();
  Herd& h = *herd_;
  const float t = engine::Time::time();
  const Vec3 here = leader->transform().position();
  const Vec3 goal = doorway();

  // The target: the one in the list nearest to reach and to bring home.
  bool listed = false;
  for (auto& s : level.sheeps) listed = listed || s == h.target;
  if (h.target && listed && t - h.progressAt > kStallSeconds) {
    h.skipped = h.target;
    h.skippedUntil = t + 6.f;
    h.target = nullptr;
  }
  if (!h.target || !listed) {
    float best = 1e30f;
    h.target = nullptr;
    for (auto& s : level.sheeps) {
      if (!s || (s == h.skipped && t < h.skippedUntil && level.sheeps.size() > 1)) continue;
      const Vec3 p = s->transform().position();
      const float score = m::distance(flat(p), flat(here)) + 0.7f * m::distance(flat(p), goal);
      if (score < best) {
        best = score;
        h.target = s;
      }
    }
    if (!h.target) return;
    h.bestToGoal = 1e30f;
    h.progressAt = t;
  }
  const Vec3 sheep = h.target->transform().position();
  if (const float d = m::distance(flat(sheep), goal); d < h.bestToGoal - 0.5f) {
    h.bestToGoal = d;
    h.progressAt = t;
  }

  // Held against the pasture's rim or a wall: run towards the middle for a moment.
  if (m::distance(flat(here), flat(h.lastLeader)) > 0.3f) {
    h.lastLeader = here;
    h.leaderMovedAt = t;
  } else if (t - h.leaderMovedAt > kStuckSeconds) {
    h.unstickUntil = t + 0.8f;
    h.leaderMovedAt = t;
  }
  goal_ = Goal::Herd;
  Vec3 dir =
      t < h.unstickUntil ? flat(-here) : herdingDirection(here, sheep, level.sheepsRadiusDetection, Level::levelRadius);
  if (m::magnitude(dir) < 1e-3f) return;
  dragAlong(m::normalized(dir));
}

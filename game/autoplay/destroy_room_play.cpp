/*
 * Steers the room level's leader with one synthetic finger, a step per call to play. The goal is
 * the nearest piece not yet hit, or briefly a random point once the leader stops making headway.
 * Last position, progress time and detour carry over between calls, and the finger's state lives
 * with the caller.
 */
#include "game/autoplay/destroy_room_play.h"

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "game/autoplay/player_dice.h"
#include "game/autoplay/test_player.h"
#include "game/bonus/room_level_logic.h"
#include "game/bonus/room_objects.h"
#include "game/flow/gameplay_manager.h"

using engine::Vec2;
using engine::Vec3;
namespace m = engine::math;

namespace {

constexpr float kStuckSeconds = 1.5f;
constexpr float kDetourSeconds = 0.8f;
}  // namespace

bool DestroyRoomPlay::target(const RoomLevelLogic& room, const Vec3& here, Vec3& out) {
  // Doubles as the nothing-found mark: if no piece qualifies it stays 1e30, the result is false
  // and out is left untouched.
  float best = 1e30f;
  for (auto& h : room.roomObjects) {
    const RoomObjects* piece = h.get();
    if (!piece || piece->wasHit()) continue;
    const float d = engine::math::flatDistanceSquared(piece->transform().position(), here);
    if (d < best) {
      best = d;
      out = piece->transform().position();
    }
  }
  return best < 1e30f;
}

bool DestroyRoomPlay::play(bool& holding) {
  RoomLevelLogic* room = RoomLevelLogic::_instance.get();
  engine::GameObject* leader = RoomLevelLogic::mainPlayer.get();
  if (!room || !leader) return false;
  const auto letGo = [&] {
    if (holding) engine::SyntheticPointer::release(engine::Input::position());
    holding = false;
  };
  Vec3 goal(0);
  if (GameplayManager::currentControlState != GameplayManager::ControlState::TapOn) {
    letGo();
    return true;
  }
  const Vec3 here = leader->transform().position();
  const float t = engine::Time::time();
  // The distance is squared, so 0.09 means more than 0.3 units from the last noted spot; smaller
  // jitter is not progress.
  if (engine::math::flatDistanceSquared(here, lastPosition_) > 0.09f) {
    lastPosition_ = here;
    lastProgressTime_ = t;
  }
  if (t < detourUntil_) {
    goal = detour_;
  } else if (t - lastProgressTime_ > kStuckSeconds) {
    // Held against a wall: run across the room for a moment.
    detour_ = Vec3(autoplay::PlayerDice::range(-3.f, 3.f), 0, autoplay::PlayerDice::range(-3.f, 5.f));
    detourUntil_ = t + kDetourSeconds;
    // Restarts the stuck clock: a leader that still cannot move spends 0.8 s on the detour, then
    // about 0.7 s on furniture before another point is drawn.
    lastProgressTime_ = t;
    goal = detour_;
  } else if (!target(*room, here, goal)) {
    letGo();
    return true;
  }
  Vec3 dir = goal - here;
  dir.y = 0;
  const float distance = m::magnitude(dir);
  // Practically at the goal, so there is no direction to normalise; the finger stays as it was.
  if (distance < 1e-3f) return true;
  const Vec2 anchor = TestPlayer::dragAnchor();
  if (!holding) {
    engine::SyntheticPointer::press(anchor);
    holding = true;
    return true;
  }
  engine::SyntheticPointer::moveTo(anchor + TestPlayer::dragFor(dir / distance));
  return true;
}

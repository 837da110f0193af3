/*
 * Drives a sheep as a state machine stepped in FixedUpdate. A leader within range puts it into
 * Escaping from any state but IsGoingToBarn; out of range it passes through WaitPigOut and
 * WaitChasingEnd back to Walking, with the two timers marking when each wait began. Awake copies
 * the leader and the radii from the level, so the level has to have them set by then.
 * IsGoingToBarn is final: FixedUpdate returns at once, and a routine ends the run.
 */
#include "game/bonus/sheep_behaviour.h"

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/bonus/collect_sheeps_level_logic.h"
#include "game/flow/gameplay_manager.h"

HW_COMPONENT(SheepBehaviour);

using engine::Vec3;
namespace m = engine::math;
using Level = CollectSheepsLevelLogic;

namespace {
constexpr float kEscapeRadiusAdd = 2;  // a fleeing sheep keeps fleeing this much further out
constexpr float kPigOutWait = 2;       // seconds standing once the leader is gone
constexpr float kChasingEndWait = 5;   // seconds watching the leader before wandering again
constexpr float kBarnSpeedUp = 6;      // the run into the barn is this much quicker than a wander
constexpr float kBarnStopAfter = 1.5f;
constexpr int kTargetRedraws = 101;
}  // namespace

void SheepBehaviour::Awake() {
  _animator = gameObject().getComponentInChildren<engine::Animator>();
  agent = gameObject().getComponent<engine::NavMeshAgent>();
  currentSheepState = SheepState::Walking;
  // Outside a sheep level mainPlayer is not filled in here, and FixedUpdate does nothing while it
  // is empty.
  if (GameplayManager::currentLevelType != GameplayManager::LevelType::BonusCollectSheeps) return;
  if (auto* level = Level::_instance.get()) {
    mainPlayer = Level::mainPlayer;
    levelRadius = Level::levelRadius;
    mainPlayerRadiusDetection = level->sheepsRadiusDetection;
  }
}

void SheepBehaviour::setRunSpeed(float v) {
  if (auto* a = _animator.get()) a->setFloat(GameplayManager::HASH_ANIM_RunSpeed, v);
}

void SheepBehaviour::FixedUpdate() {
  if (currentSheepState == SheepState::IsGoingToBarn) return;
  engine::GameObject* leader = mainPlayer.get();
  if (!leader) return;
  const float dt = engine::Time::fixedDeltaTime();
  const float now = engine::Time::time();
  // The wider radius while escaping stops the state from flickering at the edge: with a detection
  // radius of 5, flight starts below 5 and goes on until the distance reaches 7.
  const float r = mainPlayerRadiusDetection + (currentSheepState == SheepState::Escaping ? kEscapeRadiusAdd : 0.f);
  if (engine::math::distanceSquared(transform().position(), leader->transform().position()) < r * r) {
    Escape(dt, *leader);
    return;
  }
  switch (currentSheepState) {
    case SheepState::Escaping:
      pigOutTimer = now;
      currentSheepState = SheepState::WaitPigOut;
      setRunSpeed(0.25f);
      return;
    case SheepState::WaitPigOut:
      if (now - pigOutTimer > kPigOutWait) {
        endEscapeTimer = now;
        currentSheepState = SheepState::WaitChasingEnd;
      }
      return;
    case SheepState::WaitChasingEnd:
      WaitForChasingEnd(dt, *leader);
      // When the wait has just run out the state is now Walking, and the same step goes on to the
      // wander code below.
      if (currentSheepState == SheepState::WaitChasingEnd) return;
      break;
    case SheepState::Walking:
    case SheepState::IsGoingToBarn:
      break;
  }
  if (auto* a = agent.get()) setRunSpeed(m::magnitude(a->velocity()));
  // Both fields start at 0, so the first walking step picks a target without a delay.
  if (now - lastPointChangeTime > changePointAfter) ChangeChickensTargetPosition();
}

// Pushed along the leader's heading, a little faster than the leader runs.
void SheepBehaviour::Escape(float dt, engine::GameObject& leader) {
  currentSheepState = SheepState::Escaping;
  auto* a = agent.get();
  // Drops the wander path, which would otherwise go on steering the agent against the push.
  if (a) a->resetPath();
  auto& tr = transform();
  if (a) a->move(tr.forward() * (Level::forwardSpeed * 1.2f));
  setRunSpeed(Level::forwardSpeed * 10.f);
  // Turns part of the way to the leader's heading: a 0.02 s step covers a fifth of the remaining
  // angle.
  tr.setRotation(m::slerp(tr.rotation(), leader.transform().rotation(), dt * 10.f));
  if (tr.position().z > Level::kBarnLineZ) GoToBarn();
}

void SheepBehaviour::GoToBarn() {
  // Set first because this state keeps FixedUpdate from choosing another target, and also from
  // coming here again, which would count the sheep twice and multiply the agent's speeds by 6 once
  // more.
  currentSheepState = SheepState::IsGoingToBarn;
  const float x = engine::Random::range(Level::kBarnMinX, Level::kBarnMaxX);
  const float z = engine::Random::range(Level::kBarnMinZ, Level::kBarnMaxZ);
  if (auto* a = agent.get()) {
    a->setDestination(Vec3(x, transform().position().y, z));
    a->speed *= kBarnSpeedUp;
    a->acceleration *= kBarnSpeedUp;
    a->angularSpeed *= kBarnSpeedUp;
    a->stoppingDistance = 0.5f;
  }
  if (auto* level = Level::_instance.get()) level->SheepIsInBarn(this);
  startRoutine(_StopInBarn());
}

void SheepBehaviour::WaitForChasingEnd(float dt, engine::GameObject& leader) {
  if (engine::Time::time() - endEscapeTimer > kChasingEndWait) currentSheepState = SheepState::Walking;
  auto& tr = transform();
  if (auto* a = agent.get()) a->setVelocity(m::lerp(a->velocity(), Vec3(0), dt * 5.f));
  Vec3 toLeader = leader.transform().position() - tr.position();
  toLeader.y = 0;
  // A zero vector gives no direction to look in, so a sheep right at the leader's spot keeps its
  // rotation.
  if (toLeader != Vec3(0)) tr.setRotation(m::slerp(tr.rotation(), m::lookRotation(toLeader), dt * 10.f));
}

void SheepBehaviour::ChangeChickensTargetPosition() {
  const Vec3 here = transform().position();
  const Vec3 leader = mainPlayer ? mainPlayer->transform().position() : here;
  // Points are drawn in a disc around the world origin, not around the sheep.
  const auto draw = [this] {
    const engine::Vec2 d = engine::Random::insideUnitCircle() * levelRadius;
    return Vec3(d.x, 0, d.y);
  };
  Vec3 p = draw();
  // Redraws a point that lies within 60 degrees of the direction to the leader. With the sheep at
  // x 0 and the leader at x 5, a point at x 3 gives an angle of 0 and is redrawn, while one at x
  // -3 gives 180 and is kept. After 101 redraws the last point is used whatever its angle, so the
  // loop ends.
  for (int i = 0; i < kTargetRedraws && m::angle(here - leader, here - p) < 60.f; ++i) p = draw();
  // The drawn point gives just the direction; the walk itself is 1.5 to 3 units long.
  const Vec3 dest = here + m::normalized(p - here) * engine::Random::range(1.5f, 3.f);
  if (auto* a = agent.get()) a->setDestination(dest);
  lastPointChangeTime = engine::Time::time();
  changePointAfter = engine::Random::range(5.f, 10.f);
}

engine::Routine SheepBehaviour::_StopInBarn() {
  co_await engine::waitSeconds(kBarnStopAfter);
  setRunSpeed(0);
  // The sheep stands where it has got to by now, whether or not it reached its spot.
  if (auto* a = agent.get()) a->setEnabled(false);
}

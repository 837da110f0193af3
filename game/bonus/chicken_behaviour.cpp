/*
 * Runs one chicken as a state machine stepped by FixedUpdate, with timers and the distance to the
 * leader choosing the next state. Awake copies the leader, the field radius and the track's centre
 * from the running level's logic, so that logic must have set itself up first. BonusMovement or
 * StandardMovement then decides whether to flee, WaitStates brings an ended chase back to Walking,
 * and WalkingStep wanders. Three states leave this path: the run into the barn belongs to the
 * NavMeshAgent, a ragdoll to physics and the _ChickenRessurection routine, and the flight to
 * FlyAway.
 */
#include "game/bonus/chicken_behaviour.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/bonus/collect_chickens_level_logic.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/skin_quests.h"
#include "game/level/level_fx.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"

HW_COMPONENT(ChickenBehaviour);

using engine::Vec2;
using engine::Vec3;
using LevelType = GameplayManager::LevelType;
using State = ChickenBehaviour::ChickenState;
namespace m = engine::math;

namespace {

constexpr float kStandardDetection = 4.5f;
constexpr float kTrackDetection = 5.5f;
constexpr float kTrackScale = 4;
constexpr float kLeaderNearSquared = 100;  // 10 units: the leader still pressing on at a track edge
// Bounds the loop in ChooseWanderTarget; if the last draw still points at the leader, it is used
// anyway.
constexpr int kWanderRedraws = 101;

// Spares the square root, so callers compare the result with squared radii: the track's detection
// of 5.5 units becomes 30.25.
float squaredDistance(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d);
}

void setRun(engine::Animator* a, bool run) {
  if (a) a->setBool(GameplayManager::HASH_ANIM_Run, run);
}
void setRunSpeed(engine::Animator* a, float speed) {
  if (a) a->setFloat(GameplayManager::HASH_ANIM_RunSpeed, speed);
}

}  // namespace

// The leader is copied once, so a chicken that wakes before its level has created one keeps a null
// mainPlayer and never flees.
void ChickenBehaviour::Awake() {
  _animator = gameObject().getComponent<engine::Animator>();
  _trigger = gameObject().getComponent<engine::CapsuleCollider>();
  agent = gameObject().getComponent<engine::NavMeshAgent>();
  currentChickenState = State::Walking;
  tiedPercent = 1;
  rotationDirection = 1;
  RecordRestPose();
  switch (GameplayManager::currentLevelType) {
    case LevelType::BonusCollectChickens: {
      using Level = CollectChickensLevelLogicv2;
      mainPlayer = Level::mainPlayer;
      levelRadius = Level::levelRadius;
      mainPlayerRadiusDetection = kTrackDetection;
      transform().setLocalScale(Vec3(kTrackScale));
      if (auto* level = Level::_instance.get()) trackCenter = level->trackCenter;
      ChooseBarnPoint();
      break;
    }
    case LevelType::Standard:
      mainPlayer = StandardLevelLogic::mainPlayer;
      levelRadius = StandardLevelLogic::levelRadius;
      mainPlayerRadiusDetection = kStandardDetection;
      break;
    default:
      break;
  }
}

void ChickenBehaviour::OnDestroy() { stopRoutine(ressurectionRoutine); }

// Walks the hierarchy with an explicit stack. The root is left out because it travels, while the
// bones are stored in local terms and can be restored wherever the chicken lies.
void ChickenBehaviour::RecordRestPose() {
  defaultChickenBones.clear();
  std::vector<engine::Transform*> open(transform().children().begin(), transform().children().end());
  while (!open.empty()) {
    engine::Transform* t = open.back();
    open.pop_back();
    // Skipping here also skips everything below an inactive object, since its children are never
    // pushed.
    if (!t->gameObject().activeSelf()) continue;
    defaultChickenBones.push_back({t, t->localPosition(), t->localEulerAngles()});
    open.insert(open.end(), t->children().begin(), t->children().end());
  }
}

void ChickenBehaviour::ChooseBarnPoint() {
  using Level = CollectChickensLevelLogicv2;
  // Zero stands for "not chosen yet", so a point that is already set is kept.
  if (ambarRandomPoint != Vec3(0)) return;
  // A polygon that holds no drawn point (empty or degenerate) leaves the point unset.
  for (int tries = 0; tries < 1000; ++tries) {
    // Draws from the barn's bounding box and keeps the first point that the polygon test accepts,
    // which also works when the barn is not a rectangle.
    const Vec3 p(engine::Random::range(Level::minX, Level::maxX), 0, engine::Random::range(Level::minZ, Level::maxZ));
    if (IsPointInAmbarPolygon(Level::ambarPpolygonVector2, p)) {
      ambarRandomPoint = p;
      return;
    }
  }
}

// Counts the edges that a ray from p towards larger x crosses; an odd count means inside. In the
// square (0,0), (4,0), (4,4), (0,4) the point x 1, z 2 crosses only the edge at x 4, so it is
// inside.
bool ChickenBehaviour::IsPointInAmbarPolygon(const std::vector<Vec2>& polyPoints, const Vec3& p) {
  const size_t n = polyPoints.size();
  bool inside = false;
  // j trails i by one vertex, starting at the last, so the closing edge is tested too. With no
  // vertices the body never runs and the result is false.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec2 a = polyPoints[i], b = polyPoints[j];
    // Each edge includes its lower end but not its upper one, so a ray through a shared vertex is
    // not counted twice. Edges of constant z fail this test, which keeps the division below from
    // having a zero divisor.
    if (((a.y <= p.z && p.z < b.y) || (b.y <= p.z && p.z < a.y)) && p.x < a.x + (p.z - a.y) * (b.x - a.x) / (b.y - a.y))
      inside = !inside;
  }
  return inside;
}

Vec3 ChickenBehaviour::GetCurrentDirectionAngle(float plusAngle) const {
  const Vec3 center = trackCenter ? trackCenter->transform().position() : Vec3(0);
  Vec3 u = transform().position() - center;
  u.y = 0;
  u = m::normalized(u);
  // Negating a turn of -90 degrees gives the turn of +90, so h is the tangent of the circle
  // through the chicken.
  const Vec3 h = -(m::angleAxis(-90, Vec3(0, 1, 0)) * u);
  // The signed angle lies within -180 to 180; adding 360 keeps the sum positive and one
  // subtraction brings it below 360. An angle of 100 with plusAngle 20 gives 480, then 120; an
  // angle of -90 gives 290 and stays.
  float yaw = CollectChickensLevelLogicv2::SignedAngleBetween(Vec3(0, 0, 1), h, Vec3(0, 1, 0)) + 360 + plusAngle;
  if (yaw >= 360) yaw -= 360;
  return Vec3(0, yaw, 0);
}

// The movement call may change the state, so the tiredness and the wandering below work with the
// new one. A chicken that starts to flee in this step does not also pick a wander target.
void ChickenBehaviour::FixedUpdate() {
  const float step = engine::Time::fixedDeltaTime();
  switch (currentChickenState) {
    case State::Ragdoll:
    case State::IsGoingToBarn:
      return;
    case State::FlyingToHell:
      FlyAway(step);
      return;
    default:
      break;
  }
  const LevelType kind = GameplayManager::currentLevelType;
  if (kind == LevelType::BonusCollectChickens)
    BonusMovement(step);
  else
    StandardMovement(step);
  if (kind == LevelType::Standard) {
    const float goal = currentChickenState == State::Escaping ? 0.f : 1.f;
    // At 0.2 per second a rested chicken is worn out after 5 s of fleeing and needs 5 s of any
    // other state to recover fully. FleeStep scales its pace by this value.
    tiedPercent = m::moveTowards(tiedPercent, goal, 0.2f * step);
  }
  if (currentChickenState == State::Walking) WalkingStep(step);
}

void ChickenBehaviour::WalkingStep(float) {
  auto* a = agent.get();
  const float speed = a ? m::magnitude(a->velocity()) : 0.f;
  if (speed > 0) {
    setRun(_animator.get(), true);
    setRunSpeed(_animator.get(), speed);
  } else {
    setRun(_animator.get(), false);
  }
  // Both times start at 0, so the first target is chosen almost at once; later ones follow after 5
  // to 10 s.
  if (engine::Time::time() - lastPointChangeTime > changePointAfter) ChooseWanderTarget();
}

void ChickenBehaviour::ChooseWanderTarget() {
  const Vec3 here = transform().position();
  const Vec3 leader = mainPlayer ? mainPlayer->transform().position() : here;
  const auto draw = [this] {
    const Vec2 d = engine::Random::insideUnitCircle() * levelRadius;
    return Vec3(d.x, 0, d.y);
  };
  // Not towards the leader: redraw while the target lies within 60 degrees of it.
  Vec3 q = draw();
  // Both vectors point at the chicken, so their angle equals the one between the ways to the
  // leader and to q. With the chicken at the origin and the leader at z 5, a draw at (3, 0, 3) is
  // 45 degrees off and is redrawn, while (5, 0, 0) passes at 90.
  for (int i = 0; i < kWanderRedraws && m::angle(here - leader, here - q) < 60; ++i) q = draw();
  Vec3 toQ = q - here;
  toQ.y = 0;
  // Only the direction of q counts; the walk itself is 1.5 to 3 units long. As the draws are
  // spread around the world's origin, chickens near the rim mostly turn back inwards.
  if (auto* a = agent.get()) a->setDestination(here + m::normalized(toQ) * engine::Random::range(1.5f, 3.f));
  lastPointChangeTime = engine::Time::time();
  changePointAfter = engine::Random::range(5.f, 10.f);
}

// Drops the wander path so that the agent does not keep walking to it while the flight moves it by
// hand, and clears the flag that WaitStates may have set.
void ChickenBehaviour::StartEscaping() {
  currentChickenState = State::Escaping;
  if (auto* a = agent.get()) a->resetPath();
  if (auto* an = _animator.get()) an->setBool(GameplayManager::HASH_ANIM_WaitChasingEnd, false);
  setRun(_animator.get(), true);
}

// StartEscaping is repeated on each step with the leader in range, so a chicken in any resting
// state takes flight again at once. When the leader drops out of range, the pigOutTimer starts for
// WaitStates.
void ChickenBehaviour::StandardMovement(float step) {
  if (!mainPlayer) return;
  const Vec3 leader = mainPlayer->transform().position();
  const float dist = m::distance(transform().position(), leader);
  if (dist < mainPlayerRadiusDetection) {
    StartEscaping();
    FleeStep(leader, dist, step);
    return;
  }
  if (currentChickenState == State::Escaping) {
    pigOutTimer = engine::Time::time();
    currentChickenState = State::WaitPigOut;
    setRunSpeed(_animator.get(), 0.25f);
    return;
  }
  WaitStates(leader, step);
}

void ChickenBehaviour::FleeStep(const Vec3& leader, float dist, float step) {
  const Vec3 here = transform().position();
  const Vec3 a = m::normalized(here - leader);
  const Vec3 goal = leader + a * 5.f;
  // At distance 3, rested, with a step of 0.02 s, the factor is 0.12. The goal is then 2 units
  // away, so the chicken moves 0.24 units. A worn-out chicken gets 0 and stays where it is. The
  // other branch avoids dividing by zero.
  const float factor = dist > 0 ? (1.f / dist) * 18.f * tiedPercent * step : 1.f;
  const Vec3 next = m::lerp(here, goal, factor);
  const Vec3 offset = next - here;
  if (auto* ag = agent.get()) ag->move(offset);
  setRunSpeed(_animator.get(), std::clamp(m::magnitude(offset) * 50.f, 0.5f, 4.f));
  TurnTowards(leader + a * 10.f, step * 10.f);
}

// Takes a chicken through its rest: 2 s in WaitPigOut, then 5 s in WaitChasingEnd, then Walking.
// The other states pass through untouched, so BonusMovement can call this on every step.
void ChickenBehaviour::WaitStates(const Vec3& leader, float step) {
  const float now = engine::Time::time();
  if (currentChickenState == State::WaitPigOut) {
    if (now - pigOutTimer > 2) {
      endEscapeTimer = now;
      currentChickenState = State::WaitChasingEnd;
      setRun(_animator.get(), false);
      if (auto* an = _animator.get()) {
        an->setBool(GameplayManager::HASH_ANIM_WaitChasingEnd, true);
        an->setTrigger(GameplayManager::HASH_ANIM_WaitChasingEndTrigger);
      }
    }
  } else if (currentChickenState == State::WaitChasingEnd) {
    if (now - endEscapeTimer > 5) {
      if (auto* an = _animator.get()) an->setBool(GameplayManager::HASH_ANIM_WaitChasingEnd, false);
      currentChickenState = State::Walking;
    }
    // Brakes what is left of the agent's speed gradually while the chicken turns to watch the
    // leader.
    if (auto* a = agent.get()) a->setVelocity(m::lerp(a->velocity(), Vec3(0), step * 5.f));
    TurnTowards(leader, step * 10.f);
  }
}

void ChickenBehaviour::BonusMovement(float step) {
  auto* level = CollectChickensLevelLogicv2::_instance.get();
  if (!mainPlayer || !level) return;
  using Level = CollectChickensLevelLogicv2;
  const Vec3 here = transform().position();
  const Vec3 leader = mainPlayer->transform().position();
  const Vec3 center = trackCenter ? trackCenter->transform().position() : Vec3(0);
  const float middle2 = Level::trackRadius * Level::trackRadius;
  const float delta = level->deltaAngle;
  // 1. The leader comes close: flee along the track.
  if (squaredDistance(here, leader) < mainPlayerRadiusDetection * mainPlayerRadiusDetection &&
      currentChickenState != State::Escaping) {
    StartEscaping();
    setRunSpeed(_animator.get(), 3);
    // The heading is set once per flight and aims across the middle circle: from the outer half
    // towards the centre, from the inner half away from it. It then holds until a track edge is
    // passed.
    currentChickenEscapeAngle = GetCurrentDirectionAngle(squaredDistance(here, center) > middle2 ? delta : -delta);
  }
  // 2. Run on the heading; turn back at a track edge unless the leader is far behind.
  if (currentChickenState == State::Escaping) {
    transform().setRotation(m::slerp(transform().rotation(), m::euler(currentChickenEscapeAngle), step * 30.f));
    if (auto* a = agent.get()) a->move(transform().forward() * level->chickensSpeed * step);
    const float r2 = squaredDistance(transform().position(), center);
    const bool leaderInside = squaredDistance(leader, center) < middle2;
    // This reach of 10 units exceeds the detection radius of 5.5, so a chicken that stops at an
    // edge is not startled again on the next step by the same leader.
    const bool leaderNear = squaredDistance(leader, transform().position()) <= kLeaderNearSquared;
    if (r2 < Level::_trackMinRadius * Level::_trackMinRadius) {
      // Past the inner edge it turns outwards if the leader is in the inner half or near;
      // otherwise it rests. The outer edge below mirrors this.
      if (leaderInside || leaderNear)
        currentChickenEscapeAngle = GetCurrentDirectionAngle(-delta);
      else
        StopAtTrackEdge();
    } else if (r2 > Level::_trackMaxRadius * Level::_trackMaxRadius) {
      if (!leaderInside || leaderNear)
        currentChickenEscapeAngle = GetCurrentDirectionAngle(delta);
      else
        StopAtTrackEdge();
    }
  }
  // 3. Across the end zone: into the barn.
  if (IsPointInAmbarPolygon(Level::endDetectionPolygonVector2, transform().position())) {
    ChickenIsGoingToAmbar();
    return;
  }
  // 4. Resting after a chase.
  WaitStates(leader, step);
}

void ChickenBehaviour::StopAtTrackEdge() {
  pigOutTimer = engine::Time::time();
  currentChickenState = State::WaitPigOut;
  setRunSpeed(_animator.get(), 0.25f);
}

// Runs once per chicken, because FixedUpdate returns early in IsGoingToBarn; a second call would
// multiply the agent's speeds again.
void ChickenBehaviour::ChickenIsGoingToAmbar() {
  currentChickenState = State::IsGoingToBarn;
  // The barn point was drawn at height 0, so it takes the chicken's own height.
  ambarRandomPoint.y = transform().position().y;
  if (auto* a = agent.get()) {
    a->setDestination(ambarRandomPoint);
    a->speed *= 5;
    a->acceleration *= 5;
    a->angularSpeed *= 5;
    a->stoppingDistance = 0.3f;
  }
  setRun(_animator.get(), true);
  setRunSpeed(_animator.get(), 3);
}

void ChickenBehaviour::TurnTowards(const Vec3& point, float factor) {
  Vec3 to = point - transform().position();
  to.y = 0;
  // Standing on the point gives no direction to look in, so the rotation is kept.
  if (m::magnitude(to) < 1e-5f) return;
  transform().setRotation(m::slerp(transform().rotation(), m::lookRotation(to), factor));
}

// Flies 12 units per second forward and 2.4 up while yawing 25 degrees per second. In the 10 s
// before the chicken is destroyed that makes about 250 degrees, less than a full circle.
void ChickenBehaviour::FlyAway(float step) {
  auto& t = transform();
  t.translate(t.transformDirection(Vec3(0, 0.2f, 1) * 12.f * step));
  t.setRotation(t.rotation() * m::angleAxis(rotationDirection * 25.f * step, Vec3(0, 1, 0)));
  // Pulls the chicken upright again without changing where it faces.
  t.setRotation(m::slerp(t.rotation(), m::lookRotation(t.forward(), Vec3(0, 1, 0)), step * 50.f));
}

void ChickenBehaviour::OnTriggerEnter(engine::Collider& other) {
  if (GameplayManager::currentLevelType != LevelType::Standard) return;
  // The state test keeps one fall from being counted twice. Any collider on layer 10 knocks the
  // chicken over, but only a leader that is not a bot counts for the quest.
  if (other.gameObject().layer != 10 || currentChickenState == State::Ragdoll) return;
  if (auto* leader = other.gameObject().getComponentInParent<PlayerBehaviour>(); leader && !leader->playerIsBot)
    SkinQuests::Count(PlayersSkins::QuestType::HitChicken);
  Ragdoll(other.gameObject().transform().position());
}

void ChickenBehaviour::Ragdoll(const Vec3& leaderPosition) {
  currentChickenState = State::Ragdoll;
  // The agent and the animator would fight the physics over the same transforms, so both go off
  // before the bodies are released. The trigger is not switched on again, so a chicken falls only
  // once.
  if (auto* a = agent.get()) a->setEnabled(false);
  if (auto* an = _animator.get()) an->setEnabled(false);
  if (auto* tr = _trigger.get()) tr->setEnabled(false);
  const Vec3 v = (transform().position() - leaderPosition) * 20.f;
  // The throw points away from the leader with its height doubled: a chicken 0.5 units off in x
  // and 0.1 higher is launched at (10, 4, 0).
  const Vec3 launch(v.x, 2 * v.y, v.z);
  for (auto& h : _rigidbodies) {
    auto* body = h.get();
    if (!body) continue;
    body->isKinematic = false;
    body->maxAngularVelocity = 100;
    body->setVelocity(launch);
    body->setAngularVelocity(-launch);
  }
  if (auto* gm = GameplayManager::Instance.get(); gm && gm->gameplaySettings)
    levelfx::spawn(gm->gameplaySettings->featherFX, transform().position() + Vec3(0, 0.5f, 0));
  stopRoutine(ressurectionRoutine);
  ressurectionRoutine = startRoutine(_ChickenRessurection());
}

engine::Routine ChickenBehaviour::_ChickenRessurection() {
  // The state stays Ragdoll through this wait and the getting up, so FixedUpdate leaves the
  // transform alone meanwhile.
  co_await engine::waitSeconds(10);
  for (auto& h : _rigidbodies)
    if (auto* body = h.get()) body->isKinematic = true;
  // The root comes to where the hip lies, the hip staying put; then the bones go back to rest.
  if (auto* hip = buttTransform.get()) {
    // The hip's place must be read before the root moves, because the move carries the hip along.
    const Vec3 hipAt = hip->transform().position();
    const Vec3 root = transform().position();
    transform().setPosition(Vec3(hipAt.x, root.y, hipAt.z));
    hip->transform().setPosition(hipAt);
  }
  for (auto& b : defaultChickenBones) {
    engine::tween::localMove(*b.bone, b.localPos, 0.5f);
    engine::tween::localRotate(*b.bone, b.localRot, 0.5f);
  }
  Vec3 toOrigin = -transform().position();
  toOrigin.y = 0;
  if (m::magnitude(toOrigin) > 1e-4f)
    engine::tween::rotate(transform(), m::eulerAngles(m::lookRotation(toOrigin)), 0.5f);
  // Slightly longer than the 0.5 s tweens, so the bones are at rest before the animator takes them
  // over again.
  co_await engine::waitSeconds(0.55f);
  if (auto* an = _animator.get()) {
    an->setEnabled(true);
    an->setTrigger(GameplayManager::HASH_ANIM_Fly);
  }
  currentChickenState = State::FlyingToHell;
  rotationDirection = engine::Random::value() > 0.5f ? 1.f : -1.f;
  co_await engine::waitSeconds(10);
  // Has to stay the last step, since OnDestroy stops this same routine.
  engine::World::current().destroy(&gameObject());
}

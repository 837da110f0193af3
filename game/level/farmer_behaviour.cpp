/*
 * Drives the farmer through four conditions kept in flags and handles: strolling, fallen, angry
 * and finally down. A trigger hit reaches FarmerFalledDown, which stores the leader in
 * _nextTarget. FarmerStoodUp then passes that leader to SetTarget, and Update runs Chase until the
 * wash. FarmerThrowWater ends the anger. FarmerStoodUp and FarmerThrowWater are called from
 * outside this code, by way of the method table, and finalFall makes both of them do nothing.
 */
#include "game/level/farmer_behaviour.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/fx/offscreen_indicator.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/flow/audio_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/skin_quests.h"
#include "game/level/level_fx.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"

HW_COMPONENT(FarmerBehaviour);

using engine::Vec3;
namespace m = engine::math;

namespace {

constexpr float kWashDistance = 3;          // to the player's leader
constexpr float kPushDistance = 5;          // how far a fall pushes him aside
constexpr float kPushSpeed = 10;            // units per second
constexpr float kPushLongest = 1;           // seconds: a push blocked by the field's edge ends anyway
constexpr float kNoFallAfterThrow = 8;      // seconds
constexpr size_t kCrowdThatKnocksDown = 5;  // more pigs than this knock him down before the painting phase

// Left squared to save a root, so callers compare it with a squared limit.
float squaredDistance(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d);
}

engine::Transform* playersLeader() {
  auto* go = StandardLevelLogic::mainPlayer.get();
  return go ? &go->transform() : nullptr;
}

}  // namespace

void FarmerBehaviour::Awake() {
  if (auto* gm = GameplayManager::Instance.get()) gameplaySettings = gm->gameplaySettings;
  agent = gameObject().getComponentInChildren<engine::NavMeshAgent>();
  _animator = gameObject().getComponent<engine::Animator>();
  // The agent's own values are kept as the calm ones, which ResetTarget puts back after a chase.
  if (auto* a = agent.get()) {
    defaultSpeed = a->speed;
    defaultAngularSpeed = a->angularSpeed;
    defaultAcceleration = a->acceleration;
  }
  changePointAfter = engine::Random::range(5.f, 8.f);
  arrowIndicator = gameObject().getComponent<engine::OffscreenTarget>();
  // The sign fades, so its parts are drawn blended.
  if (auto* sign = warningSprite.get()) {
    warningParts_.clear();
    for (auto* r : sign->getComponentsInChildren<engine::MeshRenderer>(true)) {
      r->material().transparent = true;
      warningAlpha_ = r->material().color.a;
      warningParts_.emplace_back(r);
    }
  }
}

void FarmerBehaviour::OnDestroy() {
  stopRoutine(moveFarmerRoutine);
  warningFade_.kill();
}

void FarmerBehaviour::Update() {
  if (finalFall) return;
  // A chased leader that has gone away ends the chase: he calms down and strolls on.
  if (targetPlayer.rawId().generation != 0 && !targetPlayer) CalmDownWithoutTarget();
  if (auto* chased = targetPlayer.get()) {
    Chase(*chased);
  } else if (engine::Time::time() - lastPointChangeTime > changePointAfter) {
    // The timer runs only without a target, so a stroll never overrides the chase.
    ChangeFarmersTargetPosition();
  }
  Animate();
}

void FarmerBehaviour::Chase(PlayerBehaviour& chased) {
  // Set again each frame because the leader keeps moving.
  if (auto* a = agent.get()) a->setDestination(chased.transform().position());
  // Measured to the player's leader even when the chased one is a rival.
  if (auto* player = playersLeader();
      player && squaredDistance(player->position(), transform().position()) < kWashDistance * kWashDistance) {
    // The catch clears targetPlayer and starts hiding the sign, so there is nothing left to turn
    // towards the camera.
    FarmerCatchedAPig();
    return;
  }
  auto* sign = warningSprite.get();
  if (sign && GameplayManager::mainCameraParent) {
    auto& st = sign->transform();
    const Vec3 toCamera = GameplayManager::mainCameraParent->position() - st.position();
    // A zero vector has no direction to look in, so the sign then keeps its rotation.
    if (toCamera != Vec3(0)) st.setRotation(m::lookRotation(toCamera, Vec3(0, 1, 0)));
  }
}

void FarmerBehaviour::Animate() {
  auto* anim = _animator.get();
  auto* a = agent.get();
  if (!anim || !a) return;
  const float speed = m::magnitude(a->velocity());
  if (speed > 0.05f) {
    anim->setBool(GameplayManager::HASH_ANIM_Run, true);
    // Half the ground speed, capped at 2.5: the default angry speed of 5 just reaches the cap.
    anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, std::clamp(speed * 0.5f, 0.f, 2.5f));
  } else {
    anim->setBool(GameplayManager::HASH_ANIM_Run, false);
  }
}

// The random point in the field gives only the heading; the length is drawn separately and may
// pass the point. From the origin with goal (3, 0, 4) the heading is (0.6, 0, 0.8), and a length
// of 10 ends at (6, 0, 8).
void FarmerBehaviour::ChangeFarmersTargetPosition() {
  const engine::Vec2 d = engine::Random::insideUnitCircle() * StandardLevelLogic::levelRadius;
  const Vec3 goal(d.x, 0, d.y);
  const Vec3 p = transform().position();
  const Vec3 dest = p + m::normalized(goal - p) * engine::Random::range(6.f, 10.f);
  if (auto* a = agent.get()) a->setDestination(dest);
  lastPointChangeTime = engine::Time::time();
  changePointAfter = engine::Random::range(10.f, 15.f);
}

void FarmerBehaviour::OnTriggerEnter(engine::Collider& other) {
  auto& go = other.gameObject();
  PlayerBehaviour* leader = nullptr;
  if (go.layer == 11) {
    auto* pig = go.getComponent<PigBehaviour>();
    leader = pig ? pig->leaderPlayerBehaviour.get() : nullptr;  // a neutral pig does nothing
  } else if (go.layer == 10) {
    // The collider on this layer may sit below the object that carries PlayerBehaviour, so the
    // parents are searched too.
    leader = go.getComponentInParent<PlayerBehaviour>();
  }
  if (!leader) return;
  auto* level = StandardLevelLogic::_instance.get();
  if ((level && level->GameplayPhazeIsPaint()) || leader->collectedPigs.size() > kCrowdThatKnocksDown)
    FarmerFalledDown(leader);
}

void FarmerBehaviour::FarmerFalledDown(PlayerBehaviour* leader) {
  // While he is down or angry further hits are ignored, so the leader who felled him stays the one
  // he will chase.
  if (!leader || farmerIsFalled || farmerIsAngry || finalFall) return;
  // lastFallDown is set by FarmerThrowWater, so the 8 seconds count from the throw. The flag lets
  // a first fall through early on: at time 5 with lastFallDown still 0, the time test alone would
  // refuse it.
  if (farmerAlreadyFalledDown && engine::Time::time() - lastFallDown < kNoFallAfterThrow) return;
  if (auto* a = agent.get()) a->stop();
  farmerIsFalled = true;
  farmerAlreadyFalledDown = true;
  if (!leader->playerIsBot) SkinQuests::Count(PlayersSkins::QuestType::HitTheFarmer);
  if (auto* anim = _animator.get()) {
    anim->setBool(GameplayManager::HASH_ANIM_Run, false);
    anim->setTrigger(GameplayManager::HASH_ANIM_Stunned);
  }
  _nextTarget = leader;
  // An earlier push may still be running, and two would move him at once.
  stopRoutine(moveFarmerRoutine);
  moveFarmerRoutine = startRoutine(_MoveFarmer());
  if (gameplaySettings) {
    const Vec3 here = transform().position();
    const auto* player = playersLeader();
    // Halfway to the player's leader, even when a rival knocked him over.
    Vec3 at = player ? (here + player->position()) * 0.5f : here;
    at.y = 0.5f;
    levelfx::spawn(gameplaySettings->farmerFallDownFX, at);
    Sounds::Play("farmerFall", at);
  }
}

engine::Routine FarmerBehaviour::_MoveFarmer() {
  // Pushed forward and to his own side of the player's leader, as if shoved out of the way.
  const auto* player = playersLeader();
  if (!player) co_return;
  const Vec3 start = transform().position();
  const float side = glm::dot(start - player->position(), player->right());
  // With 5 forward and 3.5 sideways he leaves at about 35 degrees from the leader's heading; a
  // side of exactly 0 counts as left.
  const Vec3 direction =
      m::normalized(player->forward() * 5.f + (side > 0 ? player->right() : -player->right()) * 3.5f);
  // An unblocked push covers its 5 units in about half a second at speed 10, so this limit matters
  // only when something holds him back.
  const float until = engine::Time::time() + kPushLongest;
  while (squaredDistance(transform().position(), start) < kPushDistance * kPushDistance &&
         engine::Time::time() < until) {
    if (auto* a = agent.get()) a->move(direction * engine::Time::deltaTime() * kPushSpeed);
    co_await engine::nextFrame();
  }
}

void FarmerBehaviour::FarmerStoodUp() {
  if (finalFall) return;
  // Must be cleared before SetTarget, which refuses a fallen farmer.
  farmerIsFalled = false;
  if (auto* a = agent.get()) a->resume();
  SetTarget();
}

void FarmerBehaviour::SetTarget() {
  if (targetPlayer || farmerIsFalled || farmerIsAngry || finalFall) return;
  // The leader who knocked him down may be gone by the time he is up: then there is no one to chase.
  auto* next = _nextTarget.get();
  if (!next) return;
  farmerIsAngry = true;
  targetPlayer = next;
  if (auto* a = agent.get()) {
    a->speed = angryFarmerSpeed;
    a->angularSpeed = angryFarmerAngularSpeed;
    a->acceleration = angryFarmerAcceleration;
  }
  FadeWarning(1);
  Sounds::Play("farmerShout", transform().position());
  if (auto* arrow = arrowIndicator.get()) arrow->setEnabled(true);
}

// Leaves farmerIsAngry alone: after a wash he must stay immune to hits until the water is thrown,
// so callers that end the anger clear the flag themselves.
void FarmerBehaviour::ResetTarget() {
  targetPlayer = nullptr;
  _nextTarget = nullptr;
  if (auto* a = agent.get()) {
    a->speed = defaultSpeed;
    a->angularSpeed = defaultAngularSpeed;
    a->acceleration = defaultAcceleration;
  }
  FadeWarning(0);
  if (auto* arrow = arrowIndicator.get()) arrow->setEnabled(false);
}

void FarmerBehaviour::CalmDownWithoutTarget() {
  farmerIsAngry = false;
  ResetTarget();
  // Makes the elapsed time exceed the wait: with a wait of 12 at time 40, 40 + 12 is more than 12.
  // Update then picks a new point in the same frame.
  lastPointChangeTime = -changePointAfter;  // stroll somewhere at once
}

void FarmerBehaviour::FarmerCatchedAPig() {
  // Has to come first, since FarmerWashesAnimation clears targetPlayer.
  if (auto* chased = targetPlayer.get()) chased->PlayerWasWashedByFarmer();
  FarmerWashesAnimation();
}

void FarmerBehaviour::FarmerWashesAnimation() {
  // He stands still from here until FarmerThrowWater resumes the agent.
  if (auto* a = agent.get()) a->stop();
  ResetTarget();
  if (gameplaySettings) levelfx::spawn(gameplaySettings->waterFX, transform().position() + transform().forward() * 2.f);
  Sounds::Play("waterThrow", transform().position());
  if (auto* anim = _animator.get()) {
    anim->setBool(GameplayManager::HASH_ANIM_Run, false);
    anim->setTrigger(GameplayManager::HASH_ANIM_Throwing);
  }
}

void FarmerBehaviour::FarmerThrowWater() {
  if (finalFall) return;
  if (auto* a = agent.get()) a->resume();
  lastFallDown = engine::Time::time();
  farmerIsAngry = false;
  ResetTarget();
  if (gameplaySettings && gameplaySettings->showMudDirectionTemplate)
    engine::World::current().instantiate(gameplaySettings->showMudDirectionTemplate);
}

void FarmerBehaviour::FinalFall() {
  // Set first: from now on Update, new falls, standing up, targeting and throwing all return
  // early.
  finalFall = true;
  stopRoutine(moveFarmerRoutine);
  if (auto* a = agent.get()) a->resetPath();
  // The chase ends with the level: no sign over a fallen farmer, no arrow to him.
  ResetTarget();
  if (auto* anim = _animator.get()) anim->setTrigger(GameplayManager::HASH_ANIM_FinalFalling);
}

void FarmerBehaviour::SetWarningAlpha(float a) {
  warningAlpha_ = a;
  for (auto& r : warningParts_) {
    if (r) r->material().color.a = a;
  }
}

void FarmerBehaviour::FadeWarning(float alpha) {
  auto* sign = warningSprite.get();
  if (!sign) return;
  warningFade_.kill();
  // A hidden sign starts from clear; one still fading out is picked up at its present alpha.
  if (alpha > 0 && !sign->activeSelf()) {
    SetWarningAlpha(0);
    sign->setActive(true);
  }
  if (!sign->activeSelf()) return;
  warningFade_ = engine::Tweens::to(
      this, [this] { return warningAlpha_; }, [this](float a) { SetWarningAlpha(a); }, alpha, 0.3f);
  if (alpha <= 0) {
    // The callback holds a handle, not the pointer, because the sign may be destroyed before the
    // fade ends.
    engine::Handle<engine::GameObject> h(sign);
    warningFade_.onComplete([h] {
      if (h) h->setActive(false);
    });
  }
}

/*
 * Runs the chicken-catching level: it creates the leader, turns touches into its run along a
 * circular track, moves the camera and plays the finish. Update reads the finger into tapDown and
 * direction, and FixedUpdate uses them in LeaderMovement and CameraMovement. Awake also publishes
 * the leader, the radii and the barn and end-zone polygons, which the chickens read, so it must
 * run before theirs. When the leader enters the end zone, _MovePlayerToCorn takes over its
 * transform and reports the win to the GameplayManager. Mud makes the leader dirty for a while,
 * and PaintDirt leaves a trail as long as that lasts.
 */
#include "game/bonus/collect_chickens_level_logic.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/camera.h"
#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/fx/particles.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_tweens.h"
#include "game/bonus/chicken_behaviour.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/level_fx.h"
#include "game/level/main_player_settings.h"
#include "game/level/mud_settings.h"
#include "game/level/player_behaviour.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(CollectChickensLevelLogicv2);

using engine::Vec2;
using engine::Vec3;
namespace m = engine::math;

namespace {

constexpr float kDroolAlpha = 0.65f;
// Degrees to either side of the track's direction.
constexpr float kMaxSteer = 45;
constexpr float kDustLifetime = 3;  // seconds, longer than a puff lasts

// A missing marker gives a radius of 0 instead of a failure.
float distanceBetween(const engine::Handle<engine::GameObject>& a, const engine::Handle<engine::GameObject>& b) {
  return a && b ? m::distance(a->transform().position(), b->transform().position()) : 0.f;
}

Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

}  // namespace

float CollectChickensLevelLogicv2::SignedAngleBetween(const Vec3& a, const Vec3& b, const Vec3& n) {
  return m::signedAngle(a, b, n);
}

void CollectChickensLevelLogicv2::Awake() {
  // 1-2. The level's links and the track's radii
  _instance = this;
  if (auto* gm = GameplayManager::Instance.get()) {
    gameplaySettings = gm->gameplaySettings;
    uiLogic = gm->uiLogic;
  }
  trackRadius = distanceBetween(trackCenter, trackMiddleRadius);
  _trackMinRadius = distanceBetween(trackCenter, trackMinRadius);
  _trackMaxRadius = distanceBetween(trackCenter, trackMaxRadius);
  // Kept for CameraMovement, which uses this fixed copy, while SteerLeader reads the centre's
  // transform anew on each step.
  trackCenterPosition = trackCenter ? trackCenter->transform().position() : Vec3(0);
  playerCompleteLevel = false;
  // A level left while dirty or running must not start the next one painting or coasting.
  mainPlayerIsDirty = false;
  forwardSpeed = 0;
  // 3. The leader
  CreateMainPlayer();
  // 4. Camera at the start view
  if (auto* rig = GameplayManager::mainCameraParent) {
    rig->setPosition(startSceneCameraPosition);
    rig->setEulerAngles(startSceneCameraRotation);
  }
  // Stays at 4 through play; _MovePlayerToCorn sets 0.05 just before it reports the win.
  if (auto* cam = GameplayManager::mainCamera.get()) cam->nearClip = 4;
  // 5. The drool sprite fades in
  ShowDroolSprite(1);
  // 6-7. The chickens' field and their first headings
  levelRadius = levelEdgePoint ? m::magnitude(levelEdgePoint->transform().position()) : 0.f;
  chickens.clear();
  for (auto* c : gameObject().getComponentsInChildren<ChickenBehaviour>()) {
    chickens.emplace_back(c);
    c->transform().setEulerAngles(Vec3(0, engine::Random::range(0.f, 360.f), 0));
  }
  // 8. The barn and the end zone
  ambarPpolygonVector2.clear();
  endDetectionPolygonVector2.clear();
  // The list's order is the outline's order, since the inside test joins neighbours. A missing
  // corner is skipped and its two neighbours are joined directly. The box of minima and maxima has
  // to cover the outline, because chickens draw their barn points from it.
  for (auto& h : ambarPolygon) {
    if (!h) continue;
    const Vec3 p = h->transform().position();
    ambarPpolygonVector2.emplace_back(p.x, p.z);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  for (auto& h : endDetectionPolygon) {
    if (!h) continue;
    const Vec3 p = h->transform().position();
    endDetectionPolygonVector2.emplace_back(p.x, p.z);
  }
}

// The drool fade reads and writes through this object, so it must not outlive it.
void CollectChickensLevelLogicv2::OnDestroy() {
  droolFade_.kill();
  leaderColor_.kill();
  leaderColorBack_.kill();
}

// Clears the old links first, so an early return leaves no leader at all; the methods that move or
// follow it test for that and do nothing.
void CollectChickensLevelLogicv2::CreateMainPlayer() {
  mainPlayer = nullptr;
  mainPlayerSettings = nullptr;
  mainPlayerBehaviour = {};
  mainPlayerAgent = nullptr;
  if (!gameplaySettings || !gameplaySettings->player || !playersSpawnPoint) return;
  const auto& spawn = playersSpawnPoint->transform();
  auto* go = engine::World::current().instantiate(gameplaySettings->player, spawn.position(), spawn.rotation());
  mainPlayer = go;
  mainPlayerSettings = go->getComponent<MainPlayerSettings>();
  mainPlayerAgent = go->getComponent<engine::NavMeshAgent>();
  // The behaviour has set the leader up (skin material, drool renderer); this level drives it from here on.
  if (auto* b = go->getComponent<PlayerBehaviour>()) {
    // The handles are copied out before the behaviour is destroyed, as they could not be read from
    // it afterwards.
    mainPlayerBehaviour = {b->mainPlayerAnimator, b->mainPlayerRenderer, b->droolSprite, b->droolSpriteRenderer,
                           b->getInMudParticles};
    engine::World::current().destroy(b);
  }
}

float CollectChickensLevelLogicv2::droolAlpha() const {
  auto* r = mainPlayerBehaviour.droolSpriteRenderer.get();
  return r ? r->color.a : 0.f;
}

void CollectChickensLevelLogicv2::setDroolAlpha(float a) {
  if (auto* r = mainPlayerBehaviour.droolSpriteRenderer.get()) r->color.a = a;
}

void CollectChickensLevelLogicv2::ShowDroolSprite(float duration) {
  auto* drool = mainPlayerBehaviour.droolSprite.get();
  if (!drool) return;
  // A hidden sprite starts from transparent, set before it is switched on so that it does not
  // flash up at its old alpha. A visible one fades on from where it is.
  if (auto* r = mainPlayerBehaviour.droolSpriteRenderer.get(); r && !drool->activeSelf()) r->color = {1, 1, 1, 0};
  drool->setActive(true);
  FadeDroolSprite(kDroolAlpha, duration, false);
}

void CollectChickensLevelLogicv2::FadeDroolSprite(float alpha, float duration, bool hideAfter) {
  // Ends the running fade so that two tweens never write the same alpha.
  droolFade_.kill();
  droolFade_ = engine::Tweens::to(
      this, [this] { return droolAlpha(); }, [this](float a) { setDroolAlpha(a); }, alpha, duration);
  if (hideAfter) {
    // The callback holds a handle of its own and tests it, because the sprite may be gone by the
    // time the fade ends.
    engine::Handle<engine::GameObject> drool = mainPlayerBehaviour.droolSprite;
    droolFade_.onComplete([drool] {
      if (drool) drool->setActive(false);
    });
  }
}

// Touches are read once per frame, while the movement they cause happens in FixedUpdate.
void CollectChickensLevelLogicv2::Update() {
  TouchInput();
  // The drool faces the camera.
  auto* drool = mainPlayerBehaviour.droolSprite.get();
  auto* cam = engine::Camera::main();
  if (drool && drool->activeInHierarchy() && cam) {
    auto& t = drool->transform();
    const Vec3 to = cam->transform().position() - t.position();
    if (m::magnitude(to) > 1e-4f) t.setRotation(m::lookRotation(to, Vec3(0, 1, 0)));
  }
}

void CollectChickensLevelLogicv2::TouchInput() {
  // Once control is off, a lifted finger goes unnoticed here too, so _MovePlayerToCorn clears
  // tapDown itself.
  if (GameplayManager::currentControlState != GameplayManager::ControlState::TapOn) return;
  auto* cam = engine::Camera::main();
  if (engine::Input::down() && !engine::Input::consumed()) {
    tapDown = true;
    // The camera keeps its start view until this first press.
    cameraFollowPlayer = true;
    startTouch = engine::Input::position();
    if (auto* ui = uiLogic.get()) {
      ui->TurnOffMainTutorial();
      ui->TurnOffCollectAllChickensTip();
    }
    auto* drool = mainPlayerBehaviour.droolSprite.get();
    // An empty droolSpriteFadeIn means the sprite has not been faded by a press yet. Storing the
    // fade below makes this happen once per level, not on every press.
    if (drool && drool->activeSelf() && !droolSpriteFadeIn.isActive() && droolSpriteFadeIn == engine::Tween{}) {
      FadeDroolSprite(0, 0.5f, true);
      droolSpriteFadeIn = droolFade_;
    }
  }
  if (tapDown && engine::Input::held() && cam) {
    const auto& ct = cam->transform();
    const Vec2 now = engine::Input::position();
    // The start is kept in screen coordinates and converted anew each frame with the same camera
    // as the current point. The camera's own travel therefore does not count as a swipe.
    const Vec3 a = ct.inverseTransformPoint(cam->screenToWorldPoint(Vec3(startTouch.x, startTouch.y, 1)));
    const Vec3 b = ct.inverseTransformPoint(cam->screenToWorldPoint(Vec3(now.x, now.y, 1)));
    const Vec3 d = b - a;
    // In the camera's axes x is sideways, and that is the part SteerLeader uses. It measures the
    // whole way from the press, so holding the finger still keeps the steering.
    direction = Vec3(d.x, 0, d.z);
  }
  if (engine::Input::released()) {
    tapDown = false;
    direction = Vec3(0);
  }
}

// playerCompleteLevel hands the leader to the finish tweens; moving it here as well would pull
// against them.
void CollectChickensLevelLogicv2::FixedUpdate() {
  const float step = engine::Time::fixedDeltaTime();
  if (!playerCompleteLevel) LeaderMovement(step);
  if (cameraFollowPlayer) CameraMovement(step);
}

// Speeds here are distances per fixed step, not per second, because targetSpeed already contains
// the step.
void CollectChickensLevelLogicv2::LeaderMovement(float step) {
  auto* leader = mainPlayer.get();
  if (!leader) return;
  // 1-3. Run while the finger is held; coast down slowly once it lets go.
  targetSpeed = tapDown ? playersSpeed * step : 0.f;
  // With a playersSpeed of 10 and a step of 0.02 s the target is 0.2, reached in a single step as
  // up to 0.3 may be added. Letting go takes off only 0.006 per step, so the leader coasts for
  // about 34 steps.
  forwardSpeed = m::moveTowards(forwardSpeed, targetSpeed, targetSpeed > 0 ? 0.3f : 0.3f * step);
  if (auto* a = mainPlayerAgent.get()) a->move(leader->transform().forward() * forwardSpeed);
  // 4. The end zone starts the finish; its first steps run inside this step.
  if (ChickenBehaviour::IsPointInAmbarPolygon(endDetectionPolygonVector2, leader->transform().position()) &&
      finishesStarted_ == 0) {
    // Counted before the routine starts, so a leader standing in the end zone cannot start a
    // second finish.
    ++finishesStarted_;
    startRoutine(_MovePlayerToCorn());
  }
  // 5. Animation
  if (auto* anim = mainPlayerBehaviour.mainPlayerAnimator.get()) {
    anim->setBool(GameplayManager::HASH_ANIM_Run, forwardSpeed > 0);
    // The factor turns the small distance per step into a playback speed: 0.2 per step gives 4.
    if (forwardSpeed > 0) anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, forwardSpeed * 20.f);
  }
  // 6. Dust puffs every 2 units
  const Vec3 here = leader->transform().position();
  if (gameplaySettings && gameplaySettings->dustFX && forwardSpeed > 0.15f) {
    const Vec3 d = here - lastDustFXPosition;
    // Compares squares: 4 stands for the 2 units between puffs.
    if (glm::dot(d, d) > 4) {
      lastDustFXPosition = here;
      const auto& t = gameplaySettings->dustFX;
      // Its own instance, not a pooled one: it goes once its puff is over.
      auto* puff = engine::World::current().instantiate(t, here, m::euler(t->root.euler));
      engine::World::current().destroy(puff, kDustLifetime);
    }
  }
  // 7-8.
  SteerLeader(step);
  PaintDirt();
}

// Needs a leader, which LeaderMovement has checked. The finger adds an angle to the track's
// direction instead of turning the leader further and further, so without a swipe it follows the
// circle.
void CollectChickensLevelLogicv2::SteerLeader(float step) {
  auto& t = mainPlayer->transform();
  const Vec3 u = m::normalized(flat(t.position() - (trackCenter ? trackCenter->transform().position() : Vec3(0))));
  // The same construction as the chickens' escape heading, which uses a fixed -90 degrees. The
  // radius drops out when the vector is normalized.
  const Vec3 h = -m::normalized(m::angleAxis(rotationCalculateAngle, Vec3(0, 1, 0)) * (u * trackRadius));
  float yaw = SignedAngleBetween(Vec3(0, 0, 1), h, Vec3(0, 1, 0)) + 360;
  if (yaw >= 360) yaw -= 360;
  // With a rotationSens of 600, a swipe of 0.1 asks for 60 degrees and is held to 45.
  const float steer = std::clamp(direction.x * rotationSens, -kMaxSteer, kMaxSteer);
  // Covers a share of the remaining angle on each step, a fifth at 0.02 s, so sudden swipes are
  // smoothed.
  t.setRotation(m::nlerp(t.rotation(), m::euler(0, yaw + steer, 0), step * 10.f));
}

void CollectChickensLevelLogicv2::PaintDirt() {
  // A leader that stands still leaves no paint, even while dirty.
  if (!mainPlayerIsDirty || forwardSpeed <= 0) return;
  auto* target = groundPaintTarget.get();
  if (!target) return;
  _brush.channel = engine::Random::range(0, 4);
  target->paint(mainPlayer->transform().position(), Vec3(0, 1, 0), _brush);
}

// Follows the point on the middle circle that lies in the leader's direction, not the leader
// itself, so swerving across the track does not sway the view.
void CollectChickensLevelLogicv2::CameraMovement(float step) {
  auto* rig = GameplayManager::mainCameraParent;
  auto* leader = mainPlayer.get();
  if (!rig || !leader || !gameplaySettings) return;
  const Vec3 u = m::normalized(flat(leader->transform().position() - trackCenterPosition));
  const Vec3 middle = trackCenterPosition + u * trackRadius;
  const Vec3 r = m::angleAxis(cameraAngle, Vec3(0, 1, 0)) * (u * trackRadius);
  // The camera stands at cameraGameplayOffset.z from that point, along the radius turned by
  // cameraAngle. Its height below is absolute and does not follow the leader's.
  Vec3 goal = middle + m::normalized(r) * cameraGameplayOffset.z;
  goal.y = cameraGameplayOffset.y;
  rig->setPosition(m::lerp(rig->position(), goal, gameplaySettings->lerpSpeed * step));
  // This point lies 10 units from the middle on the line to the camera, so a camera further away
  // than that looks straight at the middle. At exactly 10 units there is no direction, and the
  // test below keeps the old rotation.
  const Vec3 look = middle + m::normalized(rig->position() - middle) * 10.f;
  const Vec3 view = look - rig->position();
  if (m::magnitude(view) > 1e-4f)
    rig->setRotation(m::slerp(rig->rotation(), m::lookRotation(view, Vec3(0, 1, 0)), step * 10.f));
}

void CollectChickensLevelLogicv2::MainPlayerTriggeredMud(MudSettings* mudSettings) {
  mainPlayerIsDirty = true;
  // Dirty at once, clean again over a second after a short wait: painting lasts 1.4 s.
  if (auto* body = mainPlayerBehaviour.mainPlayerRenderer.get(); body && gameplaySettings) {
    // Must come before the tweens are killed. While the leader is still being cleaned, its present
    // colour is a dirty one and must not be stored as the clean one.
    if (!leaderColorBack_.isActive()) leaderCleanColor_ = body->material().color;  // clean: remember its colour
    // Also stops an earlier cleaning, which would otherwise end the painting too soon after a
    // second puddle.
    engine::Tweens::killTweensOf(body);
    leaderColor_ = engine::tween::color(*body, gameplaySettings->mainPlayerDirtColor, 0.3f);
    engine::Handle<engine::ParticleSystem> drips = mainPlayerBehaviour.getInMudParticles;
    // The 0.4 s delay lets the 0.3 s tween to the dirt colour finish first, so the two do not
    // write the colour together.
    leaderColorBack_ =
        engine::tween::color(*body, leaderCleanColor_, 1.f).delay(0.4f).ease(engine::Ease::InCubic).onComplete([drips] {
          mainPlayerIsDirty = false;
          if (drips) drips->stop();
        });
  } else {
    mainPlayerIsDirty = false;  // no body to show the dirt on: nothing to clean it again either
  }
  if (mudSettings) {
    // The puddle takes half a second to shrink; without its collider it cannot catch the leader
    // again meanwhile.
    if (auto* c = mudSettings->mudCollider.get()) c->setEnabled(false);
    engine::Handle<engine::GameObject> pool(&mudSettings->gameObject());
    engine::tween::scale(mudSettings->transform(), Vec3(0.01f), 0.5f).ease(engine::Ease::InBack).onComplete([pool] {
      if (pool) engine::World::current().destroy(pool.get());
    });
  }
  if (gameplaySettings && mainPlayer) levelfx::spawn(gameplaySettings->pigPaintFX, mainPlayer->transform().position());
  if (auto* drips = mainPlayerBehaviour.getInMudParticles.get()) drips->play();
  engine::Haptics::lightTap();
}

// Plays the finish in three stages, at 0, 1.2 and 1.45 s. The camera's 3 s move is still under way
// when the win is reported.
engine::Routine CollectChickensLevelLogicv2::_MovePlayerToCorn() {
  // 1. At once: control off, the run to the corn, the drool back, the finish view.
  tapDown = false;
  GameplayManager::currentControlState = GameplayManager::ControlState::TapOff;
  playerCompleteLevel = true;
  auto* anim = mainPlayerBehaviour.mainPlayerAnimator.get();
  if (anim) {
    anim->setBool(GameplayManager::HASH_ANIM_Run, true);
    anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, 2);
  }
  // The agent must let go of the leader before the tween below can carry it to the final point.
  if (auto* a = mainPlayerAgent.get()) a->setEnabled(false);
  if (auto* leader = mainPlayer.get(); leader && playersFinalPoint) {
    auto& t = leader->transform();
    const Vec3 f = playersFinalPoint->transform().position();
    // A point one unit short of the goal on the leader's side. With the goal at the origin and the
    // leader at z -5 it is z -1, so the leader turns towards the goal.
    const Vec3 facing = f + m::normalized(flat(t.position() - f));
    const Vec3 look = flat(facing - t.position());
    if (m::magnitude(look) > 1e-4f) engine::tween::rotate(t, m::eulerAngles(m::lookRotation(look)), 0.4f);
    engine::tween::move(t, f, 1.f).ease(engine::Ease::InQuad);
  }
  ShowDroolSprite(0.2f);
  cameraFollowPlayer = false;
  if (auto* rig = GameplayManager::mainCameraParent; rig && moveCameraToFinishPos) {
    engine::tween::move(*rig, finishSceneCameraPosition, 3).ease(engine::Ease::InOutQuad);
    engine::tween::rotate(*rig, finishSceneCameraRotation, 3).ease(engine::Ease::InOutQuad);
  }
  // Outlasts the 1 s run, so the jump starts at the final point. The animator is fetched again
  // afterwards, as it may have gone during the wait.
  co_await engine::waitSeconds(1.2f);
  // 2. The jump
  if ((anim = mainPlayerBehaviour.mainPlayerAnimator.get())) {
    anim->setBool(GameplayManager::HASH_ANIM_Run, false);
    anim->setTrigger(GameplayManager::HASH_ANIM_Jump);
  }
  if (auto* fx = finalFX.get()) fx->setActive(true);
  FadeDroolSprite(0, 0.2f, false);
  co_await engine::waitSeconds(0.25f);
  // 3. Won
  if (auto* cam = GameplayManager::mainCamera.get()) cam->nearClip = 0.05f;
  // Comes last, after the near plane has been set for what follows.
  if (auto* gm = GameplayManager::Instance.get()) gm->FinishLevel(true);
}

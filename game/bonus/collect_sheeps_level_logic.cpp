/*
 * Runs a level in which a dragged leader herds sheep into a barn. Awake builds the leader and
 * collects the flock; after that Update turns touch into a drag direction on each frame, and
 * FixedUpdate turns that direction into leader motion and camera follow on each physics step. The
 * two halves meet in tapDown and direction. The flock list is the win state: SheepIsInBarn takes
 * one sheep off at a time, and emptying the list finishes the level. MissingPart stands apart from
 * play and checks a template.
 */
#include "game/bonus/collect_sheeps_level_logic.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/camera.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "game/bonus/sheep_behaviour.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/leader_steering.h"
#include "game/level/level_fx.h"
#include "game/level/main_player_settings.h"
#include "game/level/player_behaviour.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(CollectSheepsLevelLogic);

using engine::Vec3;
namespace m = engine::math;

namespace {

// Walkable ground (navigation geometry on layer 9) under the point, seen from above.
bool walkableAt(const engine::GameObject& root, const Vec3& p) {
  engine::NavTriangles tris;
  for (auto* g : root.getComponentsInChildren<engine::NavGeometry>(true))
    if (g->gameObject().layer == 9) g->appendTo(tris);
  // Twice the signed area of the triangle a, b, q in the xz plane, heights ignored; the sign tells
  // on which side of the line ab the point lies. With a = (0, 0), b = (2, 0), q = (0, 3) it gives
  // 2 * 3 - 0 = 6.
  const auto side = [](const Vec3& a, const Vec3& b, const Vec3& q) {
    return (b.x - a.x) * (q.z - a.z) - (b.z - a.z) * (q.x - a.x);
  };
  const auto& v = tris.vertices;
  for (size_t i = 0; i + 2 < tris.indices.size(); i += 3) {
    const Vec3 a = v[tris.indices[i]], b = v[tris.indices[i + 1]], c = v[tris.indices[i + 2]];
    if (std::abs(side(a, b, c)) < 1e-6f) continue;  // a wall: no ground seen from above
    const float s1 = side(a, b, p), s2 = side(b, c, p), s3 = side(c, a, p);
    // Triangles may wind either way, so three signs of one kind are enough. Zero fits both cases,
    // which makes a point on an edge shared by two triangles count as ground.
    if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
  }
  return false;
}

}  // namespace

std::string CollectSheepsLevelLogic::MissingPart(const engine::GameObject& root) {
  const auto* logic = root.getComponent<CollectSheepsLevelLogic>();
  // A root without this component is not a sheep level, so it gets the same empty answer as a
  // complete one.
  if (!logic) return "";
  if (root.getComponentsInChildren<engine::NavMeshSurface>(true).empty())
    return "the sheep need a navigation surface (NavMeshSurface) to walk on; the level has none";
  if (!logic->barn) return "the sheep need a barn: CollectSheepsLevelLogic.barn is not set";
  // One point stands for the whole area, its centre: x = (-3.45 + 4.3) / 2 = 0.425 and z = (18.8 +
  // 26) / 2 = 22.4. The height passed does not matter to the test.
  if (!walkableAt(root, Vec3((kBarnMinX + kBarnMaxX) / 2, 0, (kBarnMinZ + kBarnMaxZ) / 2)))
    return "the barn area (x -3.45 to 4.3, z 18.8 to 26) has no walkable ground (NavGeometry on layer 9): the sheep "
           "could not get in";
  return "";
}

void CollectSheepsLevelLogic::Awake() {
  _instance = this;
  if (auto* gm = GameplayManager::Instance.get()) gameplaySettings = gm->gameplaySettings;
  // Needs the settings fetched just above and has to come before the camera set-up, which places
  // the rig relative to the leader.
  CreateMainPlayer();
  if (auto* rig = GameplayManager::mainCameraParent; rig && mainPlayer && gameplaySettings) {
    rig->setPosition(mainPlayer->transform().position() + gameplaySettings->startSceneCameraOffset);
    rig->setEulerAngles(gameplaySettings->startSceneCameraRotation);
  }
  // The distance of the edge point from the origin: a point at (3, 0, 4) gives 5. Without an edge
  // point the radius is 0.
  levelRadius = levelEdgePoint ? m::magnitude(levelEdgePoint->transform().position()) : 0.f;
  sheeps.clear();
  for (SheepBehaviour* s : gameObject().getComponentsInChildren<SheepBehaviour>()) {
    sheeps.emplace_back(s);
    s->transform().setEulerAngles(Vec3(0, engine::Random::range(0.f, 360.f), 0));
  }
}

// The leader comes from the player's template; its own steering is not used here:
// its PlayerBehaviour does its creation-time set-up and goes, and this level moves
// the leader through its agent.
void CollectSheepsLevelLogic::CreateMainPlayer() {
  // The leader and its settings are static and outlive a level. Clearing them first means that the
  // early return below leaves no leader rather than the last level's.
  mainPlayer = nullptr;
  mainPlayerSettings = nullptr;
  mainPlayerAgent = nullptr;
  mainPlayerAnimator = nullptr;
  if (!gameplaySettings || !gameplaySettings->player) return;
  auto& world = engine::World::current();
  auto* go = world.instantiate(gameplaySettings->player, Vec3(0), engine::Quat(1, 0, 0, 0));
  go->transform().setLocalScale(Vec3(mainPlayerScale));
  go->transform().setEulerAngles(Vec3(0, 194.24f, 0));
  mainPlayer = go;
  mainPlayerSettings = go->getComponent<MainPlayerSettings>();
  mainPlayerAgent = go->getComponent<engine::NavMeshAgent>();
  if (auto* pb = go->getComponent<PlayerBehaviour>()) {
    mainPlayerAnimator = pb->mainPlayerAnimator;
    pb->setEnabled(false);
    world.destroy(pb);
  }
}

void CollectSheepsLevelLogic::Update() { TouchInput(); }

void CollectSheepsLevelLogic::TouchInput() {
  if (GameplayManager::currentControlState != GameplayManager::ControlState::TapOn) return;
  if (engine::Input::down() && !engine::Input::consumed()) {
    tapDown = true;
    startTouch = engine::Input::position();
    if (auto* gm = GameplayManager::Instance.get(); gm && gm->uiLogic) {
      gm->uiLogic->TurnOffMainTutorial();
      gm->uiLogic->TurnOffCollectAllSheepsTip();
    }
  }
  if (tapDown && engine::Input::held()) steering::DragOffset(startTouch, 1.f, direction);
  // Zeroing the direction ends the turning at once, while the speed runs down over the next steps,
  // so a released leader coasts straight ahead.
  if (engine::Input::released()) {
    tapDown = false;
    direction = Vec3(0);
  }
}

void CollectSheepsLevelLogic::FixedUpdate() {
  const float dt = engine::Time::fixedDeltaTime();
  MainPlayerMovement(dt);
  CameraMovement(dt);
}

void CollectSheepsLevelLogic::MainPlayerMovement(float dt) {
  auto* leader = mainPlayer.get();
  if (!leader || !gameplaySettings) return;
  const GameplaySettings& s = *gameplaySettings;
  auto& tr = leader->transform();
  // Speed: a drag of 3/8 of a unit on the touch plane is full speed.
  targetSpeed = tapDown ? std::clamp(m::magnitude(direction) * 8.f, 0.f, 3.f) * s.playerSpeed * dt : 0.f;
  // Both speeds are distances per physics step. With a positive target the speed may change by up
  // to 0.3 a step; without one it falls by 0.9 * dt, so at dt = 0.02 a speed of 0.15 loses 0.018 a
  // step and is gone after 9 steps.
  forwardSpeed = m::moveTowards(forwardSpeed, targetSpeed, targetSpeed > 0 ? 0.3f : 0.9f * dt);
  // The move follows the leader's facing, not the drag, so the path curves while the turn further
  // down catches up with the finger.
  if (auto* agent = mainPlayerAgent.get()) agent->move(tr.forward() * forwardSpeed);
  if (auto* anim = mainPlayerAnimator.get()) {
    anim->setBool(GameplayManager::HASH_ANIM_Run, forwardSpeed > 0);
    if (forwardSpeed > 0) anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, forwardSpeed * 20.f);
  }
  const Vec3 here = tr.position();
  const Vec3 fromDust = here - lastDustFXPosition;
  // The squared distance saves a root: more than 4 means more than 2 units from the last puff. At
  // 0.16 units a step that is a puff every 13 steps.
  if (forwardSpeed > 0.15f && s.dustFX && glm::dot(fromDust, fromDust) > 4.f) {
    lastDustFXPosition = here;
    levelfx::spawn(s.dustFX, here);
  }
  // Turning: slower in the diagonal bands, so that runs along the world axes are easy to hold.
  if (direction != Vec3(0)) {
    // The angle from +z has no sign, so left and right behave alike. With A = 20 the diagonal
    // bands are 20 to 70 and 110 to 160 degrees: a drag at 45 turns at advancedRotationSens, one
    // at 80 at playerRotationSens.
    const float a = m::angle(Vec3(0, 0, 1), direction);
    const float A = s.advancedRotationAngle;
    const bool diagonal = (A < a && a < 90.f - A) || (A + 90.f < a && a < 180.f - A);
    const float rate = diagonal ? s.advancedRotationSens : s.playerRotationSens;
    tr.setRotation(m::rotateTowards(tr.rotation(), m::lookRotation(direction), rate * 30.f * dt));
  }
}

void CollectSheepsLevelLogic::CameraMovement(float dt) {
  auto* rig = GameplayManager::mainCameraParent;
  auto* leader = mainPlayer.get();
  if (!rig || !leader || !gameplaySettings) return;
  const GameplaySettings& s = *gameplaySettings;
  // Each step closes a share of the remaining gap, so the rig eases in behind the leader. With
  // lerpSpeed 5 and dt 0.02 the share is a tenth.
  rig->setPosition(m::lerp(rig->position(), leader->transform().position() + s.cameraOffset, s.lerpSpeed * dt));
  // Per component on the read-back angles: may turn the long way across 0/360.
  rig->setEulerAngles(m::lerp(rig->eulerAngles(), s.cameraRotation, dt * 10.f));
}

void CollectSheepsLevelLogic::SheepIsInBarn(SheepBehaviour* c) {
  const auto it = std::find(sheeps.begin(), sheeps.end(), engine::Handle<SheepBehaviour>(c));
  // A sheep already taken off the list stops here, before the bounce and the win check, so
  // repeated calls cannot finish the level twice.
  if (!c || it == sheeps.end()) return;
  sheeps.erase(it);
  if (auto* b = barn.get()) {
    barnBounce_.complete();  // a punch ends where it began: the barn keeps its size
    barnBounce_ = engine::tween::punchScale(b->transform(), Vec3(0.04f, 0.07f, 0.04f), 0.35f, 4, 1.f);
  }
  if (!sheeps.empty()) return;
  // Forgetting the press makes the leader's target speed 0, so it brakes even if the finger stays
  // down.
  tapDown = false;
  if (auto* gm = GameplayManager::Instance.get()) gm->FinishLevel(true);
}

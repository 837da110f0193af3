/*
 * Drives a level won by hitting every listed piece of furniture. Touch read on each frame becomes
 * a drag direction, which the physics step turns into leader motion. Furniture enters the list
 * through AddRoListRoomObjects and leaves it through RemoveRoomObjects, which moves the bar and
 * ends the level when none is left. Thrown bodies take a separate path: PieceThrown lists and
 * wakes them, and WatchThrownPieces puts them to sleep or destroys them. Awake has to run before
 * any piece is added, because it empties the list and resets the count.
 */
#include "game/bonus/room_level_logic.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/camera.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/rigidbody.h"
#include "game/bonus/room_objects.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/leader_steering.h"
#include "game/level/main_player_settings.h"
#include "game/level/player_behaviour.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(RoomLevelLogic);

using engine::Vec3;
namespace m = engine::math;

namespace {
constexpr float kLeaderTurnRate = 30;  // as the standard level's leader
constexpr float kLeaderAcceleration = 0.3f;
constexpr float kRestSpeed = 0.08f;     // m/s (and rad/s): below this a thrown part is still
constexpr float kRestSeconds = 0.5f;    // still this long, it sleeps
constexpr float kHighlightDelay = 3.f;  // seconds before the last piece is highlighted
}  // namespace

std::string RoomLevelLogic::MissingPart(const engine::GameObject& root) {
  // Any root that is not a room passes with an empty answer.
  if (!root.getComponent<RoomLevelLogic>()) return "";
  if (root.getComponentsInChildren<engine::NavMeshSurface>(true).empty())
    return "the leader needs a navigation surface (NavMeshSurface) to run on; the room has none";
  if (root.getComponentsInChildren<RoomObjects>(true).empty())
    return "a room needs furniture to smash (RoomObjects); this one has none";
  return "";
}

void RoomLevelLogic::Awake() {
  _instance = this;
  if (auto* gm = GameplayManager::Instance.get()) {
    gameplaySettings = gm->gameplaySettings;
    uiLogic = gm->uiLogic;
  }
  // A new room starts with a standing leader, whatever the last one was doing.
  forwardSpeed = 0;
  roomObjects.clear();
  maxRoomObjects = 0;
  CreateMainPlayer();
  if (auto* rig = GameplayManager::mainCameraParent) {
    rig->setPosition(cameraStartScenePosition);
    rig->setEulerAngles(cameraStartSceneRotation);
  }
}

void RoomLevelLogic::CreateMainPlayer() {
  // The static handles would otherwise still refer to the last room's leader if the return below
  // is taken.
  mainPlayer = nullptr;
  mainPlayerSettings = nullptr;
  mainPlayerBehaviour = nullptr;
  mainPlayerAnimator = nullptr;
  mainPlayerAgent = nullptr;
  if (!gameplaySettings || !gameplaySettings->player) return;
  auto& world = engine::World::current();
  auto* go = world.instantiate(gameplaySettings->player, mainPlayerStartPosition, engine::Quat(1, 0, 0, 0));
  // Multiplies the template's own scale, so a playersScale of 1 leaves the leader at its built
  // size.
  go->transform().setLocalScale(go->transform().localScale() * playersScale);
  mainPlayer = go;
  mainPlayerSettings = go->getComponent<MainPlayerSettings>();
  mainPlayerAgent = go->getComponent<engine::NavMeshAgent>();
  // The behaviour has dressed the body; this level steers the leader itself.
  if (auto* behaviour = go->getComponent<PlayerBehaviour>()) {
    mainPlayerBehaviour = behaviour;
    mainPlayerAnimator = behaviour->mainPlayerAnimator;
    // The behaviour lives on until the end of the first frame, so it is switched off at once. Its
    // animator has to be copied before it goes.
    behaviour->setEnabled(false);
    world.destroy(behaviour);
  }
}

void RoomLevelLogic::AddRoListRoomObjects(RoomObjects* r) {
  if (!r) return;
  // Ids follow the order of adding: the first piece gets 0, the next 1. A piece that leaves the
  // list does not change the ids of the others.
  r->SetId(static_cast<int>(roomObjects.size()));
  roomObjects.emplace_back(r);
  maxRoomObjects += 1;
  thrown_.reserve(thrown_.size() + r->forceOnEnter.size());
}

void RoomLevelLogic::Update() { TouchInput(); }

void RoomLevelLogic::TouchInput() {
  if (GameplayManager::currentControlState != GameplayManager::ControlState::TapOn) return;
  if (engine::Input::down() && !engine::Input::consumed()) {
    tapDown = true;
    startTouch = engine::Input::position();
    if (auto* ui = uiLogic.get()) {
      ui->TurnOffMainTutorial();
      ui->TurnOffDestroyAllFurnitureTip();
    }
  }
  // Only a press this level has seen steers: a finger still down from the last
  // screen has no start point here.
  if (tapDown && engine::Input::held()) steering::DragOffset(startTouch, 1.f, direction);
  if (engine::Input::released()) {
    tapDown = false;
    direction = Vec3(0);
  }
}

void RoomLevelLogic::FixedUpdate() {
  MainPlayerMovement();
  WatchThrownPieces();
}

void RoomLevelLogic::MainPlayerMovement() {
  auto* leader = mainPlayer.get();
  if (!leader || !gameplaySettings) return;
  const float dt = engine::Time::fixedDeltaTime();
  targetSpeed = steering::TargetSpeed(tapDown, direction, gameplaySettings->playerSpeed, 1.f, dt);
  forwardSpeed = steering::NextSpeed(forwardSpeed, targetSpeed, kLeaderAcceleration, dt);
  auto& tr = leader->transform();
  // The step is taken along the present facing, before Turn below changes it, so a new heading
  // shows in the next step's move.
  if (auto* agent = mainPlayerAgent.get()) agent->move(tr.forward() * forwardSpeed);
  steering::Animate(mainPlayerAnimator.get(), forwardSpeed);
  steering::Turn(tr, direction, *gameplaySettings, kLeaderTurnRate, dt);
}

void RoomLevelLogic::PieceThrown(engine::Rigidbody* body) {
  if (!body) return;
  // A hit moves what lay at rest: everything asleep wakes and settles again.
  for (Thrown& t : thrown_) {
    // Sleep made the body kinematic, so waking has to undo that. The timer restarts as well: left
    // at half a second, it would send a slow part back to sleep on the next step.
    if (!t.asleep) continue;
    if (auto* b = t.body.get()) b->isKinematic = false;
    t.asleep = false;
    t.stillFor = 0;
  }
  // A body thrown again keeps its one entry, which the loop above has already woken; a second
  // entry would count it twice in flyingPieces.
  for (const Thrown& t : thrown_)
    if (t.body == body) return;
  thrown_.push_back({body, 0, false});
}

void RoomLevelLogic::WatchThrownPieces() {
  const float dt = engine::Time::fixedDeltaTime();
  auto& world = engine::World::current();
  for (Thrown& t : thrown_) {
    engine::Rigidbody* b = t.body.get();
    if (!b || t.asleep) continue;
    if (b->transform().position().y < lostPieceHeight) {
      world.destroy(&b->gameObject());
      // Clearing the handle marks the entry for the sweep after the loop; erasing it here would
      // upset the iteration.
      t.body = nullptr;
      continue;
    }
    const Vec3 v = b->velocity(), w = b->angularVelocity();
    // Compares squares, 0.08 * 0.08 = 0.0064, to save the roots. Both speeds must be low, so a
    // part spinning on the spot still counts as moving.
    const bool still = glm::dot(v, v) < kRestSpeed * kRestSpeed && glm::dot(w, w) < kRestSpeed * kRestSpeed;
    // One moving step sets the timer back to 0, so a part that hangs still for a moment at the top
    // of its flight is not frozen there. At dt = 0.02 it takes about 25 still steps in a row to
    // sleep.
    t.stillFor = still ? t.stillFor + dt : 0;
    if (t.stillFor >= kRestSeconds) {
      b->isKinematic = true;
      t.asleep = true;
    }
  }
  // Also drops entries whose body was destroyed elsewhere and whose handle is therefore empty.
  std::erase_if(thrown_, [](const Thrown& t) { return !t.body; });
}

// A body destroyed since the last sweep counts neither here nor in restingPieces.
int RoomLevelLogic::flyingPieces() const {
  return static_cast<int>(
      std::count_if(thrown_.begin(), thrown_.end(), [](const Thrown& t) { return t.body && !t.asleep; }));
}

int RoomLevelLogic::restingPieces() const {
  return static_cast<int>(
      std::count_if(thrown_.begin(), thrown_.end(), [](const Thrown& t) { return t.body && t.asleep; }));
}

void RoomLevelLogic::RemoveRoomObjects(RoomObjects* r) {
  auto it = std::find(roomObjects.begin(), roomObjects.end(), engine::Handle<RoomObjects>(r));
  if (it == roomObjects.end()) return;  // hit before, or never listed: counted once
  roomObjects.erase(it);
  const int left = static_cast<int>(roomObjects.size());
  // With 8 pieces listed and 2 left the bar shows 1 - 2 / 8 = 0.75. The lower limit of 1 keeps the
  // division from meeting a zero count.
  if (auto* ui = uiLogic.get())
    ui->ProgressBarUI(1.f - static_cast<float>(left) / static_cast<float>(std::max(maxRoomObjects, 1)));
  // Starts when a removal leaves exactly one piece; a room that had a single piece goes straight
  // to 0 and is won without a highlight.
  if (left == 1) startRoutine(_HighlightLastObject());
  if (left == 0) {
    tapDown = false;
    if (auto* fx = lastObjectFX.get()) fx->setActive(false);
    if (auto* gm = GameplayManager::Instance.get()) gm->FinishLevel(true);
  }
}

engine::Routine RoomLevelLogic::_HighlightLastObject() {
  co_await engine::waitSeconds(kHighlightDelay);
  // The last piece may have been hit during the wait; without this check front() would be called
  // on an empty list.
  if (roomObjects.empty()) co_return;
  auto* fx = lastObjectFX.get();
  auto* last = roomObjects.front().get();
  if (!fx || !last) co_return;
  // Placed before it is switched on, so the effect does not appear at its old position first.
  fx->transform().setPosition(last->transform().position());
  fx->setActive(true);
}

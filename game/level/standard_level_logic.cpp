/*
 * Runs one standard level from setup to finish. Awake gathers the actors below the level object,
 * spawns the player's leader and starts paint measurement; the start button then opens steering,
 * at once or after a countdown when bots play. Update turns touches into the leader's direction,
 * while FixedUpdate moves the progress bars and the camera. The bars decide the end: UIProgression
 * calls PlayerCompletePainting, whose routine hands the result to GameplayManager.
 */
#include "game/level/standard_level_logic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/fx/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_tweens.h"
#include "engine/ui/ui.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/bot_ai.h"
#include "game/level/destroyables_logic.h"
#include "game/level/farmer_behaviour.h"
#include "game/level/leader_steering.h"
#include "game/level/main_player_settings.h"
#include "game/level/mud_settings.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/progress_detection.h"
#include "game/level/zabor_behaviour.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(StandardLevelLogic);

using engine::Vec3;

namespace {

// Every component of type T below root, active ones only, in hierarchy order.
template <class T>
void collectBelow(engine::GameObject& root, std::vector<engine::Handle<T>>& out) {
  out.clear();
  for (T* c : root.getComponentsInChildren<T>()) out.emplace_back(c);
}

}  // namespace

// The order matters. ProgressDetection::Initialize reads the level through _instance and its
// statics, so the instance, radius and bot flag must be set before it, and the camera needs the
// leader that CreateMainPlayer spawns.
void StandardLevelLogic::Awake() {
  // 1. The level's own links
  _instance = this;
  if (auto* gm = GameplayManager::Instance.get()) {
    gameplaySettings = gm->gameplaySettings;
    uiLogic = gm->uiLogic;
  }
  theWinnerIsMainPlayer = false;
  allPigsCollected = false;
  // 2. Field size
  levelRadius = levelEdgePoint ? engine::math::magnitude(levelEdgePoint->transform().position()) : 0.f;
  // 3. Actors
  collectBelow(gameObject(), pigs);
  pigsCountOnLevel = static_cast<int>(pigs.size());
  collectBelow(gameObject(), farmers);
  collectBelow(gameObject(), bots);
  levelHasBots = !bots.empty();
  // 4. Mud and the fence
  collectBelow(gameObject(), muds);
  bigMud = nullptr;
  // The first Big mud in hierarchy order wins; with none, bigMud stays null and GetTargetTransform
  // falls back to the nearest bucket.
  for (auto& m : muds) {
    if (m->mudType == MudSettings::MudType::Big) {
      bigMud = m;
      break;
    }
  }
  {
    auto fences = gameObject().getComponentsInChildren<ZaborBehaviour>();
    zaborAroundBigMud = fences.empty() ? nullptr : fences.front();
  }
  // 5-6. The player's leader and the formation
  CreateMainPlayer();
  crowdPositions.clear();
  if (mainPlayerSettings) {
    for (auto* marker : mainPlayerSettings->crowdPositions) crowdPositions.push_back(marker->localPosition());
  }
  // 7. Paint measurement
  ProgressDetection::Initialize();
  // 8. Camera
  if (auto* cam = GameplayManager::mainCamera.get()) currentCameraFov = cam->fieldOfView;
  if (auto* rig = GameplayManager::mainCameraParent; rig && mainPlayer && gameplaySettings) {
    const auto& s = *gameplaySettings;
    rig->setPosition(mainPlayer->transform().position() +
                     (levelHasBots ? s.startSceneCameraOffsetWithBot : s.startSceneCameraOffset));
    rig->setEulerAngles(levelHasBots ? s.startSceneCameraRotationWithBot : s.startSceneCameraRotation);
  }
  // 9. Trails
  SetUpLineRendererPainting();
}

// The three links are cleared before the early return, so a level without settings or a player
// template ends up with no leader instead of a stale one.
void StandardLevelLogic::CreateMainPlayer() {
  mainPlayer = nullptr;
  mainPlayerSettings = nullptr;
  mainPlayerBehaviour = nullptr;
  if (!gameplaySettings || !gameplaySettings->player) return;
  auto* go =
      engine::World::current().instantiate(gameplaySettings->player, mainPlayerSpawnPosition, engine::Quat(1, 0, 0, 0));
  go->transform().setEulerAngles(Vec3(0, 194.24f, 0));
  mainPlayer = go;
  mainPlayerSettings = go->getComponent<MainPlayerSettings>();
  mainPlayerBehaviour = go->getComponent<PlayerBehaviour>();
}

void StandardLevelLogic::StartGameplayButtonPressed() {
  auto* leader = mainPlayerBehaviour.get();
  if (auto* arrow = leader ? leader->playersArrow.get() : nullptr) {
    // The marker fades in: every part of it goes from transparent to opaque over 0.5 s.
    arrow->setActive(true);
    // The search finds active components only, so it has to come after setActive.
    for (auto* r : arrow->getComponentsInChildren<engine::MeshRenderer>()) {
      r->material().transparent = true;
      r->material().color.a = 0;
      engine::tween::alpha(*r, 1.f, 0.5f);
    }
  }
  if (!levelHasBots) {
    startGameplayButtonPressed = true;
    GameplayManager::currentControlState = GameplayManager::ControlState::TapOn;
    if (uiLogic) uiLogic->TurnOnMainTutorial();
    // The press that started the level steers on, from where it went down; the tip goes
    // once that press drags (a plain tap leaves it up).
    if (engine::Input::held()) {
      TakePress(engine::Input::pressPosition());
      tipWaitsForDrag_ = true;
    }
    return;
  }
  timerActivated = true;
  startRoutine(_ActivateGameplayWithBot());
  // Starts at 0.5 s and ends at 1.1 s, so the leader has turned from its spawn yaw to zero before
  // control opens at 2.0 s.
  if (leader) engine::tween::rotate(leader->transform(), Vec3(0), 0.6f).delay(0.5f);
  for (auto& bot : bots) {
    if (bot && bot->mainPlayerRenderer) bot->mainPlayerRenderer->gameObject().layer = 10;
  }
}

// Control opens 0.5 + 1.5 = 2.0 s after the button. The bots are activated in the same step, so
// neither side gets a head start.
engine::Routine StandardLevelLogic::_ActivateGameplayWithBot() {
  co_await engine::waitSeconds(0.5f);
  if (uiLogic) {
    uiLogic->ShowStartGameplayTimer();
    uiLogic->TurnOnMainTutorial();
  }
  co_await engine::waitSeconds(1.5f);
  startGameplayButtonPressed = true;
  GameplayManager::currentControlState = GameplayManager::ControlState::TapOn;
  if (engine::Input::held()) {
    // Takes the finger's present position, not where the press began: movement during the
    // countdown must not count as a drag.
    TakePress(engine::Input::position());
    if (uiLogic) uiLogic->TurnOffMainTutorial();
  }
  for (auto& bot : bots) {
    if (bot && bot->botAI) bot->botAI->ActivateBot();
  }
}

void StandardLevelLogic::Update() { TouchInput(); }

// Press, steer and release are handled in that order, so when a release shares a frame with a
// drag, the zero direction is what remains.
void StandardLevelLogic::TouchInput() {
  if (GameplayManager::currentControlState == GameplayManager::ControlState::TapOff) return;
  auto* leader = mainPlayerBehaviour.get();
  if (!leader) return;
  if (engine::Input::down() && !engine::Input::consumed()) {
    TakePress(engine::Input::position());
    if (uiLogic) uiLogic->TurnOffMainTutorial();
  }
  // Only a press the level took steers: one that a control took has no origin here.
  if (leader->tapDown && engine::Input::held()) steering::DragOffset(startTouch, cachedVector3.z, leader->direction);
  if (tipWaitsForDrag_ && leader->direction != Vec3(0)) {
    tipWaitsForDrag_ = false;
    if (uiLogic) uiLogic->TurnOffMainTutorial();
  }
  if (engine::Input::released()) {
    tipWaitsForDrag_ = false;
    leader->tapDown = false;
    leader->direction = Vec3(0);
  }
}

void StandardLevelLogic::TakePress(engine::Vec2 at) {
  auto* leader = mainPlayerBehaviour.get();
  if (!leader) return;
  leader->tapDown = true;
  startTouch = at;
}

void StandardLevelLogic::FixedUpdate() {
  UIProgression();
  CameraMovement();
}

void StandardLevelLogic::UIProgression() {
  if (playerCompletePainting || !uiLogic || !gameplaySettings) return;
  auto& ui = *uiLogic;
  // A bar moves at most 0.25 per second, so a share that jumps from 0.2 to 0.7 takes 2 s to show.
  // The finish tests below read the bars, not the measured shares, and so wait for them to catch
  // up.
  const float step = 0.25f * engine::Time::fixedDeltaTime();
  if (levelHasBots) {
    ui.progressBarFillAmount =
        engine::math::moveTowards(ui.progressBarFillAmount, ProgressDetection::playerAreaPercent, step);
    ui.botProgressBarFillAmount =
        engine::math::moveTowards(ui.botProgressBarFillAmount, ProgressDetection::botAreaPercent, step);
    ui.ProgressBarUI(ui.progressBarFillAmount);
    if (ui.botProgressBarImage) ui.botProgressBarImage->fillAmount = ui.botProgressBarFillAmount;
    // Two conditions end a bot level: the field is nearly covered and one side holds a clear
    // majority. Bars of 0.70 and 0.25 sum to 0.95 and the player wins; 0.55 and 0.40 also sum to
    // 0.95, but play goes on until one passes 0.65.
    if (ui.progressBarFillAmount + ui.botProgressBarFillAmount > 0.94f) {
      if (ui.progressBarFillAmount > 0.65f) {
        ui.CompleteNextLevelImage(true);
        PlayerCompletePainting(true);
      } else if (ui.botProgressBarFillAmount > 0.65f) {
        ui.CompleteNextLevelImage(false);
        PlayerCompletePainting(false);
      }
    }
  } else {
    // completePercent is the share still unpainted, so it is inverted: 0.3 left sends the bar
    // toward 0.7.
    ui.progressBarFillAmount =
        engine::math::moveTowards(ui.progressBarFillAmount, 1.f - ProgressDetection::completePercent, step);
    ui.ProgressBarUI(ui.progressBarFillAmount);
    if (ui.progressBarFillAmount >= static_cast<float>(gameplaySettings->completePercent) / 100.f) {
      ui.CompleteNextLevelImage(true);
      PlayerCompletePainting(true);
    }
  }
}

void StandardLevelLogic::CameraMovement() {
  const bool follow = (startGameplayButtonPressed && !levelCompleteCameraDontFollowPlayer) || timerActivated;
  auto* rig = GameplayManager::mainCameraParent;
  auto* leader = mainPlayerBehaviour.get();
  if (!follow || !rig || !leader || !gameplaySettings) return;
  const auto& s = *gameplaySettings;
  const float dt = engine::Time::fixedDeltaTime();
  Vec3 target = leader->transform().position() + s.cameraOffset;
  if (allPigsCollected) {
    const auto pigs = static_cast<float>(leader->collectedPigs.size());
    target += (levelHasBots ? s.cameraPigCollectAddWithBot : s.cameraPigCollectAdd) * pigs;
  }
  // Each step closes a fraction of the remaining gap: with lerpSpeed 5 and a step of 0.02 s it is
  // a tenth, so the rig slows as it nears the target.
  rig->setPosition(engine::math::lerp(rig->position(), target, s.lerpSpeed * dt));
  // Per component on the read-back angles: may turn the long way across 0/360.
  rig->setEulerAngles(engine::math::lerp(rig->eulerAngles(), s.cameraRotation, 10.f * dt));
}

// Runs its effects once; without the guard a second call would add pigCollectFOVAdd again. The sum
// is kept in currentCameraFov, not read from the camera, so a tween still running can't distort
// it.
void StandardLevelLogic::PlayerCollectedAllThePigs() {
  if (allPigsCollected) return;
  allPigsCollected = true;
  currentCameraFov += gameplaySettings ? gameplaySettings->pigCollectFOVAdd : 0.f;
  if (auto* cam = GameplayManager::mainCamera.get()) engine::tween::fieldOfView(*cam, currentCameraFov, 0.5f);
  if (auto* fence = zaborAroundBigMud.get(); fence && gameplaySettings) {
    for (auto& r : fence->partsRenderers) {
      if (r) engine::tween::color(*r, gameplaySettings->zaborHighlightColor, 0.2f).loops(6, engine::LoopType::Yoyo);
    }
  }
  if (gameplaySettings && gameplaySettings->showMudDirectionTemplate)
    engine::World::current().instantiate(gameplaySettings->showMudDirectionTemplate);
}

void StandardLevelLogic::BigMudStartBounce() {
  auto* mud = bigMud.get();
  if (!mud) return;
  // The bounce loops without end and is stopped through this handle, so the old one is killed
  // before the handle is overwritten.
  bigMudBounce.kill();
  bigMudBounce =
      engine::tween::punchScale(mud->transform(), Vec3(0.25f), 1.2f, 2, 1.f).loops(-1, engine::LoopType::Restart);
}

void StandardLevelLogic::StopBigMudBounce() { bigMudBounce.kill(); }

engine::Transform* StandardLevelLogic::GetTargetTransform() {
  if (auto* mud = bigMud.get()) return &mud->transform();
  return DestroyablesLogic::GetNearestBucket();
}

// The first result is final: later calls return at the guard. The winner is stored before
// _InvokeFinish starts because that routine reads it 1.75 s later.
void StandardLevelLogic::PlayerCompletePainting(bool playerHasWin) {
  if (playerCompletePainting) return;
  playerCompletePainting = true;
  GameplayManager::currentControlState = GameplayManager::ControlState::TapOff;
  theWinnerIsMainPlayer = playerHasWin;
  if (uiLogic) uiLogic->TurnOffMainTutorial();
  if (mainPlayerBehaviour) mainPlayerBehaviour->LevelFinished();
  for (auto& bot : bots) {
    if (bot) bot->LevelFinished();
  }
  startRoutine(_InvokeFinish());
  for (auto& m : muds) {
    if (!m) continue;
    auto* go = &m->gameObject();
    engine::Handle<engine::GameObject> h(go);
    engine::tween::scale(m->transform(), Vec3(0.01f), 0.5f).ease(engine::Ease::InBack).onComplete([h] {
      if (h) h->setActive(false);
    });
  }
  if (auto* strip = completeDirt.get()) {
    // Widens from 1.5 s to 3.0 s after the finish, overlapping the camera move that _InvokeFinish
    // starts at 1.75 s.
    engine::Tweens::fromTo(strip, 0.1f, completeDirtWidth, 1.5f, [strip](float w) {
      strip->widthMultiplier = w;
    }).delay(1.5f);
  }
  for (auto& f : farmers) {
    if (f) f->FinalFall();
  }
  engine::Haptics::lightTap();
}

engine::Routine StandardLevelLogic::_InvokeFinish() {
  co_await engine::waitSeconds(1.75f);
  // The follow has to end before the tweens below start, or CameraMovement would keep pulling the
  // rig back to the leader. Clearing timerActivated stops it on bot levels, and the next flag
  // covers the start button's condition.
  timerActivated = false;
  levelCompleteCameraDontFollowPlayer = true;
  if (auto* rig = GameplayManager::mainCameraParent; rig && gameplaySettings) {
    const auto& s = *gameplaySettings;
    // Only the direction of finishCameraPosition counts; the distance comes from the field, so a
    // radius of 10 puts the rig at 16 units.
    engine::tween::move(*rig, engine::math::normalized(s.finishCameraPosition) * (levelRadius * 1.6f), 2.f);
    engine::tween::rotate(*rig, s.finishCameraRotation, 2.f);
    if (auto* cam = GameplayManager::mainCamera.get()) engine::tween::fieldOfView(*cam, s.cameraFinishFOV, 2.f);
  }
  // Called as the 2 s camera tweens begin, not after them.
  if (auto* gm = GameplayManager::Instance.get()) gm->FinishLevel(theWinnerIsMainPlayer);
}

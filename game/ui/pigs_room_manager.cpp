// The pigs' room: scene start, the camera's tour and flights, the idle behaviours,
// touches on the empty screen and the exit. Items, the panel and buying are in
// pigs_room_items.cpp.
#include "game/ui/pigs_room_manager.h"

#include "engine/anim/clip_player.h"
#include "engine/core/camera.h"
#include "engine/core/log.h"
#include "engine/core/path_follow.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/ads/analytics_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/particles_pool_system.h"
#include "game/flow/scenes_transition.h"

HW_COMPONENT(PigsRoomManager);
HW_COMPONENT(PigsRoomFullScreenButton);

using engine::Ease;
using engine::RotateMode;
namespace tween = engine::tween;

namespace {
void setActive(const PigsRoomManager::Object& o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

void PigsRoomManager::checkCalls(engine::TreeCheck& check) const {
  // A shorter list passes. An item past the end of the record could not be bought, since CanBuy
  // requires its entry.
  if (items.size() > static_cast<size_t>(PlayerSavesData::kRoomItemCount))
    check.error("/items", "holds " + std::to_string(items.size()) + " items; the save record keeps " +
                              std::to_string(PlayerSavesData::kRoomItemCount));
}

// ---- Scene start ----

void PigsRoomManager::Awake() {
  Instance = this;
  // A pool that already exists is reused; a second one is not made.
  if (!ParticlesPoolSystem::Instance && particlePoolSystemTemplate)
    engine::World::current().instantiate(particlePoolSystemTemplate);

  playerSavesData = GameplayManager::GetPlayersSaves();
  saveWhenAway_.arm(playerSavesData);
  // The first camera marked main is kept. If there is none the pointer stays null, and the flights
  // and the turning are skipped.
  for (engine::Camera* cam : engine::World::current().findObjectsOfType<engine::Camera>())
    if (cam->isMain && !mainCameraTransform) mainCameraTransform = &cam->transform();

  // Needs the save record fetched above: without it IsPurchased answers false for every item, and
  // bought ones would stay hidden.
  SetUpItems();
  int bought = 0;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) bought += IsPurchased(i);
  engine::Log::info("pigs' room: opened with " + std::to_string(playerSavesData->coins) + " coins, " +
                    std::to_string(bought) + " of " + std::to_string(items.size()) + " items bought");
  startRoutine(StartCameraMoving());
  startRoutine(EnableUI());
  autoShowItemRoutine = startRoutine(_AutoShowNextItem());

  const AnalyticsManager* ads = AnalyticsManager::Instance.get();
  // Sets the control's first state from a video that may already be loaded; later loads arrive
  // through RewardedAdsIdReady.
  MakeFreeCoinsButton(ads && ads->RewardedIsReady());
}

void PigsRoomManager::OnDestroy() {
  saveWhenAway_.disarm();
  // Cleared only if it still points here, so a newer room that has already registered itself is
  // not lost.
  if (Instance == this) Instance.reset();
}

engine::Routine PigsRoomManager::StartCameraMoving() {
  co_await engine::waitSeconds(kStartSeconds);
  cameraState = CameraState::ShowingTheRoom;
  if (mainCameraTransform) {
    engine::Vec3 turned = mainCameraTransform->eulerAngles();
    // A full turn ends at the angle where it began, for example from 30 to -330, so each restart
    // joins without a jump. FullTurns is needed because the shortest way between those two angles
    // is no turn at all.
    turned.y -= 360;
    startCameraRotation.kill();
    startCameraRotation = tween::rotate(*mainCameraTransform, turned, kTourTurnSeconds, RotateMode::FullTurns)
                              .ease(Ease::InOutQuad)
                              .loops(-1, engine::LoopType::Restart);
  }
  if (cameraStartPath) cameraStartPath->play();
}

engine::Routine PigsRoomManager::EnableUI() {
  ShowCoins(false);
  // Read before the panel can paint the label in the warning colour; UpdateItemInfoAndBuyButton
  // puts this colour back.
  if (itemCostText) defaultItemCostColor = itemCostText->color;
  co_await engine::waitSeconds(kStartSeconds);
  setActive(exitButton, true);
  setActive(fullScreenButton, true);
  setActive(purchaseUI, true);
  setActive(coins, true);
  // With everything bought there is nothing to upgrade, so the tip stays off.
  if (FirstNotPurchased() >= 0) {
    setActive(upgradeYourHomeGM, true);
    if (upgradeYourHomeAnimation && uiShowClip) upgradeYourHomeAnimation->play(uiShowClip);
  }
}

engine::Routine PigsRoomManager::_AutoShowNextItem() {
  co_await engine::waitSeconds(kAutoShowSeconds);
  // From the starting selection of -1, k + 1 steps forward select item k.
  const int k = FirstNotPurchased();
  // With no unbought item k is -1 and no step is taken. With k = 2 the three steps select items 0,
  // 1 and 2.
  for (int i = 0; k >= 0 && i <= k; ++i) LeftArrowPressed();
}

// ---- Idle timer ----

void PigsRoomManager::RestartIdleTimer() {
  // The old wait is stopped first, so the ten seconds count from the latest input.
  stopRoutine(idleTimer);
  idleTimer = startRoutine(_IdleTimer());
}

engine::Routine PigsRoomManager::_IdleTimer() {
  co_await engine::waitSeconds(kIdleSeconds);
  if (cameraState == CameraState::ShowingTheRoom) co_return;
  ResumeDefaultCameraMoving();
  // Hides the unbought item but keeps currentItemID, so after a pause at item 3 the next step
  // forward goes on to item 4.
  ResetCurrentItem();
  setActive(itemInfoAndBuyButton, false);
}

// ---- The camera ----

void PigsRoomManager::MoveCameraToCurrentItem() {
  // A return flight may still be running, and it would pull the same camera against the new
  // flight.
  moveCameraToPausePositionTween.kill();
  rotateCameraToPauseRotationTween.kill();
  // Must run before cameraState changes below: the tour pose is recorded only while the state is
  // still ShowingTheRoom. Steps from one item to the next therefore keep the pose where the tour
  // was left.
  PauseDefaultCameraMoving(false);
  cameraToItemMoving.kill();
  cameraToItemRotation.kill();
  const Object& pose = items[static_cast<size_t>(currentItemID)].cameraPosition;
  if (mainCameraTransform && pose) {
    const engine::Transform& to = pose->transform();
    engine::Handle<PigsRoomManager> self(this);
    // The ghost waits for the end of this move, so it appears once the camera has arrived.
    cameraToItemMoving =
        tween::move(*mainCameraTransform, to.position(), kFlightSeconds).ease(Ease::InOutQuad).onComplete([self] {
          if (self) self->ShowGhost();
        });
    // Shortest turns from 350 to 10 degrees by 20 degrees, not back through 340.
    cameraToItemRotation = tween::rotate(*mainCameraTransform, to.eulerAngles(), kFlightSeconds, RotateMode::Shortest)
                               .ease(Ease::InOutQuad);
  }
  cameraState = CameraState::ShowingItems;
  RestartIdleTimer();
}

void PigsRoomManager::PauseDefaultCameraMoving(bool fromTap) {
  if (cameraStartPath) cameraStartPath->pause();
  startCameraRotation.pause();
  cameraPausedByTap = fromTap;
  // A tap holds the camera where it is, so no pose is needed. Leaving for an item moves it away,
  // and the return flight needs the place and angle to come back to.
  if (!fromTap && cameraState == CameraState::ShowingTheRoom && mainCameraTransform) {
    cameraPositionOnPause = mainCameraTransform->position();
    cameraRotationOnPause = mainCameraTransform->eulerAngles();
  }
}

// The path and the turn were paused, not killed, so both go on from where they stopped.
void PigsRoomManager::PlayTour() {
  if (cameraStartPath) cameraStartPath->play();
  startCameraRotation.play();
  cameraState = CameraState::ShowingTheRoom;
}

void PigsRoomManager::ResumeDefaultCameraMoving() {
  // After a tap the camera has not left its place on the tour and can go on at once. Otherwise it
  // first flies back to the recorded pose.
  if (cameraPausedByTap || !mainCameraTransform) {
    PlayTour();
    return;
  }
  engine::Handle<PigsRoomManager> self(this);
  moveCameraToPausePositionTween.kill();
  rotateCameraToPauseRotationTween.kill();
  // The state stays ShowingItems until the flight ends and PlayTour runs. An arrow pressed on the
  // way back thus does not record a pose from mid-flight.
  moveCameraToPausePositionTween =
      tween::move(*mainCameraTransform, cameraPositionOnPause, kReturnSeconds).ease(Ease::InOutQuad).onComplete([self] {
        if (self) self->PlayTour();
      });
  rotateCameraToPauseRotationTween =
      tween::rotate(*mainCameraTransform, cameraRotationOnPause, kReturnSeconds, RotateMode::Shortest)
          .ease(Ease::InOutQuad);
}

// ---- Touches on the empty screen ----

void PigsRoomManager::FullScreenButtonDown() {
  // A held touch is not idleness, so the timer stops here and starts afresh on release. The touch
  // also cancels the automatic show.
  stopRoutine(idleTimer);
  stopRoutine(autoShowItemRoutine);
  if (cameraState == CameraState::ShowingTheRoom) PauseDefaultCameraMoving(true);
}

void PigsRoomManager::FullScreenButtonUp() {
  RestartIdleTimer();
  // The press set cameraPausedByTap, so this continues the tour without a return flight.
  if (cameraState == CameraState::ShowingTheRoom) ResumeDefaultCameraMoving();
}

void PigsRoomFullScreenButton::Awake() {
  auto* area = gameObject().getComponent<engine::UiTouchArea>();
  if (!area) return;
  // The area's listeners hold a handle to this component and test it, along with the manager, on
  // each touch.
  engine::Handle<PigsRoomFullScreenButton> self(this);
  area->addPressListener([self](engine::Vec2) {
    if (self && self->pigsRoomManager) self->pigsRoomManager->FullScreenButtonDown();
  });
  area->addReleaseListener([self](engine::Vec2) {
    if (self && self->pigsRoomManager) self->pigsRoomManager->FullScreenButtonUp();
  });
}

// ---- Exit ----

void PigsRoomManager::ExitButtonPressed() {
  // Hidden first, so a second press cannot start the exit again during the fade.
  setActive(exitButton, false);
  // Stops the camera flights and the turning, and the routines below, so none of them moves the
  // view or selects an item while the room is closing.
  for (engine::Tween* t : {&startCameraRotation, &cameraToItemMoving, &cameraToItemRotation,
                           &moveCameraToPausePositionTween, &rotateCameraToPauseRotationTween})
    t->kill();
  stopRoutine(idleTimer);
  stopRoutine(autoShowItemRoutine);
  const auto load = [] { engine::World::current().loadScene(kGameplayScene); };
  // The transition is given the load to run with its fade; without a transition the scene is
  // loaded directly, so the exit works either way.
  if (ScenesTransition* transition = ScenesTransition::_instance.get())
    transition->ActivateFadeInAnimation(load);
  else
    load();
}

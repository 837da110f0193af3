#pragma once
// The pigs' room (build index 2): the player spends coins on room items.
//
// While nothing is selected the camera tours the room along a designer path,
// turning slowly. The two arrows step through the items; the camera flies to each
// one, an item not yet bought shows as a pulsing see-through ghost with its name
// and price, and the buy control turns it into a solid, animated part of the room
// (saved at once). A rewarded video gives free coins. After a few seconds without
// input the first unbought item is shown by itself; after a longer pause the
// camera goes back to its tour. The exit control fades back to the gameplay scene.
//
// Every item starts inactive in the scene; bought ones are switched on at start.
// Items 4 and 9 carry an extra part (the first child, and the first grandchild) that
// only a bought item shows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/tree_check.h"
#include "engine/core/tween.h"
#include "engine/render/material.h"
#include "game/flow/player_saves_data.h"
#include "game/flow/save_when_away.h"

namespace engine {
class AnimationClip;
class ClipPlayer;
class MeshRenderer;
class PathFollow;
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

class PigsRoomManager : public engine::Component {
 public:
  using Object = engine::Handle<engine::GameObject>;
  using Clip = std::shared_ptr<engine::AnimationClip>;

  // One room item.
  struct Items {
    Object cameraPosition;  // where the camera stands, and how it is turned, to show the item
    Object itemGM;          // the item in the room
    std::string itemName;
    int cost = 0;

    // Filled at scene start for items not yet bought.
    engine::Handle<engine::ClipPlayer> itemAnimation;
    std::vector<engine::Handle<engine::MeshRenderer>> itemRenderers;
    // Each renderer's own colour, so a bought item keeps its colours on the default material.
    std::vector<std::optional<engine::Color>> itemColors;

    template <class V>
    void reflect(V& v) {
      v("cameraPosition", cameraPosition, engine::kRequired);
      v("itemGM", itemGM, engine::kRequired);
      v("itemName", itemName);
      v("cost", cost);
    }
  };

  enum class CameraState : int { StartScene = 0, ShowingTheRoom = 1, ShowingItems = 2 };

  static constexpr float kStartSeconds = 1.5f;      // before the tour and the controls
  static constexpr float kTourTurnSeconds = 30;     // one full turn of the touring camera
  static constexpr float kAutoShowSeconds = 5;      // without input: the first unbought item
  static constexpr float kIdleSeconds = 10;         // without input at an item: back to the tour
  static constexpr float kFlightSeconds = 1;        // to an item
  static constexpr float kReturnSeconds = 3;        // back to the tour
  static constexpr float kGhostFadeSeconds = 0.8f;  // one half of the ghost's pulse
  static constexpr float kGhostAlpha = 0.5f;
  static constexpr float kDimmedAlpha = 0.5f;  // the free-coins control without a video
  static constexpr int kFreeCoins = 25;
  static constexpr int kGameplayScene = 1;
  static constexpr int kItemWithExtraChild = 4;       // its first child shows once bought
  static constexpr int kItemWithExtraGrandchild = 9;  // the first child of its first child

  static inline engine::Handle<PigsRoomManager> Instance;

  // Designer data
  std::vector<Items> items;
  engine::Handle<engine::PathFollow> cameraStartPath;
  std::shared_ptr<engine::Material> defaultItemsMaterial, transparentItemsMaterial;
  engine::Template particlePoolSystemTemplate;
  Clip onceBounce, uiShowClip, uiHideClip;
  Object exitButton, fullScreenButton, purchaseUI, coins;
  engine::Handle<engine::ClipPlayer> coinsAnimation;
  engine::Handle<engine::UiText> coinsText;
  Object itemInfoAndBuyButton;
  engine::Handle<engine::UiText> itemInfoText, itemCostText;
  Object itemCostGM, itemPurchasedGM;
  engine::Handle<engine::UiButton> buyButton;
  engine::Color notEnoughCoinsColor{0.9f, 0.25f, 0.2f, 1};
  Object upgradeYourHomeGM;
  engine::Handle<engine::ClipPlayer> upgradeYourHomeAnimation;
  engine::Handle<engine::UiButton> getFreeCoinsButtonButton;
  engine::Handle<engine::UiText> getFreeCoinsButtonText;
  engine::Handle<engine::UiImage> getFreeCoinsButtonAdsImage;

  template <class V>
  void reflect(V& v) {
    using engine::kRequired;
    v("items", items, kRequired);
    v("cameraStartPath", cameraStartPath, kRequired);
    v("defaultItemsMaterial", defaultItemsMaterial, kRequired);
    v("transparentItemsMaterial", transparentItemsMaterial, kRequired);
    v("particlePoolSystemTemplate", particlePoolSystemTemplate);
    v("onceBounce", onceBounce);
    v("uiShowClip", uiShowClip);
    v("uiHideClip", uiHideClip);
    v("exitButton", exitButton, kRequired);
    v("fullScreenButton", fullScreenButton, kRequired);
    v("purchaseUI", purchaseUI, kRequired);
    v("coins", coins, kRequired);
    v("coinsAnimation", coinsAnimation);
    v("coinsText", coinsText, kRequired);
    v("itemInfoAndBuyButton", itemInfoAndBuyButton, kRequired);
    v("itemInfoText", itemInfoText, kRequired);
    v("itemCostText", itemCostText, kRequired);
    v("itemCostGM", itemCostGM, kRequired);
    v("itemPurchasedGM", itemPurchasedGM, kRequired);
    v("buyButton", buyButton, kRequired);
    v("notEnoughCoinsColor", notEnoughCoinsColor);
    v("upgradeYourHomeGM", upgradeYourHomeGM);
    v("upgradeYourHomeAnimation", upgradeYourHomeAnimation);
    v("getFreeCoinsButtonButton", getFreeCoinsButtonButton, kRequired);
    v("getFreeCoinsButtonText", getFreeCoinsButtonText);
    v("getFreeCoinsButtonAdsImage", getFreeCoinsButtonAdsImage);
  }
  static void methods(engine::MethodTable<PigsRoomManager>& m) {
    m("RightArrowPressed", &PigsRoomManager::RightArrowPressed);
    m("LeftArrowPressed", &PigsRoomManager::LeftArrowPressed);
    m("PurchaseButtonPressed", &PigsRoomManager::PurchaseButtonPressed);
    m("GetFreeCoinsButtonPressed", &PigsRoomManager::GetFreeCoinsButtonPressed);
    m("ExitButtonPressed", &PigsRoomManager::ExitButtonPressed);
    m("FullScreenButtonDown", &PigsRoomManager::FullScreenButtonDown);
    m("FullScreenButtonUp", &PigsRoomManager::FullScreenButtonUp);
    m("RewardedAdsIdReady", &PigsRoomManager::RewardedAdsIdReady);
  }
  // The save record keeps one entry per item: a longer list is a fault of the scene.
  void checkCalls(engine::TreeCheck& check) const;

  // Run time
  engine::Color defaultItemCostColor{1, 1, 1, 1};  // the price label's own colour
  engine::Transform* mainCameraTransform = nullptr;
  std::shared_ptr<PlayerSavesData> playerSavesData;  // this scene's own copy
  SaveWhenAway saveWhenAway_;
  CameraState cameraState = CameraState::StartScene;
  bool cameraPausedByTap = false;
  engine::Vec3 cameraPositionOnPause{0}, cameraRotationOnPause{0};
  engine::Tween startCameraRotation, cameraToItemMoving, cameraToItemRotation, moveCameraToPausePositionTween,
      rotateCameraToPauseRotationTween;
  engine::RoutineHandle idleTimer, autoShowItemRoutine;
  bool upgradeYourHomeTipIsHidden = false;
  int currentItemID = -1;

  bool essential() const override { return true; }
  void Awake() override;
  void OnDestroy() override;

  // Controls
  void RightArrowPressed();
  void LeftArrowPressed();
  void PurchaseButtonPressed();
  void GetFreeCoinsButtonPressed();
  void ExitButtonPressed();
  void FullScreenButtonDown();
  void FullScreenButtonUp();
  // A rewarded video has loaded (the ad manager calls it).
  void RewardedAdsIdReady();

  // Questions the controls and the test player ask.
  bool IsPurchased(int item) const;
  bool CanBuy(int item) const;    // a valid item, not bought, and affordable
  int FirstNotPurchased() const;  // -1 when every item is bought
  bool ghostShown() const { return ghostTween_.isActive(); }

 private:
  // Scene start and its routines.
  void SetUpItems();
  engine::Routine StartCameraMoving();
  engine::Routine EnableUI();
  engine::Routine _AutoShowNextItem();
  engine::Routine _IdleTimer();
  void RestartIdleTimer();

  // The camera.
  void MoveCameraToCurrentItem();
  void PauseDefaultCameraMoving(bool fromTap);
  void ResumeDefaultCameraMoving();
  void PlayTour();

  // Items and the panel.
  void StepItem(int step);
  void ShowGhost();
  void ResetCurrentItem();
  void ShowBought(int item);
  void ActivateExtraPart(int item);
  void UpdateItemInfoAndBuyButton();
  void TurnOffUpgradeYourHomeTip();
  void OnReceivedGetFreeCoins();
  void MakeFreeCoinsButton(bool interactable);
  void ShowCoins(bool bounce);
  bool HasItem(int item) const { return item >= 0 && item < static_cast<int>(items.size()); }

  engine::Tween ghostTween_;  // the ghost material's pulse
};

// The full-screen touch area behind the room's controls: presses and releases on
// the empty screen reach the room manager.
class PigsRoomFullScreenButton : public engine::Component {
 public:
  engine::Handle<PigsRoomManager> pigsRoomManager;

  template <class V>
  void reflect(V& v) {
    v("pigsRoomManager", pigsRoomManager, engine::kRequired);
  }
  void Awake() override;
};

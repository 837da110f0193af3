#pragma once
// The gameplay scene's interface component: start screen, HUD, tips; the finish
// screen and the shop attach here as they are built.
//
// It holds designer references to every interface object of the scene and does no
// per-frame work: the level code and the scene's controls call its operations.
// Every field that is not a designer reference starts at false, 0 or empty, since
// the gameplay scene is built anew for each level.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "game/flow/skin_quests.h"

namespace engine {
class UiImage;
class UiText;
class UiButton;
class UiOffscreenArrows;
class ClipPlayer;
class AnimationClip;
}  // namespace engine

class UILogic : public engine::Component {
 public:
  enum class UIProgressType : int { Bar = 0, Dots = 1 };

  using Object = engine::Handle<engine::GameObject>;
  using Animation = engine::Handle<engine::ClipPlayer>;
  using Text = engine::Handle<engine::UiText>;
  using Image = engine::Handle<engine::UiImage>;
  using Clip = std::shared_ptr<engine::AnimationClip>;

  // Shared clips
  Clip uiShow, uiHide;
  Clip showShopButton, hideShopButton;
  Clip showRoomButton, hideRoomButton;
  Clip shopWindowShow, shopWindowHide, questDescriptionShow;

  // Start screen
  Object launchScreen;
  Animation launchScreenAnimation;
  Object startGameplayButton;
  Object openShopButton;
  engine::Handle<engine::UiButton> openShopButtonButton;
  Animation openShopButtonAnimation;
  Object openRoomButton;
  Animation openRoomButtonAnimation;
  Object startGameplayTimer;

  // Level progress
  UIProgressType uiProgressType = UIProgressType::Bar;
  Object levelProgress;
  Animation levelProgressAnimation;
  Text currentLevelNumber, nextLevelNumber;
  Image currentLevelImage, nextLevelImage;
  Animation nextLevelImageAnimation;
  Object levelProgressBar, levelProgressBarBackGround;
  Image levelProgressBarImage;
  Object botProgressBar;
  Image botProgressBarImage;
  // The Dots style: designer data only, nothing drives it yet.
  Object dotsLevelProgress;
  engine::Color completeDotColor{1, 1, 1, 1}, currentDotColor{1, 1, 1, 1};
  // The next-level badge's colour on a lost level (shared with the finish screen).
  engine::Color finishMapFailLevelsColor{0.55f, 0.55f, 0.58f, 1};

  // Pig counters
  Object pigsCount;
  Text pigsCountText;
  Object levelNumberInsteadPigCount;
  Text levelNumberInsteadPigCountText;
  Object mainPlayerIcon, botIcon;
  Object mainPlayerPigsCount;
  Text mainPlayerPigsCountText;
  Object botPigsCount;
  Text botPigsCountText;

  // Stolen-pig notice
  Object pigWasStolenPlayerIcon, pigWasStolenBotIcon;
  Text pigWasStolenText;

  // Tips
  Object mainTutorial;
  Animation mainTutorialAnimation;
  Object washAllPigsTip;
  Animation washAllPigsTipAnimation;
  Object fillAllFarmTip;
  Animation fillAllFarmTipAnimation;
  Object collectAllPigsTip;
  Animation collectAllPigsTipAnimation;
  Object collectAllChickensTip;
  Animation collectAllChickensTipAnimation;
  Object collectAllSheepsTip;
  Animation collectAllSheepsTipAnimation;
  Object destroyAllfurnitureTip;
  Animation destroyAllfurnitureTipAnimation;
  Object youHaveAnEnemyTip;
  Animation youHaveAnEnemyTipAnimation;
  Object youCanStealPigsTip, tapToSkipTip;
  // The farmer warning: placed by the designer, never shown yet.
  Object beAwareOfTheFarmerTip;
  Animation beAwareOfTheFarmerTipAnimation;

  // Perfect text
  Object perfectTextObject;
  Text perfectTextLabel;

  // The arrows toward pigs and a chasing farmer out of view: shown only while a
  // level is played, measured from the player's leader.
  engine::Handle<engine::UiOffscreenArrows> offscreenArrows;

  // Skin shop (ui_logic_shop.cpp). Skin i is entry i of every array, row i of the
  // skin table and entry i of the save record's unlock list.
  Object warningIconOnShopButton;
  Object shopWindow;
  Animation shopWindowAnimation;
  Text playersCoinsText;
  std::vector<engine::Handle<engine::UiButton>> shopItemsButton;
  std::vector<Image> shopItemsButtonImage;
  std::vector<Image> shopItemsIconsImage;
  std::vector<Image> shopLockIconsImage;
  std::vector<Image> shopAdsIconsImage;
  std::vector<Text> shopCoinsCostText;
  engine::Color unlockedItemButton{1, 0.96f, 0.87f, 1};
  engine::Color currentItemButton{0.55f, 0.88f, 0.31f, 1};
  Object cameraForShop, cameraForShopParent;
  // The shop's quest panel: designer data, only ever hidden.
  Object questDescription;
  Text questDescriptionText;
  Animation questDescriptionAnimation;

  template <class V>
  void reflectShop(V& v) {
    using engine::kRequired;
    v("warningIconOnShopButton", warningIconOnShopButton, kRequired);
    v("shopWindow", shopWindow, kRequired);
    v("shopWindowAnimation", shopWindowAnimation, kRequired);
    v("playersCoinsText", playersCoinsText, kRequired);
    v("shopItemsButton", shopItemsButton, kRequired);
    v("shopItemsButtonImage", shopItemsButtonImage, kRequired);
    v("shopItemsIconsImage", shopItemsIconsImage, kRequired);
    v("shopLockIconsImage", shopLockIconsImage, kRequired);
    v("shopAdsIconsImage", shopAdsIconsImage, kRequired);
    v("shopCoinsCostText", shopCoinsCostText, kRequired);
    v("unlockedItemButton", unlockedItemButton);
    v("currentItemButton", currentItemButton);
    v("cameraForShop", cameraForShop, kRequired);
    v("cameraForShopParent", cameraForShopParent, kRequired);
    v("questDescription", questDescription);
    v("questDescriptionText", questDescriptionText);
    v("questDescriptionAnimation", questDescriptionAnimation);
  }

  template <class V>
  void reflect(V& v) {
    using engine::kRequired;
    v("uiShow", uiShow, kRequired);
    v("uiHide", uiHide, kRequired);
    v("showShopButton", showShopButton, kRequired);
    v("hideShopButton", hideShopButton, kRequired);
    v("showRoomButton", showRoomButton, kRequired);
    v("hideRoomButton", hideRoomButton, kRequired);
    v("shopWindowShow", shopWindowShow);
    v("shopWindowHide", shopWindowHide);
    v("questDescriptionShow", questDescriptionShow);

    v("launchScreen", launchScreen, kRequired);
    v("launchScreenAnimation", launchScreenAnimation, kRequired);
    v("startGameplayButton", startGameplayButton, kRequired);
    v("openShopButton", openShopButton, kRequired);
    v("openShopButtonButton", openShopButtonButton, kRequired);
    v("openShopButtonAnimation", openShopButtonAnimation, kRequired);
    v("openRoomButton", openRoomButton, kRequired);
    v("openRoomButtonAnimation", openRoomButtonAnimation, kRequired);
    v("startGameplayTimer", startGameplayTimer, kRequired);

    v("uiProgressType", uiProgressType);
    v("levelProgress", levelProgress, kRequired);
    v("levelProgressAnimation", levelProgressAnimation, kRequired);
    v("currentLevelNumber", currentLevelNumber, kRequired);
    v("nextLevelNumber", nextLevelNumber, kRequired);
    v("currentLevelImage", currentLevelImage, kRequired);
    v("nextLevelImage", nextLevelImage, kRequired);
    v("nextLevelImageAnimation", nextLevelImageAnimation, kRequired);
    v("levelProgressBar", levelProgressBar, kRequired);
    v("levelProgressBarBackGround", levelProgressBarBackGround, kRequired);
    v("levelProgressBarImage", levelProgressBarImage, kRequired);
    v("botProgressBar", botProgressBar, kRequired);
    v("botProgressBarImage", botProgressBarImage, kRequired);
    v("dotsLevelProgress", dotsLevelProgress);
    v("completeDotColor", completeDotColor);
    v("currentDotColor", currentDotColor);
    v("finishMapFailLevelsColor", finishMapFailLevelsColor);

    v("pigsCount", pigsCount, kRequired);
    v("pigsCountText", pigsCountText, kRequired);
    v("levelNumberInsteadPigCount", levelNumberInsteadPigCount, kRequired);
    v("levelNumberInsteadPigCountText", levelNumberInsteadPigCountText, kRequired);
    v("mainPlayerIcon", mainPlayerIcon, kRequired);
    v("botIcon", botIcon, kRequired);
    v("mainPlayerPigsCount", mainPlayerPigsCount, kRequired);
    v("mainPlayerPigsCountText", mainPlayerPigsCountText, kRequired);
    v("botPigsCount", botPigsCount, kRequired);
    v("botPigsCountText", botPigsCountText, kRequired);

    v("pigWasStolenPlayerIcon", pigWasStolenPlayerIcon, kRequired);
    v("pigWasStolenBotIcon", pigWasStolenBotIcon, kRequired);
    v("pigWasStolenText", pigWasStolenText, kRequired);

    v("mainTutorial", mainTutorial, kRequired);
    v("mainTutorialAnimation", mainTutorialAnimation, kRequired);
    v("washAllPigsTip", washAllPigsTip, kRequired);
    v("washAllPigsTipAnimation", washAllPigsTipAnimation, kRequired);
    v("fillAllFarmTip", fillAllFarmTip, kRequired);
    v("fillAllFarmTipAnimation", fillAllFarmTipAnimation, kRequired);
    v("collectAllPigsTip", collectAllPigsTip, kRequired);
    v("collectAllPigsTipAnimation", collectAllPigsTipAnimation, kRequired);
    v("collectAllChickensTip", collectAllChickensTip, kRequired);
    v("collectAllChickensTipAnimation", collectAllChickensTipAnimation, kRequired);
    v("collectAllSheepsTip", collectAllSheepsTip, kRequired);
    v("collectAllSheepsTipAnimation", collectAllSheepsTipAnimation, kRequired);
    v("destroyAllfurnitureTip", destroyAllfurnitureTip, kRequired);
    v("destroyAllfurnitureTipAnimation", destroyAllfurnitureTipAnimation, kRequired);
    v("youHaveAnEnemyTip", youHaveAnEnemyTip, kRequired);
    v("youHaveAnEnemyTipAnimation", youHaveAnEnemyTipAnimation, kRequired);
    v("youCanStealPigsTip", youCanStealPigsTip, kRequired);
    v("tapToSkipTip", tapToSkipTip, kRequired);
    v("beAwareOfTheFarmerTip", beAwareOfTheFarmerTip);
    v("beAwareOfTheFarmerTipAnimation", beAwareOfTheFarmerTipAnimation);

    v("perfectTextObject", perfectTextObject, kRequired);
    v("perfectTextLabel", perfectTextLabel, kRequired);
    v("offscreenArrows", offscreenArrows);
    reflectShop(v);
    reflectFinish(v);
    reflectQuests(v);
  }

  static void methods(engine::MethodTable<UILogic>& m) {
    m("StartGameplayButton", &UILogic::StartGameplayButton);
    m("ShowStartGameplayTimer", &UILogic::ShowStartGameplayTimer);
    m("ActivateProgressBar", &UILogic::ActivateProgressBar);
    m("ChangeCollectedPigsCount", &UILogic::ChangeCollectedPigsCount);
    m("TurnOnMainTutorial", &UILogic::TurnOnMainTutorial);
    m("TurnOffMainTutorial", &UILogic::TurnOffMainTutorial);
    m("TurnOffWashAllPigsTip", &UILogic::TurnOffWashAllPigsTip);
    m("TurnOffFillAllFarmTip", &UILogic::TurnOffFillAllFarmTip);
    m("TurnOffCollectAllPigsTip", &UILogic::TurnOffCollectAllPigsTip);
    m("TurnOffCollectAllChickensTip", &UILogic::TurnOffCollectAllChickensTip);
    m("TurnOffCollectAllSheepsTip", &UILogic::TurnOffCollectAllSheepsTip);
    m("TurnOffDestroyAllFurnitureTip", &UILogic::TurnOffDestroyAllFurnitureTip);
    m("TurnOnYouHaveAnEnemiesTip", &UILogic::TurnOnYouHaveAnEnemiesTip);
    m("TurnOffYouHaveAnEnemiesTip", &UILogic::TurnOffYouHaveAnEnemiesTip);
    m("TurnOnYouCanStealPigsTip", &UILogic::TurnOnYouCanStealPigsTip);
    m("TurnOffYouCanStealPigsTip", &UILogic::TurnOffYouCanStealPigsTip);
    m("ShowWarningIconOnShopButton", &UILogic::ShowWarningIconOnShopButton);
    m("OpenShopButton", &UILogic::OpenShopButton);
    m("CloseShopButton", &UILogic::CloseShopButton);
    m("LoadShopElements", &UILogic::LoadShopElements);
    m("RewardedAdsIsReady", &UILogic::RewardedAdsIsReady);
    finishMethods(m);
    questMethods(m);
  }

  // Run time: smoothed progress kept by the level logic.
  float progressBarFillAmount = 0;
  float botProgressBarFillAmount = 0;
  // Not designer-set; nothing fills them while the Dots style has no behaviour.
  std::vector<Image> uiDotsImages;
  std::vector<Animation> uiDotsAnimations;
  // Steals since the notice appeared, per side, and its pending hide.
  int playerStoledPigs = 0;
  int botStoledPigs = 0;
  engine::RoutineHandle stoledInfoRoutine;
  // Which tips were hidden in this level (they stay hidden).
  bool mainTutorialWasHidden = false;
  bool washAllPigsTipWasHidden = false;
  bool fillAllFarmTipWasHidden = false;
  bool collectAllPigsTipWasHidden = false;
  bool collectAllChickensTipWasHidden = false;
  bool collectAllSheepsTipWasHidden = false;
  bool destroyAllfurnitureTipWasHidden = false;
  bool youHaveAnEnemyTipWasHidden = false;
  bool beAwareOfTheFarmerTipWasHidden = false;
  bool youCanStealPigsTipIsActive = false;
  // A skin unlocked at the finish, shown by the finish screen instead of a perfect text.
  bool newSkinUnlocked = false;
  int newSkinUnlockedIndex = 0;

  // Start screen
  void LaunchSceneUI();
  void StartGameplayButton();
  engine::Routine _TapToStartUI();
  void ShowStartGameplayTimer();

  // Level progress
  void ActivateProgressBar();
  void ProgressBarUI(float width);
  void BotProgressBarUI(float width);
  void CompleteNextLevelImage(bool winOrLose);

  // Pig counters and the stolen-pig notice
  void ChangeCollectedPigsCount();
  void PlayerHasStolenAPig(bool playerIsBot);
  engine::Routine _TurnOffStoledPigsInfo();

  // Tips
  void TurnOnMainTutorial();
  void TurnOffMainTutorial();
  void TurnOffWashAllPigsTip();
  void TurnOffFillAllFarmTip();
  void TurnOffCollectAllPigsTip();
  void TurnOffCollectAllChickensTip();
  void TurnOffCollectAllSheepsTip();
  void TurnOffDestroyAllFurnitureTip();
  void TurnOnYouHaveAnEnemiesTip();
  void TurnOffYouHaveAnEnemiesTip();
  void TurnOnYouCanStealPigsTip();
  void TurnOffYouCanStealPigsTip();

  void PerfectTextUI(bool newSkinUnlockedText, const std::string& skin_name, int index);

  // Skin shop (ui_logic_shop.cpp)
  void ShowWarningIconOnShopButton();
  void ApplySkinToPig(int itemNumber);
  void ShopItemButton(int itemNumber);
  void OpenShopButton();
  void CloseShopButton();
  void LoadShopElements();
  static int CalculateSkinCost(int index);
  // Lowest locked skin index, or -1 when every skin is unlocked.
  static int GetLockedSkinItem();
  // A rewarded video has loaded: the skin buttons of an open shop take presses again.
  void RewardedAdsIsReady();
  void OnReceivedRewardEvent();
  void OnRewardedHide();
  // Paints the skin pictures ("skins/00" ...) into the texture store once; the shop
  // and the finish screen's gift show them.
  static void PaintSkinIcons();
  // Starts painting those pictures on a worker (they take tens of milliseconds), so the
  // first level's set-up frame only stores them; PaintSkinIcons waits for the worker.
  static void PrepareSkinIcons();
  // Routes the ad manager's "rewarded video loaded" call to RewardedAdsIsReady.
  // Run time: the skin being bought or unlocked by video, and the swinging camera pivot.
  int skinIndexForOnReceivedRewarded = 0;
  engine::Tween shopCameraParenTween;
  bool shopButtonsBound = false;  // each skin button calls ShopItemButton with its index

  // Finish screen and rewards
  // Designer references: the backdrop, the titles, the coin count, the reward
  // offers, the gift window and the way out (ui_logic_finish.cpp).
  Object finishScreenBackground;
  Image finishScreenBackgroundImage;
  Object levelComplete;
  Text levelCompleteText;
  Object tryAgain, tapToContinue, reloadSceneButton;
  Object earnedCoins;
  Text earnedCoinsText;
  Object claimX3Button;
  engine::Handle<engine::UiButton> claimX3ButtonButton;
  Text claimX3ButtonText;
  Image claimX3ButtonAdsImage;
  Object noThanksButton;
  Text noThanksButtonText;
  Object giftWindow;
  Animation giftWindowAnimation;
  engine::Handle<engine::UiButton> openGiftButtonButton;
  Text openGiftButtonText;
  Image openGiftButtonAdsImage;
  Object giftBoxIcon;
  Object rewardedSkin;
  Image rewardedSkinIcon;
  Object rewardedCoinsGM;
  Text rewardedCoinsText;
  // The player's coins, shown over the finish screen and counting up with the coins won.
  Object finishCoinBalance;
  Text finishCoinBalanceText;
  // The ten-step map and the quest panels (ui_logic_finish_map.cpp, ui_logic_quests.cpp).
  Object finishMap;
  std::vector<Image> finishMapLevelsImages;
  std::vector<Animation> finishMapLevelsAnimations;
  engine::Color finishMapCompleteLevelsColor{1, 1, 1, 1};
  Object finishMapFarmIconLeft, finishMapFarmIconRight;
  Object newSkinUnlockedGM, questDescriptionFinish;
  Text questDescriptionTextFinish;
  Animation questDescriptionAnimationFinish;
  Object tapToRestart;

  template <class V>
  void reflectFinish(V& v) {
    using engine::kRequired;
    v("finishScreenBackground", finishScreenBackground, kRequired);
    v("finishScreenBackgroundImage", finishScreenBackgroundImage, kRequired);
    v("levelComplete", levelComplete, kRequired);
    v("levelCompleteText", levelCompleteText, kRequired);
    v("tryAgain", tryAgain, kRequired);
    v("tapToContinue", tapToContinue, kRequired);
    v("reloadSceneButton", reloadSceneButton, kRequired);
    v("earnedCoins", earnedCoins, kRequired);
    v("earnedCoinsText", earnedCoinsText, kRequired);
    v("claimX3Button", claimX3Button, kRequired);
    v("claimX3ButtonButton", claimX3ButtonButton, kRequired);
    v("claimX3ButtonText", claimX3ButtonText, kRequired);
    v("claimX3ButtonAdsImage", claimX3ButtonAdsImage, kRequired);
    v("noThanksButton", noThanksButton, kRequired);
    v("noThanksButtonText", noThanksButtonText, kRequired);
    v("giftWindow", giftWindow, kRequired);
    v("giftWindowAnimation", giftWindowAnimation, kRequired);
    v("openGiftButtonButton", openGiftButtonButton, kRequired);
    v("openGiftButtonText", openGiftButtonText, kRequired);
    v("openGiftButtonAdsImage", openGiftButtonAdsImage, kRequired);
    v("giftBoxIcon", giftBoxIcon, kRequired);
    v("rewardedSkin", rewardedSkin, kRequired);
    v("rewardedSkinIcon", rewardedSkinIcon, kRequired);
    v("rewardedCoinsGM", rewardedCoinsGM, kRequired);
    v("rewardedCoinsText", rewardedCoinsText, kRequired);
    v("finishCoinBalance", finishCoinBalance);
    v("finishCoinBalanceText", finishCoinBalanceText);
    v("finishMap", finishMap);
    v("finishMapLevelsImages", finishMapLevelsImages);
    v("finishMapLevelsAnimations", finishMapLevelsAnimations);
    v("finishMapCompleteLevelsColor", finishMapCompleteLevelsColor);
    v("finishMapFarmIconLeft", finishMapFarmIconLeft);
    v("finishMapFarmIconRight", finishMapFarmIconRight);
    v("newSkinUnlockedGM", newSkinUnlockedGM);
    v("questDescriptionFinish", questDescriptionFinish);
    v("questDescriptionTextFinish", questDescriptionTextFinish);
    v("questDescriptionAnimationFinish", questDescriptionAnimationFinish);
    v("tapToRestart", tapToRestart);
  }
  static void finishMethods(engine::MethodTable<UILogic>& m) {
    m("ClaimX3Button", &UILogic::ClaimX3Button);
    m("OpenGiftButton", &UILogic::OpenGiftButton);
    m("NoThanksButton", &UILogic::NoThanksButton);
    m("ReloadSceneButton", &UILogic::ReloadSceneButton);
    m("OpenRoomButton", &UILogic::OpenRoomButton);
  }

  // Run time, per level.
  int earnedMoney = 0;                          // coins credited for this level by the game manager (0 after a loss)
  bool loadRoomScene = false;                   // the room button asked for the meta scene
  bool levelWon = false;                        // the finish screen shows a won level
  engine::RoutineHandle interFatalFailRoutine;  // the way out's 10-s safety timer
  int finishMapLevelImageIndex = 0;             // the map position this finish screen shows
  // Made once and reused by the scene-change routine.
  decltype(engine::endOfFrame()) _waitForEndOfFrame = engine::endOfFrame();

  // Started by the game manager when a level ends.
  engine::Routine _FinishLevelUI(bool winOrLose, int _earnedMoney);
  engine::Routine _ShowStandardFinishScreen(bool winOrLose);
  void ChangeEarnedCoins(float value);
  void MakeClaimX3Button(bool interactable);
  void MakeOpenGiftButton(bool interactable);

  // The finish screen's controls and the room button.
  void ClaimX3Button();
  void OnReceivedClaimX3Event();
  void OnClaimX3Hide();
  void OpenGiftButton();
  void OnReceivedOpenGiftEvent();
  void OnOpenGiftHide();
  void NoThanksButton();
  void ReloadSceneButton();
  void OpenRoomButton();

  // The way out: the scene change through the transition.
  engine::Routine _InterFatalFailedToDisplay();
  void ActiveReloadSceneAnimation();
  engine::Routine LoadNextSceneRoutine();
  void LoadNextScene();
  // The build index the way out leads to: the meta scene after a bonus level or
  // from the room button, the farm map after every few won standard levels
  // (GameplaySettings::mapSceneEvery), else the gameplay scene.
  int NextSceneIndex() const;

 private:
  void showNoThanks();
  void showBalance(int coinsStillToCount);  // the player's coins less those the count has not reached
  engine::Tween backdropTween_, earnedCoinsTween_;
  engine::Tween claimDelay_, noThanksDelay_;
  bool sceneChangeStarted_ = false;

 public:
  // End of the finish screen block.

  // ---- Quests and the finish map ----
  // One description per quest, in PlayersSkins::QuestType order.
  std::vector<std::string> questDescriptions;
  // The start screen's quest panel, and the skin pictures of all three panels.
  Object questDescriptionLaunch;
  Text questDescriptionTextLaunch;
  Animation questDescriptionAnimationLaunch;
  Image questDescriptionIconLaunch, questDescriptionIcon, questDescriptionIconFinish;
  // The new-skin panel's picture; its controls call WearNewSkinButton and CloseNewSkinButton.
  Image newSkinUnlockedIcon;
  Animation newSkinUnlockedAnimation;
  // Map steps: the one to play next and those still ahead (done and failed are above).
  engine::Color finishMapCurrentLevelColor{1, 0.71f, 0.15f, 1};
  engine::Color finishMapAheadLevelsColor{1, 1, 1, 0.6f};

  template <class V>
  void reflectQuests(V& v) {
    v("questDescriptions", questDescriptions);
    v("questDescriptionLaunch", questDescriptionLaunch);
    v("questDescriptionTextLaunch", questDescriptionTextLaunch);
    v("questDescriptionAnimationLaunch", questDescriptionAnimationLaunch);
    v("questDescriptionIconLaunch", questDescriptionIconLaunch);
    v("questDescriptionIcon", questDescriptionIcon);
    v("questDescriptionIconFinish", questDescriptionIconFinish);
    v("newSkinUnlockedIcon", newSkinUnlockedIcon);
    v("newSkinUnlockedAnimation", newSkinUnlockedAnimation);
    v("finishMapCurrentLevelColor", finishMapCurrentLevelColor);
    v("finishMapAheadLevelsColor", finishMapAheadLevelsColor);
  }
  static void questMethods(engine::MethodTable<UILogic>& m) {
    m("WearNewSkinButton", &UILogic::WearNewSkinButton);
    m("CloseNewSkinButton", &UILogic::CloseNewSkinButton);
  }

  // Shows the quest of the lowest locked skin on a panel, or hides the panel when
  // every skin is unlocked.
  void ShowQuestPanel(const Object& panel, const Text& text, const Image& icon, const Animation& animation);
  // The finish screen's map, quest panel and new-skin panel, started with the finish sequence.
  engine::Routine _ShowQuestsOnFinish(bool winOrLose);
  // Colours the ten steps for the map position, animates the step just won and swaps
  // the farm icons after the tenth step.
  engine::Routine _ShowFinishMap(bool winOrLose);
  void ShowNewSkinUnlocked();
  void WearNewSkinButton();
  void CloseNewSkinButton();

 private:
  void setFarmIcons(bool replaced, bool animate);
  void showShopQuest();
  engine::Tween finishMapStepTween_;
  std::vector<std::string> farmIconSprites_;  // the designer's left and right pictures

 public:
  int launchSceneUICalls = 0;

 private:
  void showTip(const Object& tip, const Animation& anim);
  void showOffscreenArrows(bool on);
  void hideTip(bool& wasHidden, const Animation& anim);
  void countFollowedTip(const Object& tip, bool wasHidden, SkinQuests::Tip which);
  engine::Tween nextLevelImageTween_;
};

constexpr auto enumNames(UILogic::UIProgressType) {
  return std::array{std::pair{"Bar", UILogic::UIProgressType::Bar}, std::pair{"Dots", UILogic::UIProgressType::Dots}};
}

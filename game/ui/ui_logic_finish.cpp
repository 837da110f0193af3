// The finish screen of UILogic: the result, the coin count-up, the tripled coins
// and the gift for a rewarded video, the interstitial on the way out, and the
// scene change through the transition. The room button of the start screen
// takes the same way out to the meta scene, without an interstitial.
#include <string>

#include "engine/anim/clip_player.h"
#include "engine/core/ease.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_tweens.h"
#include "game/ads/analytics_manager.h"
#include "game/flow/audio_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/scenes_transition.h"
#include "game/flow/vornel_extensions.h"
#include "game/level/main_player_settings.h"
#include "game/ui/ui_logic.h"
#include "game/ui/ui_logic_helpers.h"

using LevelType = GameplayManager::LevelType;
using Vornel::Extensions::SetAlpha;

using uilogic::play;
using uilogic::saves;
using uilogic::setActive;
using uilogic::setText;

namespace {

// Build indices of the scenes the way out leads to.
constexpr int kGameplayScene = 1;
constexpr int kMetaScene = 2;
constexpr int kFarmMapScene = 3;

// Timeline of the finish screen, seconds.
constexpr float kBackdropDelay = 0.5f;
constexpr float kBackdropFade = 0.3f;
constexpr float kTitleWait = 0.75f;
constexpr float kCountDelay = 0.4f;
constexpr float kCountDuration = 1.0f;
constexpr float kClaimOfferDelay = 0.7f;  // real time
constexpr float kNoThanksDelay = 3.7f;    // real time
constexpr float kGiftNoThanksDelay = 3.0f;
constexpr float kInterSafety = 10.0f;
constexpr float kDimmedAlpha = 0.5f;

template <class E>
void setAlpha(const engine::Handle<E>& e, float a) {
  if (e) SetAlpha(*e, a);
}

bool rewardedIsReady() {
  auto* ads = AnalyticsManager::Instance.get();
  return ads && ads->RewardedIsReady();
}

// "+N" and a tail; built in steps (g++ 12 warns falsely about "+" + to_string(...)).
std::string plusLabel(int coins, const char* tail) {
  std::string label = "+";
  label += std::to_string(coins);
  label += tail;
  return label;
}

std::string coinsLabel(int coins) { return plusLabel(coins, " <sprite=1>"); }

}  // namespace

// ---- The finish sequence ----

engine::Routine UILogic::_FinishLevelUI(bool winOrLose, int _earnedMoney) {
  earnedMoney = _earnedMoney;
  levelWon = winOrLose;
  showOffscreenArrows(false);
  startRoutine(_ShowQuestsOnFinish(winOrLose));
  co_await engine::waitSeconds(kBackdropDelay);

  play(levelProgressAnimation, uiHide);
  if (engine::UiImage* backdrop = finishScreenBackgroundImage.get()) {
    const float alpha = backdrop->color.a;
    SetAlpha(*backdrop, 0);
    backdropTween_.kill();
    backdropTween_ = engine::tween::alpha(*backdrop, alpha, kBackdropFade);
  }
  setActive(finishScreenBackground, true);
  setActive(finishCoinBalance, true);
  showBalance(earnedMoney);
  co_await engine::waitSeconds(kBackdropFade);

  if (GameplayManager::currentLevelType == LevelType::Standard) {
    startRoutine(_ShowStandardFinishScreen(winOrLose));
    co_return;
  }
  // After a bonus level the gift comes first; the result does not matter here.
  setActive(giftWindow, true);
  MakeOpenGiftButton(rewardedIsReady());
  engine::Handle<UILogic> self(this);
  noThanksDelay_.kill();
  noThanksDelay_ = engine::Tweens::delayedCall(
                       kGiftNoThanksDelay,
                       [self] {
                         if (self) self->showNoThanks();
                       },
                       this)
                       .realTime();
}

engine::Routine UILogic::_ShowStandardFinishScreen(bool winOrLose) {
  if (winOrLose) {
    const bool standard = GameplayManager::currentLevelType == LevelType::Standard;
    const int done = saves() ? saves()->levelsComplete : 0;
    setText(levelCompleteText, standard ? "Level " + std::to_string(done) + " Completed!" : "Bonus Level Completed!");
    setActive(levelComplete, true);
  } else {
    setActive(tryAgain, true);
  }
  co_await engine::waitSeconds(kTitleWait);
  co_await engine::waitSeconds(kTitleWait);

  if (!winOrLose) {
    setActive(tapToContinue, true);
    setActive(reloadSceneButton, true);
    co_return;
  }
  setActive(earnedCoins, true);
  setText(earnedCoinsText, coinsLabel(0));
  engine::Handle<UILogic> self(this);
  earnedCoinsTween_.kill();
  earnedCoinsTween_ = engine::Tweens::fromTo(this, 0.f, static_cast<float>(earnedMoney), kCountDuration,
                                             [self](float v) {
                                               if (self) self->ChangeEarnedCoins(v);
                                             })
                          .delay(kCountDelay)
                          .onComplete([] { Sounds::Play("coinBurst"); })
                          .ease(engine::Ease::InCubic);
  claimDelay_.kill();
  claimDelay_ = engine::Tweens::delayedCall(
                    kClaimOfferDelay,
                    [self] {
                      if (!self) return;
                      setActive(self->claimX3Button, true);
                      self->MakeClaimX3Button(rewardedIsReady());
                    },
                    this)
                    .realTime();
  noThanksDelay_.kill();
  noThanksDelay_ = engine::Tweens::delayedCall(
                       kNoThanksDelay,
                       [self] {
                         if (self) self->showNoThanks();
                       },
                       this)
                       .realTime();
}

void UILogic::ChangeEarnedCoins(float value) {
  const int counted = engine::math::roundToInt(value);
  setText(earnedCoinsText, coinsLabel(counted));
  showBalance(earnedMoney - counted);
  Sounds::Play("coinTick");
}

// The level's coins were credited before the finish screen: the balance shown
// leaves out those the count has still to reach, so it rises with the count.
void UILogic::showBalance(int coinsStillToCount) {
  const int coins = saves() ? saves()->coins : 0;
  setText(finishCoinBalanceText, std::to_string(engine::math::addSaturated(coins, -coinsStillToCount)) + " <sprite=1>");
}

void UILogic::showNoThanks() {
  setText(noThanksButtonText, "No thanks");
  setActive(noThanksButton, true);
}

// A reward button takes presses only while a video was ready when it was offered;
// otherwise its label and video icon are dimmed.
void UILogic::MakeClaimX3Button(bool interactable) {
  if (claimX3ButtonButton) claimX3ButtonButton->interactable = interactable;
  setAlpha(claimX3ButtonText, interactable ? 1.f : kDimmedAlpha);
  setAlpha(claimX3ButtonAdsImage, interactable ? 1.f : kDimmedAlpha);
}

void UILogic::MakeOpenGiftButton(bool interactable) {
  if (openGiftButtonButton) openGiftButtonButton->interactable = interactable;
  setAlpha(openGiftButtonText, interactable ? 1.f : kDimmedAlpha);
  setAlpha(openGiftButtonAdsImage, interactable ? 1.f : kDimmedAlpha);
}

// ---- Claim x3 ----

void UILogic::ClaimX3Button() {
  MakeClaimX3Button(false);
  engine::Handle<UILogic> self(this);
  auto* ads = AnalyticsManager::Instance.get();
  if (!ads) {  // no ad manager: as when no video is available
    OnClaimX3Hide();
    return;
  }
  ads->ShowRewardedAndInvokeCallbacks(
      "claim_x3",
      [self] {
        if (self) self->OnReceivedClaimX3Event();
      },
      [self] {
        if (self) self->OnClaimX3Hide();
      });
}

// The level's own coins were credited already: two more shares make three.
void UILogic::OnReceivedClaimX3Event() {
  if (auto* s = saves()) s->coins = engine::math::addSaturated(s->coins, 2 * earnedMoney);
  GameplayManager::SavePlayer();
  earnedCoinsTween_.kill();  // a count still running must not write over the tripled sum
  setText(earnedCoinsText, coinsLabel(3 * earnedMoney));
  showBalance(0);
  Sounds::Play("coinBurst");
}

void UILogic::OnClaimX3Hide() { setText(noThanksButtonText, "Continue"); }

// ---- Gift after a bonus level ----

void UILogic::OpenGiftButton() {
  MakeOpenGiftButton(false);
  engine::Handle<UILogic> self(this);
  auto* ads = AnalyticsManager::Instance.get();
  if (!ads) {
    OnOpenGiftHide();
    return;
  }
  ads->ShowRewardedAndInvokeCallbacks(
      "open_gift",
      [self] {
        if (self) self->OnReceivedOpenGiftEvent();
      },
      [self] {
        if (self) self->OnOpenGiftHide();
      });
}

// A locked skin with a 40 % chance, else three times the level's coins.
void UILogic::OnReceivedOpenGiftEvent() {
  setActive(giftBoxIcon, false);
  const float r = engine::Random::value();
  const int skin = GetLockedSkinItem();
  PlayerSavesData* s = saves();
  if (r < 0.4f && skin >= 0 && s && s->shopUnlockSaves && skin < static_cast<int>(s->shopUnlockSaves->size())) {
    setActive(rewardedSkin, true);
    const MainPlayerSettings* table = GameplayManager::questsSettings;
    if (engine::UiImage* icon = rewardedSkinIcon.get();
        icon && table && skin < static_cast<int>(table->playersSkins.size())) {
      PaintSkinIcons();
      icon->sprite = table->playersSkins[static_cast<size_t>(skin)].shopIcon.name;
    }
    // Not worn yet, so the shop button shows its badge later.
    (*s->shopUnlockSaves)[static_cast<size_t>(skin)].unlocked = true;
  } else {
    setActive(rewardedCoinsGM, true);
    setText(rewardedCoinsText, plusLabel(3 * earnedMoney, " <size=100><sprite=1>"));
    if (s) s->coins = engine::math::addSaturated(s->coins, 3 * earnedMoney);
    showBalance(earnedMoney);  // the gift's coins at once; the level's own are counted next
    Sounds::Play("coinBurst");
  }
  GameplayManager::SavePlayer();
}

void UILogic::OnOpenGiftHide() { setText(noThanksButtonText, "Continue"); }

// ---- No thanks / Continue ----

// In the gift window it leads on to the standard screen of a won level; there it
// starts the way out.
void UILogic::NoThanksButton() {
  if (giftWindow && giftWindow->activeInHierarchy()) {
    if (giftWindowAnimation && uiHide)
      play(giftWindowAnimation, uiHide);  // the hide clip leaves the window off
    else
      setActive(giftWindow, false);
    setActive(noThanksButton, false);
    startRoutine(_ShowStandardFinishScreen(true));
    return;
  }
  setActive(noThanksButton, false);
  ReloadSceneButton();
}

// ---- The way out ----

void UILogic::ReloadSceneButton() {
  setActive(reloadSceneButton, false);
  stopRoutine(interFatalFailRoutine);
  interFatalFailRoutine = startRoutine(_InterFatalFailedToDisplay());
  engine::Handle<UILogic> self(this);
  auto* ads = AnalyticsManager::Instance.get();
  if (!ads) {
    ActiveReloadSceneAnimation();
    return;
  }
  // Whether an interstitial really shows is the ad manager's decision; the
  // callback comes exactly once.
  ads->ShowInterAndInvokeCallback("ad_on_level_complete", [self] {
    if (self) self->ActiveReloadSceneAnimation();
  });
}

// The interstitial never reported back: leave anyway.
engine::Routine UILogic::_InterFatalFailedToDisplay() {
  co_await engine::waitSeconds(kInterSafety);
  ActiveReloadSceneAnimation();
}

void UILogic::OpenRoomButton() {
  loadRoomScene = true;
  ActiveReloadSceneAnimation();
}

void UILogic::ActiveReloadSceneAnimation() {
  stopRoutine(interFatalFailRoutine);
  if (sceneChangeStarted_) return;  // the safety timer and a late callback may both arrive
  sceneChangeStarted_ = true;
  ScenesTransition* transition = ScenesTransition::_instance.get();
  if (transition && transition->animationType == ScenesTransition::AnimationType::FadeInOut) {
    engine::Handle<UILogic> self(this);
    transition->ActivateFadeInAnimation([self] {
      if (self) self->LoadNextScene();
    });
    return;
  }
  // The strips are cut from this frame once it is drawn, before the scene goes.
  if (transition) startRoutine(ScenesTransition::CaptureScreen());
  startRoutine(LoadNextSceneRoutine());
}

engine::Routine UILogic::LoadNextSceneRoutine() {
  co_await _waitForEndOfFrame;
  LoadNextScene();
}

void UILogic::LoadNextScene() {
  if (auto* gm = GameplayManager::Instance.get()) gm->ExitFromPlayMode();
  engine::World::current().loadScene(NextSceneIndex());
}

int UILogic::NextSceneIndex() const {
  const PlayerSavesData* s = saves();
  if (loadRoomScene || (s && s->previousWasBonus)) return kMetaScene;
  const GameplayManager* gm = GameplayManager::Instance.get();
  const int every = gm && gm->gameplaySettings ? gm->gameplaySettings->mapSceneEvery : 0;
  const bool mapTurn = levelWon && GameplayManager::currentLevelType == LevelType::Standard && s && every > 0 &&
                       s->levelsComplete > 0 && s->levelsComplete % every == 0;
  // A build without the map scene plays on.
  return mapTurn && engine::World::current().sceneCount() > kFarmMapScene ? kFarmMapScene : kGameplayScene;
}

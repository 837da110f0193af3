/*
 * Drives the level's interface from the start screen until the result is known. LaunchSceneUI
 * chooses by level type: a standard level shows its start screen and waits for a tap, while the
 * other types go straight into _TapToStartUI. That routine starts play, hides the start screen
 * and, a second later, brings up the tips and counters that suit the level. During play, other
 * code reports progress, pig counts and thefts through the methods here. Each tip that hideTip
 * handles has a flag that stays set once it is turned off, and the routine checks these flags so
 * that a tip dismissed early does not appear late.
 */
#include "game/ui/ui_logic.h"

#include <string>

#include "engine/anim/clip_player.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/ui/offscreen_arrows.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/audio_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/skin_quests.h"
#include "game/level/main_player_settings.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"
#include "game/ui/ui_logic_helpers.h"

HW_COMPONENT(UILogic);

using LevelType = GameplayManager::LevelType;

using uilogic::play;
using uilogic::saves;
using uilogic::setActive;
using uilogic::setText;

namespace {

// Empty handles are skipped here and in setFill, so callers need no test for a widget that is not
// set.
void setObjectActive(const UILogic::Text& t, bool on) {
  if (t) t->gameObject().setActive(on);
}
void setFill(const UILogic::Image& i, float f) {
  if (i) i->setFillAmount(f);
}

// Without a save record the counts fall back to 0: the start screen shows level 1, and skin 0 is
// used.
int levelsComplete() { return saves() ? saves()->levelsComplete : 0; }
int currentSkin() { return saves() ? saves()->currentSkinIndex : 0; }

int crowdSize(const engine::Handle<PlayerBehaviour>& leader) {
  return leader ? static_cast<int>(leader->collectedPigs.size()) : 0;
}

}  // namespace

// ---- Start screen ----

void UILogic::LaunchSceneUI() {
  ++launchSceneUICalls;
  const int done = levelsComplete();
  // The player is on the level after the last completed one: 4 completed gives 5 here and 6 for
  // the next. The saturated addition keeps a huge count from overflowing.
  setText(currentLevelNumber, std::to_string(engine::math::addSaturated(done, 1)));
  setText(nextLevelNumber, std::to_string(engine::math::addSaturated(done, 2)));

  switch (GameplayManager::currentLevelType) {
    case LevelType::Standard:
      setActive(launchScreen, true);
      play(launchScreenAnimation, uiShow);
      setActive(openShopButton, true);
      play(openShopButtonAnimation, showShopButton);
      setActive(openRoomButton, true);
      play(openRoomButtonAnimation, showRoomButton);
      setActive(startGameplayButton, true);
      ShowWarningIconOnShopButton();
      ApplySkinToPig(currentSkin());
      ShowQuestPanel(questDescriptionLaunch, questDescriptionTextLaunch, questDescriptionIconLaunch,
                     questDescriptionAnimationLaunch);
      break;
    case LevelType::BonusWashPigs:
      // There is no start screen to tap in this type, so play begins at once.
      startRoutine(_TapToStartUI());
      break;
    case LevelType::BonusCollectSheeps:
    case LevelType::BonusCollectChickens:
    case LevelType::Room:
      ShopItemButton(currentSkin());
      startRoutine(_TapToStartUI());
      break;
  }
}

void UILogic::StartGameplayButton() { startRoutine(_TapToStartUI()); }

engine::Routine UILogic::_TapToStartUI() {
  if (auto* gm = GameplayManager::Instance.get()) gm->StartGameplayButtonPressed();
  // The button is still on screen while its hiding clip plays, so it is disabled to stop a late
  // press.
  if (openShopButtonButton) openShopButtonButton->setEnabled(false);
  setActive(startGameplayButton, false);
  play(launchScreenAnimation, uiHide);
  play(openShopButtonAnimation, hideShopButton);
  play(openRoomButtonAnimation, hideRoomButton);
  if (uiProgressType == UIProgressType::Bar) ActivateProgressBar();
  showOffscreenArrows(true);

  // Play is already running during this second, so the player may act before the tips below are
  // shown. That is why their hidden flags are checked after the wait.
  co_await engine::waitSeconds(1.0f);

  const LevelType type = GameplayManager::currentLevelType;
  if (type != LevelType::Standard) TurnOnMainTutorial();

  if (levelsComplete() > 1 || type != LevelType::Standard) {
    switch (type) {
      case LevelType::BonusWashPigs:
        if (!washAllPigsTipWasHidden) showTip(washAllPigsTip, washAllPigsTipAnimation);
        break;
      case LevelType::BonusCollectSheeps:
        if (!collectAllSheepsTipWasHidden) showTip(collectAllSheepsTip, collectAllSheepsTipAnimation);
        break;
      case LevelType::BonusCollectChickens:
        if (!collectAllChickensTipWasHidden) showTip(collectAllChickensTip, collectAllChickensTipAnimation);
        break;
      case LevelType::Room:
        if (!destroyAllfurnitureTipWasHidden) showTip(destroyAllfurnitureTip, destroyAllfurnitureTipAnimation);
        break;
      case LevelType::Standard:
        break;
    }
  }

  switch (type) {
    case LevelType::Room:
      showTip(levelProgress, levelProgressAnimation);
      // A room level counts no pigs and shows its progress without level numbers.
      setActive(pigsCount, false);
      setObjectActive(currentLevelNumber, false);
      setObjectActive(nextLevelNumber, false);
      break;
    case LevelType::Standard:
      showTip(levelProgress, levelProgressAnimation);
      if (!StandardLevelLogic::levelHasBots) {
        ChangeCollectedPigsCount();  // a pig may have joined since the tap
        break;
      }
      // Against a bot the single pig counter gives way to one counter for each side. The two level
      // numbers are replaced by one label, for example "Level 5" after 4 completed levels.
      setActive(pigsCount, false);
      setActive(levelNumberInsteadPigCount, true);
      setText(levelNumberInsteadPigCountText,
              "Level " + std::to_string(engine::math::addSaturated(levelsComplete(), 1)));
      setActive(mainPlayerIcon, true);
      setActive(botIcon, true);
      setActive(mainPlayerPigsCount, true);
      setActive(botPigsCount, true);
      setObjectActive(currentLevelNumber, false);
      setObjectActive(nextLevelNumber, false);
      break;
    default:
      break;
  }
}

void UILogic::ShowStartGameplayTimer() {
  setActive(startGameplayTimer, true);
  Sounds::Countdown(*this);
}

// ---- Level progress ----

void UILogic::ActivateProgressBar() {
  // Emptied before the bar is switched on, so a fill left from earlier is not seen.
  setFill(levelProgressBarImage, 0);
  setActive(levelProgressBarBackGround, true);
  setActive(levelProgressBar, true);
  // Only a standard level with bots has a rival to measure, so only there does the second bar
  // appear.
  if (GameplayManager::currentLevelType == LevelType::Standard && StandardLevelLogic::levelHasBots) {
    setActive(botProgressBar, true);
    setFill(botProgressBarImage, 0);
  }
}

void UILogic::ProgressBarUI(float width) {
  setFill(levelProgressBarImage, width);
  // A full bar, a width of 1 or more, counts as a win and closes the display through
  // CompleteNextLevelImage.
  if (width >= 1) CompleteNextLevelImage(true);
}

// Unlike the player's bar, a full bot bar does not settle the result here; a loss has to be
// reported by calling CompleteNextLevelImage with false.
void UILogic::BotProgressBarUI(float width) { setFill(botProgressBarImage, width); }

void UILogic::CompleteNextLevelImage(bool winOrLose) {
  showOffscreenArrows(false);  // the result is known: play is over
  // The bar is filled after a loss as well; the badge colour is what tells the two results apart.
  if (levelProgressBarImage && levelProgressBarImage->fillAmount < 1) levelProgressBarImage->setFillAmount(1);
  if (engine::UiImage* badge = nextLevelImage.get()) {
    // A win gives the badge the colour of the current level's image, or leaves its own if that
    // image is not set. A loss uses the fail colour.
    const engine::Color to =
        winOrLose ? (currentLevelImage ? currentLevelImage->color : badge->color) : finishMapFailLevelsColor;
    // Two tweens on one badge would fight over its colour, so the earlier one ends first.
    nextLevelImageTween_.kill();
    nextLevelImageTween_ = engine::tween::color(*badge, to, 0.4f);
  }
  if (nextLevelImageAnimation) nextLevelImageAnimation->play();
}

// ---- Pig counters and the stolen-pig notice ----

void UILogic::ChangeCollectedPigsCount() {
  // With no level running the handle stays empty, and crowdSize then gives 0.
  engine::Handle<PlayerBehaviour> leader;
  if (auto* level = StandardLevelLogic::_instance.get()) leader = level->mainPlayerBehaviour;
  const int mine = crowdSize(leader);
  if (StandardLevelLogic::levelHasBots) {
    setText(mainPlayerPigsCountText, std::to_string(mine));
    // There is one bot counter, so only the first bot's crowd is shown, or 0 when there are no
    // bots.
    const auto& bots = StandardLevelLogic::bots;
    setText(botPigsCountText, std::to_string(bots.empty() ? 0 : crowdSize(bots.front())));
  } else {
    // Shown as collected out of the level's total, for example "3/10".
    setText(pigsCountText, std::to_string(mine) + "/" + std::to_string(StandardLevelLogic::pigsCountOnLevel));
  }
}

void UILogic::PlayerHasStolenAPig(bool playerIsBot) {
  // Both icons go off first, because the notice may still be up from a theft by the other side.
  setActive(pigWasStolenPlayerIcon, false);
  setActive(pigWasStolenBotIcon, false);
  setObjectActive(pigWasStolenText, true);
  int count;
  if (playerIsBot) {
    setActive(pigWasStolenBotIcon, true);
    // Each side keeps its own running count. Two thefts by the player and then one by the bot,
    // each within 1.5 seconds of the last, show "+1", "+2" and then "+1" with the bot's icon.
    count = ++botStoledPigs;
  } else {
    setActive(pigWasStolenPlayerIcon, true);
    count = ++playerStoledPigs;
  }
  setText(pigWasStolenText, "+" + std::to_string(count));
  // Steals close together add up and keep the notice up.
  stopRoutine(stoledInfoRoutine);
  stoledInfoRoutine = startRoutine(_TurnOffStoledPigsInfo());
}

engine::Routine UILogic::_TurnOffStoledPigsInfo() {
  co_await engine::waitSeconds(1.5f);
  setActive(pigWasStolenPlayerIcon, false);
  setActive(pigWasStolenBotIcon, false);
  setObjectActive(pigWasStolenText, false);
  // Both counts start over only after 1.5 seconds without a theft, since each new one restarts
  // this routine. The next notice then begins at "+1" again.
  playerStoledPigs = 0;
  botStoledPigs = 0;
}

// ---- Off-screen arrows ----

void UILogic::showOffscreenArrows(bool on) {
  engine::UiOffscreenArrows* arrows = offscreenArrows.get();
  if (!arrows) return;
  // Set on each call, so the arrows use the level's main player of that moment.
  arrows->nearTo = StandardLevelLogic::mainPlayer;
  arrows->gameObject().setActive(on);
}

// ---- Tips ----

void UILogic::showTip(const Object& tip, const Animation& anim) {
  setActive(tip, true);
  play(anim, uiShow);
}

// A tip still showing when the player's play hides it counts for the tips quest.
void UILogic::countFollowedTip(const Object& tip, bool wasHidden, SkinQuests::Tip which) {
  // The tip must really be on screen, so one turned off before it appeared does not count. The
  // flag keeps repeated calls from counting the same tip twice.
  if (!wasHidden && tip && tip->activeInHierarchy()) SkinQuests::CountTip(which);
}

// Hiding a tip marks it hidden for the rest of the level, shown or not.
void UILogic::hideTip(bool& wasHidden, const Animation& anim) {
  // The hiding clip plays once. The object itself is not switched off here, so the flag, not the
  // active state, tells that a tip is done.
  if (wasHidden) return;
  wasHidden = true;
  play(anim, uiHide);
}

void UILogic::TurnOnMainTutorial() {
  // The flag is checked because the player may have finished with the tutorial before it was due
  // to appear.
  if (!mainTutorialWasHidden) showTip(mainTutorial, mainTutorialAnimation);
}
void UILogic::TurnOffMainTutorial() {
  // Counting comes before hiding: hideTip sets the flag that countFollowedTip tests, so in the
  // other order nothing would be counted.
  countFollowedTip(mainTutorial, mainTutorialWasHidden, SkinQuests::Tip::Main);
  hideTip(mainTutorialWasHidden, mainTutorialAnimation);
}
void UILogic::TurnOffWashAllPigsTip() {
  countFollowedTip(washAllPigsTip, washAllPigsTipWasHidden, SkinQuests::Tip::WashPigs);
  hideTip(washAllPigsTipWasHidden, washAllPigsTipAnimation);
}
// This tip and the next one are hidden without being counted for the quest.
void UILogic::TurnOffFillAllFarmTip() { hideTip(fillAllFarmTipWasHidden, fillAllFarmTipAnimation); }
void UILogic::TurnOffCollectAllPigsTip() { hideTip(collectAllPigsTipWasHidden, collectAllPigsTipAnimation); }
void UILogic::TurnOffCollectAllChickensTip() {
  countFollowedTip(collectAllChickensTip, collectAllChickensTipWasHidden, SkinQuests::Tip::CollectChickens);
  hideTip(collectAllChickensTipWasHidden, collectAllChickensTipAnimation);
}
void UILogic::TurnOffCollectAllSheepsTip() {
  countFollowedTip(collectAllSheepsTip, collectAllSheepsTipWasHidden, SkinQuests::Tip::CollectSheep);
  hideTip(collectAllSheepsTipWasHidden, collectAllSheepsTipAnimation);
}
void UILogic::TurnOffDestroyAllFurnitureTip() {
  countFollowedTip(destroyAllfurnitureTip, destroyAllfurnitureTipWasHidden, SkinQuests::Tip::DestroyFurniture);
  hideTip(destroyAllfurnitureTipWasHidden, destroyAllfurnitureTipAnimation);
}
void UILogic::TurnOnYouHaveAnEnemiesTip() { showTip(youHaveAnEnemyTip, youHaveAnEnemyTipAnimation); }
void UILogic::TurnOffYouHaveAnEnemiesTip() { hideTip(youHaveAnEnemyTipWasHidden, youHaveAnEnemyTipAnimation); }

void UILogic::TurnOnYouCanStealPigsTip() {
  // This tip is switched on and off directly, without clips. Its flag tells whether it is up now,
  // not whether it was ever hidden, so it can be shown again.
  setActive(youCanStealPigsTip, true);
  setActive(tapToSkipTip, true);
  youCanStealPigsTipIsActive = true;
  // Written with the save record's next save.
  if (auto* s = saves()) s->youCanStealPigsTipWasShown = true;
}

void UILogic::TurnOffYouCanStealPigsTip() {
  // Safe to call at every tap: with the tip not up, nothing changes.
  if (!youCanStealPigsTipIsActive) return;
  youCanStealPigsTipIsActive = false;
  setActive(youCanStealPigsTip, false);
  setActive(tapToSkipTip, false);
}

// ---- Perfect text ----

void UILogic::PerfectTextUI(bool newSkinUnlockedText, const std::string& /*skin_name*/, int index) {
  // A new skin shows no text here. Its index is only kept, with the flag, for later use.
  if (newSkinUnlockedText) {
    newSkinUnlocked = true;
    newSkinUnlockedIndex = index;
    return;
  }
  // A text already on screen is left to finish, so its words do not change halfway.
  if (!perfectTextObject || perfectTextObject->activeInHierarchy()) return;
  auto* gm = GameplayManager::Instance.get();
  // Without settings, or with an empty list, there is nothing to draw from and the label keeps its
  // present words.
  if (gm && gm->gameplaySettings && !gm->gameplaySettings->perfectText.empty()) {
    const auto& texts = gm->gameplaySettings->perfectText;
    setText(perfectTextLabel, texts[engine::Random::range(0, static_cast<int>(texts.size()))]);
  }
  perfectTextObject->setActive(true);
}

// ---- Skin shop ----
// ShowWarningIconOnShopButton, ApplySkinToPig, ShopItemButton and the rest of the
// shop live in ui_logic_shop.cpp.

// ---- Finish screen ----
// The finish sequence, the rewards and the way out live in ui_logic_finish.cpp.

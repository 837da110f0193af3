#include "game/ui/ui_logic.h"

#include "engine/core/registry.h"

HW_COMPONENT(UILogic);

void UILogic::LaunchSceneUI() { ++launchSceneUICalls; }
void UILogic::ShowStartGameplayTimer() {}
void UILogic::TurnOnMainTutorial() {}
void UILogic::TurnOffMainTutorial() {}
void UILogic::ProgressBarUI(float) {}
void UILogic::CompleteNextLevelImage(bool) {}
void UILogic::ChangeCollectedPigsCount() {}
void UILogic::PlayerHasStolenAPig(bool) {}

engine::Routine UILogic::_FinishLevelUI(bool winOrLose, int coins) {
  lastFinishWon = winOrLose;
  lastFinishCoins = coins;
  co_return;
}

#include "game/ui/ui_logic.h"

#include "engine/core/registry.h"

HW_COMPONENT(UILogic);

void UILogic::LaunchSceneUI() { ++launchSceneUICalls; }

engine::Routine UILogic::_FinishLevelUI(bool winOrLose, int coins) {
  lastFinishWon = winOrLose;
  lastFinishCoins = coins;
  co_return;
}

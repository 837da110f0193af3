#include "game/level/standard_level_logic.h"

#include "engine/core/registry.h"
#include "game/flow/gameplay_manager.h"

HW_COMPONENT(StandardLevelLogic);

void StandardLevelLogic::Awake() { _instance = this; }

void StandardLevelLogic::StartGameplayButtonPressed() {
  gameplayStarted = true;
  GameplayManager::currentControlState = GameplayManager::ControlState::TapOn;
}

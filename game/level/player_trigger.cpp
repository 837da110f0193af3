#include "game/level/player_trigger.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/zabor_behaviour.h"

HW_COMPONENT(PlayerTrigger);

void PlayerTrigger::Awake() { _playerBehaviour = gameObject().getComponent<PlayerBehaviour>(); }

void PlayerTrigger::OnTriggerEnter(engine::Collider& other) {
  auto* leader = _playerBehaviour.get();
  if (!leader) return;
  // The room level's furniture reacts through its own component, which comes with that level.
  if (GameplayManager::currentLevelType == GameplayManager::LevelType::Room) return;
  auto& go = other.gameObject();
  if (auto* pig = go.getComponent<PigBehaviour>()) {
    leader->MainPlayerCollectPig(pig);
  } else if (auto* fence = go.getComponent<ZaborBehaviour>(); fence && other.isTrigger) {
    leader->PlayerTriggeredZabor(fence, &other);
  }
}

/*
 * Passes each touch of the mud to whoever handles it, chosen by the layer of the object that came
 * in. A pig on layer 11 deals with it itself, in any kind of level. For a leader on layer 10 the
 * current level type decides between the leader and the bonus level's logic, and other level types
 * ignore it.
 */
#include "game/level/mud_settings.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "game/bonus/collect_chickens_level_logic.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"

HW_COMPONENT(MudSettings);

void MudSettings::Awake() { mudCollider = gameObject().getComponent<engine::Collider>(); }

void MudSettings::OnTriggerEnter(engine::Collider& other) {
  auto& go = other.gameObject();
  if (go.layer == 11) {
    if (auto* pig = go.getComponent<PigBehaviour>()) pig->GetInMud(this);
  } else if (go.layer == 10) {
    switch (GameplayManager::currentLevelType) {
      case GameplayManager::LevelType::Standard:
        if (auto* leader = go.getComponent<PlayerBehaviour>()) leader->PlayerTriggeredMud(this);
        break;
      case GameplayManager::LevelType::BonusCollectChickens:
        if (auto* level = CollectChickensLevelLogicv2::_instance.get()) level->MainPlayerTriggeredMud(this);
        break;
      default:
        break;
    }
  }
}

/*
 * Sorts the leader's trigger contacts by the component found on the other object and passes pigs
 * and fences to PlayerBehaviour, furniture to RoomObjects.
 */
#include "game/level/player_trigger.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "game/bonus/room_objects.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/zabor_behaviour.h"

HW_COMPONENT(PlayerTrigger);

void PlayerTrigger::Awake() { _playerBehaviour = gameObject().getComponent<PlayerBehaviour>(); }

void PlayerTrigger::OnTriggerEnter(engine::Collider& other) {
  auto& go = other.gameObject();
  // In the room the level steers the leader itself (its behaviour is gone): furniture
  // is all the leader meets there.
  if (GameplayManager::currentLevelType == GameplayManager::LevelType::Room) {
    if (auto* furniture = go.getComponent<RoomObjects>()) furniture->PlayerTriggeredObects();
    return;
  }
  auto* leader = _playerBehaviour.get();
  if (!leader) return;
  if (auto* pig = go.getComponent<PigBehaviour>()) {
    leader->MainPlayerCollectPig(pig);
  } else if (auto* fence = go.getComponent<ZaborBehaviour>(); fence && other.isTrigger) {
    // Only the fence's trigger collider counts, not its solid parts. It is passed along so that a
    // breaking fence can switch off the very collider that was touched.
    leader->PlayerTriggeredZabor(fence, &other);
  }
}

/*
 * Collects the formation markers when the leader wakes and switches its look between the rows of
 * the skin table.
 */
#include "game/level/main_player_settings.h"

#include "engine/core/registry.h"
#include "engine/render/mesh_renderer.h"
#include "game/level/player_behaviour.h"

HW_COMPONENT(MainPlayerSettings);

void MainPlayerSettings::Awake() {
  crowdPositions.clear();
  if (auto* parent = crowdPositionsParent.get()) {
    for (auto* child : parent->transform().children()) crowdPositions.push_back(child);
    // The list keeps the markers' transforms, so the objects themselves can be switched off.
    parent->setActive(false);
  }
  _playerBehaviour = gameObject().getComponent<PlayerBehaviour>();
}

void MainPlayerSettings::DressSkin(int skinIndex) {
  for (auto& row : playersSkins) {
    if (row.accessory) row.accessory->setActive(false);
  }
  engine::MeshRenderer* body = nullptr;
  if (auto* pb = _playerBehaviour.get()) body = pb->mainPlayerRenderer.get();
  // Row 0's texture is the base look, restored first so nothing of the previous skin remains; an
  // index out of range stops there.
  if (body && !playersSkins.empty()) body->material().texture = playersSkins[0].skinTexture;
  if (skinIndex < 0 || skinIndex >= static_cast<int>(playersSkins.size())) return;
  auto& row = playersSkins[static_cast<size_t>(skinIndex)];
  // An accessory skin is worn over the base texture; its own skinTexture is not used.
  if (row.accessory) {
    row.accessory->setActive(true);
    return;
  }
  if (body && !row.skinTexture.empty()) body->material().texture = row.skinTexture;
}

/*
 * Pairs the reflected designer data with the run-time values that Awake fills in, which DressSkin
 * relies on.
 */
#pragma once
// The leader pig's settings: formation slot markers and the skin table.
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "game/flow/player_saves_data.h"

class PlayerBehaviour;

class MainPlayerSettings : public engine::Component {
 public:
  engine::Handle<engine::GameObject> crowdPositionsParent;
  std::vector<PlayersSkins> playersSkins;

  template <class V>
  void reflect(V& v) {
    v("crowdPositionsParent", crowdPositionsParent);
    v("playersSkins", playersSkins);
  }

  // Borrowed pointers in child order, usable only while the children of crowdPositionsParent
  // exist.
  std::vector<engine::Transform*> crowdPositions;
  engine::Handle<PlayerBehaviour> _playerBehaviour;

  void Awake() override;
  void DressSkin(int skinIndex);
};

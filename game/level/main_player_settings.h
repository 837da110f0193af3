#pragma once
// The leader pig's settings: the skin table (and, later, its formation slots).
#include <vector>

#include "engine/core/object.h"
#include "game/flow/player_saves_data.h"

class MainPlayerSettings : public engine::Component {
 public:
  std::vector<PlayersSkins> playersSkins;

  template <class V>
  void reflect(V& v) {
    v("playersSkins", playersSkins);
  }
};

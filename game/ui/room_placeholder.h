#pragma once
// Stands in for the pigs' room (build index 2) until the room is built: the scene
// says what will be there, and a tap anywhere goes back to the gameplay scene, so
// the way out of a level never dead-ends.
#include "engine/core/object.h"
#include "engine/core/registry.h"

class RoomPlaceholder : public engine::Component {
 public:
  static constexpr int kGameplayScene = 1;

  template <class V>
  void reflect(V&) {}
  static void methods(engine::MethodTable<RoomPlaceholder>& m) {
    m("BackToGameplayButton", &RoomPlaceholder::BackToGameplayButton);
  }

  // Fades out through the scene's transition, then loads the gameplay scene.
  // Taps after the first change nothing.
  void BackToGameplayButton();

 private:
  bool leaving_ = false;
};

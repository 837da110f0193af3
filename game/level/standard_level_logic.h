#pragma once
// The standard level's own logic: set-up, start, camera and decision.
#include "engine/core/object.h"

class StandardLevelLogic : public engine::Component {
 public:
  static inline engine::Handle<StandardLevelLogic> _instance;

  void Awake() override;
  void StartGameplayButtonPressed();

  bool gameplayStarted = false;
};

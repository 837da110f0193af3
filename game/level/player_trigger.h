#pragma once
// Turns a leader's trigger contacts into calls on its PlayerBehaviour.
#include "engine/core/object.h"

class PlayerBehaviour;

class PlayerTrigger : public engine::Component {
 public:
  engine::Handle<PlayerBehaviour> _playerBehaviour;
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

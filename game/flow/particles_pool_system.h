#pragma once
// The shared pool of particle effects; it outlives scene loads.
#include "engine/core/object.h"

class ParticlesPoolSystem : public engine::Component {
 public:
  static inline engine::Handle<ParticlesPoolSystem> Instance;
  void Awake() override;
};

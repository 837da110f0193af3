#include "game/flow/particles_pool_system.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

HW_COMPONENT(ParticlesPoolSystem);

void ParticlesPoolSystem::Awake() {
  Instance = this;
  engine::World::current().dontDestroyOnLoad(&gameObject());
}

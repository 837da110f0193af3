/*
 * Passes the template root's Euler angles, converted to a rotation, to the particle pool.
 */
#include "game/level/level_fx.h"

#include "game/flow/particles_pool_system.h"

namespace levelfx {

void spawn(const engine::Template& t, const engine::Vec3& position) {
  if (!t) return;
  ParticlesPoolSystem::CreateParticles(t, position, engine::math::euler(t->root.euler));
}

}  // namespace levelfx

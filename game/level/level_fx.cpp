#include "game/level/level_fx.h"

#include "game/flow/particles_pool_system.h"

namespace levelfx {

void spawn(const engine::Template& t, const engine::Vec3& position) {
  if (!t) return;
  (void)position;  // TEMP until the pool lands
}

}  // namespace levelfx

/*
 * Registers the obstacle component; its fields and carving test are inline.
 */
#include "engine/nav/nav_mesh_obstacle.h"

#include "engine/core/fields.h"
#include "engine/core/registry.h"

namespace engine {
HW_COMPONENT(NavMeshObstacle);
}  // namespace engine

/*
 * On waking, the fence finds its obstacle and disables the colliders of the mud and buckets,
 * keeping pointers to them in two lists.
 */
#include "game/level/zabor_behaviour.h"

#include "engine/core/registry.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/collider.h"

HW_COMPONENT(ZaborBehaviour);

void ZaborBehaviour::Awake() {
  zaborInside = gameObject().getComponent<engine::NavMeshObstacle>();
  mudColliders.clear();
  if (auto* mud = bigMud.get()) {
    mudColliders = mud->getComponents<engine::Collider>();
    for (auto* c : mudColliders) c->setEnabled(false);
  }
  bucketsColliders.clear();
  for (auto& b : bucketsInside) {
    if (!b) continue;
    // A bucket's children are searched too, whereas the mud gives only its own colliders.
    for (auto* c : b->getComponentsInChildren<engine::Collider>(true)) {
      c->setEnabled(false);
      bucketsColliders.push_back(c);
    }
  }
}

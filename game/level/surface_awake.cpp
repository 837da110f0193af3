/*
 * Awake builds the navigation mesh before it switches off turnOffAfterAwake, so that step comes
 * last; without a surface, building and rebuilding are skipped.
 */
#include "game/level/surface_awake.h"

#include "engine/core/registry.h"
#include "engine/nav/nav_mesh_surface.h"

HW_COMPONENT(SurfaceAwake);

void SurfaceAwake::Awake() {
  surface = gameObject().getComponent<engine::NavMeshSurface>();
  if (auto* s = surface.get()) {
    s->layerMask = kLayerMask;
    s->build();
  }
  if (auto* off = turnOffAfterAwake.get()) off->setActive(false);
}

void SurfaceAwake::RebuildNavigationSurface() {
  if (auto* s = surface.get()) s->rebuild();
}

#pragma once
// The parts of a pig model painted in the body's colour share the body's material,
// so a colour change (clean, dirty, a side's colours) recolours the whole pig.
#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"

namespace piglook {

inline void shareSkinMaterial(engine::GameObject& root, engine::MeshRenderer& body) {
  if (!body.color) return;
  const engine::Color skin = *body.color;
  for (auto* r : root.getComponentsInChildren<engine::MeshRenderer>(true)) {
    if (r != &body && r->color && *r->color == skin) body.shareOwnMaterialWith(*r);
  }
}

}  // namespace piglook

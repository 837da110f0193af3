#pragma once
// The parts of a pig model painted in the body's colour share the body's material,
// so a colour change (clean, dirty, a side's colours) recolours the whole pig.
#include <vector>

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

// The body and every part painted in its colour: what a new skin material covers.
inline std::vector<engine::Handle<engine::MeshRenderer>> skinParts(engine::GameObject& root,
                                                                   engine::MeshRenderer& body) {
  std::vector<engine::Handle<engine::MeshRenderer>> parts{engine::Handle<engine::MeshRenderer>(&body)};
  const engine::Material* skin = &body.material();
  for (auto* r : root.getComponentsInChildren<engine::MeshRenderer>(true))
    if (r != &body && !r->hasOwnMaterial() && r->sharedMaterial().get() == skin) parts.emplace_back(r);
  return parts;
}

}  // namespace piglook

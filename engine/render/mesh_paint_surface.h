#pragma once
// Gives the paint target on this object the surface of the object's mesh
// renderer: a hit on the drawn shape (a ray cast against a collider of the same
// shape, say) paints the spot that was hit, and the renderer shows the paint on
// that mesh. Put it beside a PaintTarget and a MeshRenderer:
//
//   { "type": "MeshRenderer", "mesh": "box", "size": [6, 4, 5], "center": [0, 2, 0] },
//   { "type": "PaintTarget", "width": 128, "height": 128, "uvWorldSize": 5 },
//   { "type": "MeshPaintSurface" }
#include "engine/core/object.h"

namespace engine {

class MeshPaintSurface : public Component {
 public:
  float maxDistance = 0.05f;  // how far off the surface a painted point may lie (world units)

  template <class V>
  void reflect(V& v) {
    v("maxDistance", maxDistance);
  }

  // Installs the lookup; false when the object lacks the target or the renderer.
  bool install();
  void Awake() override { install(); }
};

}  // namespace engine

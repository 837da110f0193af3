#pragma once
// Builds the level's navigation mesh from layer-9 geometry when the level is made.
#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {
class NavMeshSurface;
}

class SurfaceAwake : public engine::Component {
 public:
  static constexpr int kLayerMask = 1 << 9;  // the level's walkable ground
  engine::Handle<engine::GameObject> turnOffAfterAwake;

  template <class V>
  void reflect(V& v) {
    v("turnOffAfterAwake", turnOffAfterAwake);
  }

  engine::Handle<engine::NavMeshSurface> surface;

  void Awake() override;
  void RebuildNavigationSurface();
};

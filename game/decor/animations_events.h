#pragma once
// A hook for animation events: DisableObject hides the object whose clip calls it
// (a one-off decoration that is done once its clip has played).
#include "engine/core/object.h"
#include "engine/core/registry.h"

class AnimationsEvents : public engine::Component {
 public:
  void DisableObject() { gameObject().setActive(false); }

  static void methods(engine::MethodTable<AnimationsEvents>& m) {
    m("DisableObject", &AnimationsEvents::DisableObject);
  }
};

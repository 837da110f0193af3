#pragma once
// The enabled components of one kind in a world, for the systems that walk them
// (the renderer draws every enabled MeshRenderer). A kind adds itself in OnEnable
// and leaves in OnDisable; each world keeps its own list (World::system).
//
//   void Light::OnEnable() { EnabledList<Light>::add(this); }
//   void Light::OnDisable() { EnabledList<Light>::remove(this); }
//   for (Light* l : EnabledList<Light>::current()) ...
#include <algorithm>
#include <vector>

#include "engine/core/world.h"

namespace engine {

template <class T>
struct EnabledList {
  std::vector<T*> items;  // in the order they were enabled

  // The current world's list; empty when no world runs.
  static const std::vector<T*>& current() { return World::currentSystem<EnabledList>().items; }
  // The current world's list to change; there must be a world.
  static std::vector<T*>& edit() { return World::current().system<EnabledList>().items; }
  static void add(T* c) {
    auto& v = edit();
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  }
  // Safe with no world, or from a destructor.
  static void remove(T* c) {
    if (World* w = World::currentOrNull())
      if (EnabledList* l = w->findSystem<EnabledList>()) std::erase(l->items, c);
  }
};

}  // namespace engine

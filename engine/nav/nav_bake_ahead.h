#pragma once
// Baking ahead: a worker thread bakes the navigation meshes that the surfaces of a layout
// to come (a scene and the level it will place) are going to ask for, straight from the
// templates, with no world, into the cache that surfaces build from. The set-up frame then
// only adopts the result. The worker gathers what a surface would gather once the templates
// stand as roots in an empty world, in order: the same triangles, obstacle footprints and
// settings, to the byte. Whatever the set-up changes on the way (a script that moves the
// ground at Awake, objects of earlier scenes) makes the surface's input differ, and the
// surface bakes as it always does; a surface that asks for a bake still running waits for
// it instead of baking it twice.
//
//   NavLayout next;
//   next.scenes = {Assets::loadTemplate("scenes/gameplay.json")};
//   next.objects = {level};
//   next.layerMask = 1 << 9;  // the mask the level's set-up gives its surfaces
//   NavBakeAhead::bake({next});
#include <optional>
#include <vector>

#include "engine/core/fields.h"

namespace engine {

struct NavLayout {
  std::vector<Template> scenes;   // scene files: their objects become roots first
  std::vector<Template> objects;  // templates placed as roots after them, each at its own pose
  std::optional<int> layerMask;   // the surfaces' mask when they build; unset: their own field
};

class NavBakeAhead {
 public:
  // Queues the layouts' bakes on the worker and returns at once. Nothing it does is
  // logged: a fault shows when the surface meets it.
  static void bake(std::vector<NavLayout> layouts);
  // Until every layout queued so far is baked.
  static void wait();
  // Drops the layouts still queued and waits for the bake in hand (the program's end).
  static void stop();
};

}  // namespace engine

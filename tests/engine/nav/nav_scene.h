#pragma once
#include <cmath>
// Small navigation worlds for the tests: walkable ground on layer 9, a surface,
// obstacles and agents.
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/navigation.h"

namespace navtest {

using engine::Vec3;

constexpr int kNavLayer = 9;

struct NavScene {
  engine::World world;
  engine::NavMeshSurface* surface = nullptr;

  NavScene() {
    auto* go = world.create("Surface");
    surface = go->addComponent<engine::NavMeshSurface>();
    surface->layerMask = 1 << kNavLayer;
  }

  // A box of ground whose top face lies at y = 0.
  engine::NavGeometry* ground(const Vec3& center, const Vec3& size, int layer = kNavLayer) {
    auto* go = world.create("Ground");
    go->layer = layer;
    go->transform().setPosition(center);
    auto* g = go->addComponent<engine::NavGeometry>();
    g->shape = engine::NavShape::Box;
    g->size = Vec3(size.x, 0.2f, size.z);
    g->center = Vec3(0, -0.1f, 0);
    return g;
  }

  engine::NavMeshObstacle* boxObstacle(const Vec3& center, const Vec3& size, float yawDegrees = 0) {
    auto* go = world.create("Obstacle");
    go->transform().setPosition(center);
    go->transform().setEulerAngles(Vec3(0, yawDegrees, 0));
    auto* o = go->addComponent<engine::NavMeshObstacle>();
    o->size = size;
    return o;
  }

  engine::NavMeshAgent* agent(const Vec3& at, float radius = 0.5f) {
    auto* go = world.create("Agent");
    go->transform().setPosition(at);
    auto* a = go->addComponent<engine::NavMeshAgent>();
    a->radius = radius;
    a->speed = 4;
    a->acceleration = 10;
    a->angularSpeed = 360;
    return a;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1 / 60.f);
  }
  // Steps until pred holds or the game seconds run out; true when it held.
  template <class F>
  bool runUntil(float seconds, F&& pred) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      world.frame(1 / 60.f);
      if (pred()) return true;
    }
    return false;
  }
};

inline float pathLength(const Vec3& from, const Vec3& to) {
  engine::NavPath p;
  return engine::Navigation::calculatePath(from, to, p) ? p.length() : -1;
}

// On the mesh right there: the mesh floats up to a voxel above the ground.
inline bool onMesh(const Vec3& p) {
  Vec3 out;
  return engine::Navigation::samplePosition(p, 0.5f, out) && std::hypot(out.x - p.x, out.z - p.z) < 0.05f;
}

}  // namespace navtest

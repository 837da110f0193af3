#pragma once
// Queries on the navigation meshes of the current world.
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_geometry.h"

namespace engine {

class NavMeshSurface;

struct NavPath {
  enum class Status { Invalid, Partial, Complete };
  Status status = Status::Invalid;
  std::vector<Vec3> corners;  // from start to end, both on the mesh
  float length() const;
  void clear() {
    status = Status::Invalid;
    corners.clear();
  }
};

struct NavHit {
  Vec3 position{0};
  Vec3 normal{0};  // of the edge that was hit (horizontal)
  float distance = 0;
};

class Navigation {
 public:
  // The mesh point nearest to point within maxDistance (all surfaces of the world).
  static bool samplePosition(const Vec3& point, float maxDistance, Vec3& out);
  // Path between the mesh points nearest to from and to. True when a path (complete
  // or partial) was found; path keeps its capacity between calls.
  static bool calculatePath(const Vec3& from, const Vec3& to, NavPath& path);
  // Walks the mesh from `from` toward `to`; true when an edge blocks the way,
  // with hit at the blocking point (else hit is the end point).
  static bool raycast(const Vec3& from, const Vec3& to, NavHit& hit);

  // Extra geometry for every build, e.g. colliders or render meshes of other
  // modules: fn(layerMask, out) appends world-space triangles on that mask.
  using GeometrySource = std::function<void(int layerMask, NavTriangles& out)>;
  static int addGeometrySource(GeometrySource fn);
  static void removeGeometrySource(int id);
  static void collectSources(int layerMask, NavTriangles& out);

  // Allocations made by the mesh and crowd library since start-up (to show that
  // steady frames make none).
  static long libraryAllocations();
};

}  // namespace engine

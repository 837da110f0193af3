#pragma once
// Turns walkable triangles and carved obstacle footprints into Detour navigation mesh
// data. The bake is a pure function of its input, so a layout baked before (the same
// level played again) is copied from a small cache of recent bakes instead of rebuilt.
// Private to the navigation module.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_geometry.h"

namespace engine {

// An obstacle's footprint, marked unwalkable between two heights.
struct NavCarve {
  bool cylinder = false;
  std::vector<float> hull;  // box: convex hull in xz, as x, y, z triples
  float lo = 0, hi = 0;     // box: the marked band
  float base[3] = {0, 0, 0};
  float radius = 0, height = 0;  // cylinder
};

struct NavBakeSettings {
  float agentRadius = 0.5f, agentHeight = 1, maxSlope = 45, stepHeight = 0.4f;
  float cellSize = 0.25f, cellHeight = 0.1f, minRegionArea = 1;
};

struct NavBakeInput {
  const NavTriangles* geometry = nullptr;
  std::vector<NavCarve> carves;
  NavBakeSettings settings;
};

struct NavBakeResult {
  std::vector<unsigned char> data;  // for dtNavMesh::init; empty when nothing walkable was built
  int polyCount = 0;
};

// The mesh data for the input: from the cache when the same input was baked lately.
// A grid too large for a level logs one warning and gives an empty result.
NavBakeResult bakeNavMesh(const NavBakeInput& in);
// Empties the cache of recent bakes (the next bake of any layout runs in full).
void forgetNavBakes();

}  // namespace engine

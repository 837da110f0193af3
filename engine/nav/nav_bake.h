#pragma once
// Turns walkable triangles and carved obstacle footprints into Detour navigation mesh
// data. The bake is a pure function of its input, so a layout baked before (the same
// level played again, or a level baked ahead on a worker) is copied from a small cache
// of recent bakes instead of rebuilt. The cache is shared under a lock: a bake of an
// input that is already running is waited for, never run twice.
// Private to the navigation module.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"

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

NavBakeSettings bakeSettingsOf(const NavSurfaceFields& s);

// The obstacle's footprint, placed in the world by toWorld (lossyScale: its world scale).
// Anything less than an agent height above the floor blocks. False for a box seen
// edge-on (no area to mark).
bool carveOf(const NavObstacleFields& o, const Mat4& toWorld, const Vec3& lossyScale, float agentHeight, NavCarve& out);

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
// Bakes the input into the cache, unless it is there or being baked already, for a
// bakeNavMesh to come; logs nothing (a bake that fails is left to that call).
void bakeNavMeshAhead(const NavBakeInput& in);
// How the bakes asked for so far were served (tests read them).
struct NavBakeCounts {
  long asked = 0;   // by bakeNavMesh
  long run = 0;     // of those, baked by the caller itself
  long waited = 0;  // of those, found still baking (ahead) and waited for
  int running = 0;  // bakes under way now, on any thread
};
NavBakeCounts navBakeCounts();
// Empties the cache of recent bakes (the next bake of any layout runs in full).
void forgetNavBakes();

}  // namespace engine

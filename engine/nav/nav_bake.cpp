#include "engine/nav/nav_bake.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr size_t kRecentBakes = 4;  // a level played again, or a few levels in turn

struct RcFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcFree>;

// The whole input as words, compared exactly: the same words bake the same mesh.
std::vector<uint32_t> keyOf(const NavBakeInput& in) {
  std::vector<uint32_t> key;
  auto put = [&](const void* p, size_t bytes) {
    if (bytes == 0) return;  // an empty list may have no storage at all
    const size_t at = key.size();
    key.resize(at + (bytes + 3) / 4, 0);
    std::memcpy(key.data() + at, p, bytes);
  };
  put(&in.settings, sizeof in.settings);
  const NavTriangles& g = *in.geometry;
  const uint32_t counts[3] = {static_cast<uint32_t>(g.vertices.size()), static_cast<uint32_t>(g.indices.size()),
                              static_cast<uint32_t>(in.carves.size())};
  put(counts, sizeof counts);
  put(g.vertices.data(), g.vertices.size() * sizeof(Vec3));
  put(g.indices.data(), g.indices.size() * sizeof(int));
  for (const NavCarve& c : in.carves) {
    const float head[8] = {c.cylinder ? 1.f : 0.f,
                           static_cast<float>(c.hull.size()),
                           c.lo,
                           c.hi,
                           c.base[0],
                           c.base[1],
                           c.base[2],
                           c.radius};
    put(head, sizeof head);
    put(&c.height, sizeof c.height);
    put(c.hull.data(), c.hull.size() * sizeof(float));
  }
  return key;
}

struct Bake {
  std::vector<uint32_t> key;
  NavBakeResult result;
};
std::vector<Bake>& recent() {
  static std::vector<Bake> bakes;  // most recent first
  return bakes;
}

rcConfig configFor(const NavBakeSettings& s, const NavTriangles& g) {
  const float cs = std::max(s.cellSize, 0.01f), ch = std::max(s.cellHeight, 0.01f);
  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = s.maxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.stepHeight / ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs));
  cfg.maxEdgeLen = static_cast<int>(12 / cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cs * cs));
  cfg.mergeRegionArea = static_cast<int>(20 / (cs * cs));
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cs * 6;
  cfg.detailSampleMaxError = ch;
  rcCalcBounds(&g.vertices[0].x, static_cast<int>(g.vertices.size()), cfg.bmin, cfg.bmax);
  cfg.bmin[1] -= ch;
  cfg.bmax[1] += s.agentHeight;
  return cfg;
}

// Voxelises the triangles and carves the obstacles; null when Recast fails.
RcPtr<rcCompactHeightfield> walkableField(rcContext& ctx, const rcConfig& cfg, const NavBakeInput& in) {
  const NavTriangles& g = *in.geometry;
  const float* verts = &g.vertices[0].x;
  const int nv = static_cast<int>(g.vertices.size()), nt = g.triangleCount();
  RcPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return nullptr;
  std::vector<unsigned char> areas(nt, 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, g.indices.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nv, g.indices.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    return nullptr;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return nullptr;
  // Obstacles first, so that the erosion keeps agents a radius away from them too.
  for (const NavCarve& c : in.carves) {
    if (c.cylinder)
      rcMarkCylinderArea(&ctx, c.base, c.radius, c.height, RC_NULL_AREA, *chf);
    else
      rcMarkConvexPolyArea(&ctx, c.hull.data(), static_cast<int>(c.hull.size() / 3), c.lo, c.hi, RC_NULL_AREA, *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
  return chf;
}

// True when the ground under every polygon, and the polygon's corners, lie at one height:
// each region's spans at a single height, which each corner of its polygons shares.
bool everyPolygonLevel(const rcPolyMesh& m, const rcCompactHeightfield& chf) {
  constexpr int kUnseen = -1;
  std::vector<int> height(static_cast<size_t>(chf.maxRegions) + 1, kUnseen);
  for (int c = 0; c < chf.width * chf.height; ++c) {
    const rcCompactCell& cell = chf.cells[c];
    for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i) {
      const rcCompactSpan& span = chf.spans[i];
      if (span.reg == 0 || (span.reg & RC_BORDER_REG) || span.reg > chf.maxRegions) continue;
      int& h = height[span.reg];
      if (h == kUnseen) h = span.y;
      if (h != span.y) return false;
    }
  }
  for (int i = 0; i < m.npolys; ++i) {
    const unsigned short* p = &m.polys[i * m.nvp * 2];
    const int h = m.regs[i] <= chf.maxRegions ? height[m.regs[i]] : kUnseen;
    for (int j = 0; j < m.nvp && p[j] != RC_MESH_NULL_IDX; ++j)
      if (m.verts[p[j] * 3 + 1] != h) return false;
  }
  return true;
}

NavBakeResult bakeInFull(const NavBakeInput& in) {
  const NavBakeSettings& s = in.settings;
  rcConfig cfg = configFor(s, *in.geometry);
  // A grid beyond this many cells is a fault in the geometry's data, not a level.
  constexpr double kMaxCells = 4096.0 * 4096.0;
  const double cellsX = (double(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs,
               cellsZ = (double(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
  if (!std::isfinite(cellsX * cellsZ) || cellsX * cellsZ > kMaxCells) {
    Log::warning("navigation mesh not built: its geometry spans " + std::to_string(cellsX) + " x " +
                 std::to_string(cellsZ) + " cells, more than a level can hold");
    return {};
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  rcContext ctx(false);
  RcPtr<rcCompactHeightfield> chf = walkableField(ctx, cfg, in);
  if (!chf || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return {};
  RcPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return {};
  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return {};
  if (pmesh->npolys == 0) return {};
  // Level polygons on level ground need no height detail: Detour's own triangles of each
  // polygon give the same heights, so the detail mesh is built only where the ground slopes.
  RcPtr<rcPolyMeshDetail> dmesh;
  if (!everyPolygonLevel(*pmesh, *chf)) {
    dmesh.reset(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
      return {};
  }
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  if (dmesh) {
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
  }
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.stepHeight;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navSize)) return {};
  NavBakeResult out;
  out.data.assign(navData, navData + navSize);
  out.polyCount = pmesh->npolys;
  dtFree(navData);
  return out;
}

}  // namespace

NavBakeResult bakeNavMesh(const NavBakeInput& in) {
  if (!in.geometry || in.geometry->indices.empty()) return {};
  std::vector<uint32_t> key = keyOf(in);
  auto& bakes = recent();
  for (size_t i = 0; i < bakes.size(); ++i)
    if (bakes[i].key == key) {
      std::rotate(bakes.begin(), bakes.begin() + static_cast<long>(i), bakes.begin() + static_cast<long>(i) + 1);
      return bakes.front().result;
    }
  NavBakeResult out = bakeInFull(in);
  if (out.data.empty()) return out;  // a failed bake runs again next time, and says so again
  if (bakes.size() == kRecentBakes) bakes.pop_back();
  bakes.insert(bakes.begin(), {std::move(key), out});
  return out;
}

void forgetNavBakes() { recent().clear(); }

}  // namespace engine

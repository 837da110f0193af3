#include "engine/nav/nav_bake.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr unsigned short kWalkFlag = 1;
// A level played again, a few levels in turn, and the levels baked ahead (every bonus
// level may be next).
constexpr size_t kRecentBakes = 8;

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

// One input's bake: running until done, then its result. A failed bake leaves the list.
struct Bake {
  std::vector<uint32_t> key;
  NavBakeResult result;
  bool done = false;
  bool failed = false;
};

struct RecentBakes {
  std::mutex lock;
  std::condition_variable settled;          // a bake is done or failed
  std::vector<std::shared_ptr<Bake>> list;  // most recent first, running ones included
  NavBakeCounts counts;
};
RecentBakes& recent() {
  static RecentBakes& bakes = *new RecentBakes;  // never freed: a worker may bake into it at exit
  return bakes;
}

// Convex hull of points in the xz plane (monotone chain), as x, y, z triples.
int hullXZ(Vec3* pts, int n, float* out) {
  std::sort(pts, pts + n, [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  Vec3 h[16];
  int k = 0;
  for (int i = 0; i < n; ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (int i = n - 2, lo = k + 1; i >= 0; --i) {
    while (k >= lo && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  --k;  // the last point repeats the first
  for (int i = 0; i < k; ++i) out[i * 3] = h[i].x, out[i * 3 + 1] = h[i].y, out[i * 3 + 2] = h[i].z;
  return k;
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

NavBakeResult bakeInFull(const NavBakeInput& in, bool quiet) {
  const NavBakeSettings& s = in.settings;
  rcConfig cfg = configFor(s, *in.geometry);
  // A grid beyond this many cells is a fault in the geometry's data, not a level.
  constexpr double kMaxCells = 4096.0 * 4096.0;
  const double cellsX = (double(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs,
               cellsZ = (double(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
  if (!std::isfinite(cellsX * cellsZ) || cellsX * cellsZ > kMaxCells) {
    if (!quiet)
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

// The input's bake, found in the cache (waiting while it runs) or run here and kept.
// Copies the result out only when asked, under the lock.
NavBakeResult bake(const NavBakeInput& in, bool quiet, bool wantResult) {
  std::vector<uint32_t> key = keyOf(in);
  RecentBakes& c = recent();
  std::unique_lock held(c.lock);
  if (wantResult) ++c.counts.asked;
  for (;;) {
    auto it = std::find_if(c.list.begin(), c.list.end(), [&](const auto& b) { return b->key == key; });
    if (it == c.list.end()) break;
    std::shared_ptr<Bake> b = *it;
    if (b->done) {
      std::rotate(c.list.begin(), it, it + 1);
      return wantResult ? b->result : NavBakeResult{};
    }
    if (wantResult) ++c.counts.waited;
    c.settled.wait(held, [&] { return b->done || b->failed; });  // then found done, or gone
  }
  auto mine = std::make_shared<Bake>();
  mine->key = std::move(key);
  c.list.insert(c.list.begin(), mine);
  if (wantResult) ++c.counts.run;
  ++c.counts.running;
  held.unlock();
  NavBakeResult out = bakeInFull(in, quiet);
  held.lock();
  --c.counts.running;
  auto at = std::find(c.list.begin(), c.list.end(), mine);  // gone when the cache was emptied meanwhile
  if (out.data.empty()) {
    mine->failed = true;  // a failed bake runs again next time, and says so again
    if (at != c.list.end()) c.list.erase(at);
  } else {
    if (wantResult)
      mine->result = out;
    else
      mine->result = std::move(out);
    mine->done = true;
    for (size_t i = c.list.size(); i-- > kRecentBakes;)
      if (c.list[i]->done) c.list.erase(c.list.begin() + static_cast<long>(i));
  }
  c.settled.notify_all();
  if (!wantResult) return {};
  return out;
}

}  // namespace

NavBakeSettings bakeSettingsOf(const NavSurfaceFields& s) {
  return {s.agentRadius, s.agentHeight, s.maxSlope, s.stepHeight, s.cellSize, s.cellHeight, s.minRegionArea};
}

bool carveOf(const NavObstacleFields& o, const Mat4& m, const Vec3& lossyScale, float agentHeight, NavCarve& out) {
  if (o.shape == NavObstacleShape::Box) {
    Vec3 corners[8];
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 local = o.center + 0.5f * o.size * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      corners[i] = Vec3(m * Vec4(local, 1));
      lo = std::min(lo, corners[i].y);
      hi = std::max(hi, corners[i].y);
    }
    float poly[3 * 16];
    const int n = hullXZ(corners, 8, poly);
    if (n < 3) return false;
    out.cylinder = false;
    out.hull.assign(poly, poly + 3 * n);
    out.lo = lo - agentHeight;  // the marked band reaches down by an agent height
    out.hi = hi;
    return true;
  }
  const Vec3 c = Vec3(m * Vec4(o.center, 1));
  const Vec3 s = glm::abs(lossyScale);
  const float r = o.radius * std::max(s.x, s.z), h = o.height * s.y;
  out.cylinder = true;
  out.base[0] = c.x;
  out.base[1] = c.y - h * 0.5f - agentHeight;
  out.base[2] = c.z;
  out.radius = r;
  out.height = h + agentHeight;
  return true;
}

NavBakeResult bakeNavMesh(const NavBakeInput& in) {
  if (!in.geometry || in.geometry->indices.empty()) return {};
  return bake(in, false, true);
}

void bakeNavMeshAhead(const NavBakeInput& in) {
  if (in.geometry && !in.geometry->indices.empty()) bake(in, true, false);
}

NavBakeCounts navBakeCounts() {
  RecentBakes& c = recent();
  std::lock_guard held(c.lock);
  return c.counts;
}

void forgetNavBakes() {
  RecentBakes& c = recent();
  std::lock_guard held(c.lock);
  c.list.clear();  // a bake still running settles its waiters and stays out of the list
}

}  // namespace engine

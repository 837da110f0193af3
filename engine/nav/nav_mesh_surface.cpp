#include "engine/nav/nav_mesh_surface.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/navigation.h"

namespace engine {

HW_COMPONENT(NavMeshSurface);

namespace {

constexpr unsigned short kWalkFlag = 1;

struct RcFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcFree>;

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

// Marks the obstacle's footprint unwalkable. Anything less than an agent height
// above the floor blocks, so the marked band reaches down by agentHeight.
void carve(rcContext& ctx, const NavMeshObstacle& o, float agentHeight, rcCompactHeightfield& chf) {
  const Transform& t = o.transform();
  if (o.shape == NavObstacleShape::Box) {
    const Mat4 m = t.localToWorld();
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
    if (n >= 3) rcMarkConvexPolyArea(&ctx, poly, n, lo - agentHeight, hi, RC_NULL_AREA, chf);
  } else {
    const Vec3 c = t.transformPoint(o.center);
    const Vec3 s = glm::abs(t.lossyScale());
    const float r = o.radius * std::max(s.x, s.z), h = o.height * s.y;
    const float base[3] = {c.x, c.y - h * 0.5f - agentHeight, c.z};
    rcMarkCylinderArea(&ctx, base, r, h + agentHeight, RC_NULL_AREA, chf);
  }
}

template <class T>
void forEachInWorld(World& w, auto&& fn) {
  for (GameObject* root : w.roots())
    for (T* c : root->getComponentsInChildren<T>()) fn(*c);
}

}  // namespace

NavMeshSurface::NavMeshSurface() = default;

NavMeshSurface::~NavMeshSurface() {
  if (world_) {
    NavWorld* w = world_;
    world_ = nullptr;
    w->removeSurface(this);
  }
}

void NavMeshSurface::ensureRegistered() {
  if (world_) return;
  world_ = &NavWorld::of(World::current());
  world_->addSurface(this);
}

void NavMeshSurface::Awake() { ensureRegistered(); }

void NavMeshSurface::OnEnable() {
  if (world_ && hasMesh()) world_->attachWaiting();
}

void NavMeshSurface::OnDisable() {
  if (!world_) return;
  world_->detachAll(this);
  world_->attachWaiting();  // another surface may take them
}

void NavMeshSurface::OnDestroy() {
  if (!world_) return;
  NavWorld* w = world_;
  world_ = nullptr;
  w->removeSurface(this);
  data_.reset();
}

bool NavMeshSurface::hasMesh() const { return data_ && data_->mesh; }
bool NavMeshSurface::usable() const { return hasMesh() && enabled() && gameObject().activeInHierarchy(); }
int NavMeshSurface::polygonCount() const { return data_ ? data_->polyCount : 0; }

void NavMeshSurface::addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris) {
  extra_.addTriangles(verts, tris);
}

void NavMeshSurface::collect(NavTriangles& out) const {
  const auto mask = static_cast<uint32_t>(layerMask);
  forEachInWorld<NavGeometry>(world_->world(), [&](const NavGeometry& g) {
    const int layer = g.gameObject().layer;
    if (g.enabled() && layer >= 0 && layer < 32 && (mask >> layer & 1u)) g.appendTo(out);
  });
  out.addTriangles(extra_.vertices, extra_.indices);
  Navigation::collectSources(layerMask, out);
}

void NavMeshSurface::clear() {
  if (world_) world_->detachAll(this);
  data_.reset();
}

bool NavMeshSurface::build() {
  const auto t0 = std::chrono::steady_clock::now();
  ensureRegistered();
  NavTriangles geo;
  collect(geo);
  lastTriangles_ = geo.triangleCount();
  world_->detachAll(this);  // they keep their destinations and come back below
  data_.reset();
  auto finish = [&](bool ok) {
    buildMs_ = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ok) world_->attachWaiting();
    return ok;
  };
  if (geo.indices.empty()) return finish(false);

  const float* verts = &geo.vertices[0].x;
  const int nv = static_cast<int>(geo.vertices.size());
  const int nt = geo.triangleCount();
  const float cs = std::max(cellSize, 0.01f), ch = std::max(cellHeight, 0.01f);

  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = maxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(agentHeight / ch));
  cfg.walkableClimb = static_cast<int>(std::floor(stepHeight / ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(agentRadius / cs));
  cfg.maxEdgeLen = static_cast<int>(12 / cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = static_cast<int>(minRegionArea / (cs * cs));
  cfg.mergeRegionArea = static_cast<int>(20 / (cs * cs));
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cs * 6;
  cfg.detailSampleMaxError = ch;
  rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
  cfg.bmin[1] -= ch;
  cfg.bmax[1] += agentHeight;
  // A grid beyond this many cells is a fault in the geometry's data, not a level.
  constexpr double kMaxCells = 4096.0 * 4096.0;
  const double cellsX = (double(cfg.bmax[0]) - cfg.bmin[0]) / cs, cellsZ = (double(cfg.bmax[2]) - cfg.bmin[2]) / cs;
  if (!std::isfinite(cellsX * cellsZ) || cellsX * cellsZ > kMaxCells) {
    Log::warning("navigation mesh not built: its geometry spans " + std::to_string(cellsX) + " x " +
                 std::to_string(cellsZ) + " cells, more than a level can hold");
    return finish(false);
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  RcPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return finish(false);
  std::vector<unsigned char> areas(nt, 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, geo.indices.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nv, geo.indices.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    return finish(false);
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return finish(false);
  solid.reset();
  // Obstacles first, so that the erosion below keeps agents a radius away from them too.
  forEachInWorld<NavMeshObstacle>(world_->world(), [&](const NavMeshObstacle& o) {
    if (o.carves()) carve(ctx, o, agentHeight, *chf);
  });
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return finish(false);
  if (!rcBuildDistanceField(&ctx, *chf)) return finish(false);
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return finish(false);

  RcPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return finish(false);
  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return finish(false);
  RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return finish(false);
  if (pmesh->npolys == 0) return finish(false);
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = agentHeight;
  params.walkableRadius = agentRadius;
  params.walkableClimb = stepHeight;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navSize)) return finish(false);

  auto data = std::make_unique<NavSurfaceData>();
  data->mesh = dtAllocNavMesh();
  if (!data->mesh || dtStatusFailed(data->mesh->init(navData, navSize, DT_TILE_FREE_DATA))) {
    if (!data->mesh) dtFree(navData);
    Log::warning("navigation mesh could not be created");
    return finish(false);
  }
  data->query = dtAllocNavMeshQuery();
  if (!data->query || dtStatusFailed(data->query->init(data->mesh, 2048))) return finish(false);
  data->filter.setIncludeFlags(kWalkFlag);
  data->filter.setExcludeFlags(0);
  data->polyCount = pmesh->npolys;
  data->crowdMaxRadius = std::max(1.0f, agentRadius * 3);
  int want = 0;
  for (NavMeshAgent* a : world_->agents()) want += a->gameObject().activeInHierarchy() ? 1 : 0;
  if (!data->createCrowd(std::max(64, want + want / 2))) return finish(false);
  data_ = std::move(data);
  return finish(true);
}

}  // namespace engine

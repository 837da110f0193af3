#include "engine/nav/nav_mesh_surface.h"

#include <DetourAlloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/navigation.h"

namespace engine {

HW_COMPONENT(NavMeshSurface);

namespace {

constexpr unsigned short kWalkFlag = 1;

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

// The obstacle's footprint, to be marked unwalkable. Anything less than an agent
// height above the floor blocks, so the marked band reaches down by agentHeight.
// False for a box seen edge-on (no area to mark).
bool carveOf(const NavMeshObstacle& o, float agentHeight, NavCarve& out) {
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
    if (n < 3) return false;
    out.cylinder = false;
    out.hull.assign(poly, poly + 3 * n);
    out.lo = lo - agentHeight;
    out.hi = hi;
    return true;
  }
  const Vec3 c = t.transformPoint(o.center);
  const Vec3 s = glm::abs(t.lossyScale());
  const float r = o.radius * std::max(s.x, s.z), h = o.height * s.y;
  out.cylinder = true;
  out.base[0] = c.x;
  out.base[1] = c.y - h * 0.5f - agentHeight;
  out.base[2] = c.z;
  out.radius = r;
  out.height = h + agentHeight;
  return true;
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

void NavMeshSurface::forgetRecentBuilds() { forgetNavBakes(); }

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

  NavBakeInput in;
  in.geometry = &geo;
  in.settings = {agentRadius, agentHeight, maxSlope, stepHeight, cellSize, cellHeight, minRegionArea};
  forEachInWorld<NavMeshObstacle>(world_->world(), [&](const NavMeshObstacle& o) {
    NavCarve c;
    if (o.carves() && carveOf(o, agentHeight, c)) in.carves.push_back(std::move(c));
  });
  NavBakeResult baked = bakeNavMesh(in);
  if (baked.data.empty()) return finish(false);
  const int navSize = static_cast<int>(baked.data.size());
  auto* navData = static_cast<unsigned char*>(dtAlloc(baked.data.size(), DT_ALLOC_PERM));
  if (!navData) return finish(false);
  std::copy(baked.data.begin(), baked.data.end(), navData);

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
  data->polyCount = baked.polyCount;
  data->crowdMaxRadius = std::max(1.0f, agentRadius * 3);
  int want = 0;
  for (NavMeshAgent* a : world_->agents()) want += a->gameObject().activeInHierarchy() ? 1 : 0;
  if (!data->createCrowd(std::max(64, want + want / 2))) return finish(false);
  data_ = std::move(data);
  return finish(true);
}

}  // namespace engine

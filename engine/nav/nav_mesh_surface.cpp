/*
 * Bakes a surface's navigation mesh and owns the result. build gathers triangles and obstacle
 * footprints from the world, has bakeNavMesh turn them into tile data, then wraps that in a Detour
 * mesh, query and crowd. Agents are detached before the old data goes and attached again once the
 * new data is in place. The NavWorld, shared with the agents, is joined on Awake or at the first
 * build, whichever comes first.
 */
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

template <class T>
void forEachInWorld(World& w, auto&& fn) {
  // Visits components whatever their state, so the callbacks test for enabled or active
  // themselves.
  for (GameObject* root : w.roots())
    for (T* c : root->getComponentsInChildren<T>()) fn(*c);
}

}  // namespace

NavMeshSurface::NavMeshSurface() = default;

NavMeshSurface::~NavMeshSurface() {
  if (world_) {
    NavWorld* w = world_;
    // Cleared first, because removeSurface may delete the NavWorld. After OnDestroy it is already
    // null, so the surface is not removed twice.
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

std::vector<unsigned char> NavMeshSurface::meshData() const {
  // The mesh is initialised from a single block of tile data, so tile 0 is all of it.
  const dtMeshTile* tile = hasMesh() ? static_cast<const dtNavMesh*>(data_->mesh)->getTile(0) : nullptr;
  if (!tile || !tile->data) return {};
  return {tile->data, tile->data + tile->dataSize};
}

void NavMeshSurface::addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris) {
  extra_.addTriangles(verts, tris);
}

void NavMeshSurface::collect(NavTriangles& out) const {
  const auto mask = static_cast<uint32_t>(layerMask);
  forEachInWorld<NavGeometry>(world_->world(), [&](const NavGeometry& g) {
    const int layer = g.gameObject().layer;
    // The range check comes before the shift, which is undefined for a layer outside 0 to 31. With
    // mask 1 << 9 only layer 9 passes; -1 lets all 32 through.
    if (g.enabled() && layer >= 0 && layer < 32 && (mask >> layer & 1u)) g.appendTo(out);
  });
  out.addTriangles(extra_.vertices, extra_.indices);
  Navigation::collectSources(layerMask, out);
}

void NavMeshSurface::forgetRecentBuilds() { forgetNavBakes(); }

void NavMeshSurface::clear() {
  // The agents sit in the crowd that data_ owns, so they must leave before it is freed.
  if (world_) world_->detachAll(this);
  data_.reset();
}

bool NavMeshSurface::build() {
  const auto t0 = std::chrono::steady_clock::now();
  // A build may run before Awake, and collect needs world_.
  ensureRegistered();
  NavTriangles geo;
  collect(geo);
  lastTriangles_ = geo.triangleCount();
  world_->detachAll(this);  // they keep their destinations and come back below
  data_.reset();
  // Every exit from here on goes through finish, which records the time. On failure the agents
  // stay detached and data_ stays empty, so the old mesh is gone either way.
  auto finish = [&](bool ok) {
    buildMs_ = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ok) world_->attachWaiting();
    return ok;
  };
  if (geo.indices.empty()) return finish(false);

  NavBakeInput in;
  in.geometry = &geo;
  in.settings = bakeSettingsOf(*this);
  forEachInWorld<NavMeshObstacle>(world_->world(), [&](const NavMeshObstacle& o) {
    NavCarve c;
    const Transform& t = o.transform();
    if (o.carves() && carveOf(o, t.localToWorld(), t.lossyScale(), agentHeight, c)) in.carves.push_back(std::move(c));
  });
  NavBakeResult baked = bakeNavMesh(in);
  if (baked.data.empty()) return finish(false);
  const int navSize = static_cast<int>(baked.data.size());
  // DT_TILE_FREE_DATA lets the mesh free this buffer with Detour's own allocator, so the baked
  // bytes are copied into dtAlloc memory rather than lent from the vector.
  auto* navData = static_cast<unsigned char*>(dtAlloc(baked.data.size(), DT_ALLOC_PERM));
  if (!navData) return finish(false);
  std::copy(baked.data.begin(), baked.data.end(), navData);

  // Assembled in a local, so a failure further down leaves no half-built surface behind.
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
  // Three agent radii, but at least 1: radius 0.5 gives 1.5, radius 0.2 gives 1.
  data->crowdMaxRadius = std::max(1.0f, agentRadius * 3);
  int want = 0;
  for (NavMeshAgent* a : world_->agents()) want += a->gameObject().activeInHierarchy() ? 1 : 0;
  // Room for half as many agents again, and at least 64: 40 active agents give 64, 100 give 150.
  if (!data->createCrowd(std::max(64, want + want / 2))) return finish(false);
  // Must come before finish, which attaches the waiting agents to a surface that needs its mesh by
  // then.
  data_ = std::move(data);
  return finish(true);
}

}  // namespace engine

/*
 * Answers point, path and ray queries by choosing, through nearestSurface, the usable surface
 * closest to the start and then running Detour on that surface's data. Path and ray queries write
 * into buffers owned by the surface, so two of them must not run on one surface at once. The rest
 * keeps geometry callbacks by id and counts the allocations Detour makes.
 */
#include "engine/nav/navigation.h"

#include <DetourAlloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>

#include "engine/nav/nav_internal.h"

namespace engine {
namespace {

// Built on first use, so a source can also be added from another file's start-up code.
std::map<int, Navigation::GeometrySource>& sources() {
  static std::map<int, Navigation::GeometrySource> s;
  return s;
}
int g_nextSource = 1;

// Just the running total matters, so relaxed order is enough. Frees do not lower it.
std::atomic<long> g_libraryAllocs{0};
void* countedAlloc(size_t size, dtAllocHint) {
  g_libraryAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void plainFree(void* p) { std::free(p); }
// Detour allocates through this hook from start-up on.
[[maybe_unused]] const bool g_allocHooked = (dtAllocSetCustom(countedAlloc, plainFree), true);

// The usable surface with the mesh point nearest to p within the box p +- ext.
NavMeshSurface* nearestSurface(const Vec3& p, const Vec3& ext, dtPolyRef& ref, Vec3& out) {
  NavWorld* w = NavWorld::find(World::currentOrNull());
  if (!w) return nullptr;
  NavMeshSurface* best = nullptr;
  float bestD = 0;
  for (NavMeshSurface* s : w->surfaces()) {
    if (!s->usable()) continue;
    dtPolyRef r;
    Vec3 pt;
    if (!s->data()->nearest(p, ext, r, pt)) continue;
    const float d = math::distance(p, pt);
    // A tie keeps the earlier surface. ref and out stay unwritten when no surface qualifies.
    if (!best || d < bestD) best = s, bestD = d, ref = r, out = pt;
  }
  return best;
}

}  // namespace

float NavPath::length() const {
  float sum = 0;
  for (size_t i = 1; i < corners.size(); ++i) sum += math::distance(corners[i - 1], corners[i]);
  return sum;
}

bool Navigation::samplePosition(const Vec3& point, float maxDistance, Vec3& out) {
  // Written as a negation so that NaN is refused along with zero and negative distances.
  if (!(maxDistance > 0)) return false;
  dtPolyRef ref;
  Vec3 pt;
  // The box reaches past maxDistance at its corners: with 2, a mesh point off by 1.9 in both x and
  // z is inside the box but 2.69 away, so it is refused.
  if (!nearestSurface(point, Vec3(maxDistance), ref, pt) || math::distance(point, pt) > maxDistance) return false;
  out = pt;
  return true;
}

bool Navigation::calculatePath(const Vec3& from, const Vec3& to, NavPath& path) {
  path.clear();
  const Vec3 ext(2, 4, 2);
  dtPolyRef startRef, endRef;
  Vec3 start, end;
  NavMeshSurface* s = nearestSurface(from, ext, startRef, start);
  if (!s) return false;
  NavSurfaceData& d = *s->data();
  // The goal is looked up on the start's surface alone, because findPath works within one mesh.
  if (!d.nearest(to, ext, endRef, end)) return false;
  int npolys = 0;
  const dtStatus st = d.query->findPath(startRef, endRef, fv(start), fv(end), &d.filter, d.pathPolys.data(), &npolys,
                                        static_cast<int>(d.pathPolys.size()));
  if (dtStatusFailed(st) || npolys == 0) return false;
  // A partial path ends on the polygon nearest to the goal: aim at the closest point on it.
  if (d.pathPolys[npolys - 1] != endRef) d.query->closestPointOnPoly(d.pathPolys[npolys - 1], fv(to), &end.x, nullptr);
  int ncorners = 0;
  // Three floats per corner: the 768 floats of straight hold at most 256 corners.
  const int maxCorners = static_cast<int>(d.straight.size() / 3);
  d.query->findStraightPath(fv(start), fv(end), d.pathPolys.data(), npolys, d.straight.data(), nullptr, nullptr,
                            &ncorners, maxCorners);
  for (int i = 0; i < ncorners; ++i) path.corners.push_back(vf(&d.straight[i * 3]));
  const bool partial = d.pathPolys[npolys - 1] != endRef || dtStatusDetail(st, DT_PARTIAL_RESULT);
  path.status = partial ? NavPath::Status::Partial : NavPath::Status::Complete;
  return ncorners > 0;
}

bool Navigation::raycast(const Vec3& from, const Vec3& to, NavHit& hit) {
  dtPolyRef startRef;
  Vec3 start;
  NavMeshSurface* s = nearestSurface(from, Vec3(2, 4, 2), startRef, start);
  // Reset before the early returns, so a false result without a surface leaves zeros, not an old
  // hit.
  hit = NavHit{};
  if (!s) return false;
  NavSurfaceData& d = *s->data();
  float t = 0, normal[3] = {0, 0, 0};
  int npolys = 0;
  if (dtStatusFailed(d.query->raycast(startRef, fv(start), fv(to), &d.filter, &t, normal, d.pathPolys.data(), &npolys,
                                      static_cast<int>(d.pathPolys.size()))))
    return false;
  // Detour gives t as a share of the way, or a huge value when nothing blocks. From x 0 to x 10, t
  // = 0.4 puts the hit at x 4.
  const bool blocked = t <= 1;
  const Vec3 end = blocked ? start + (to - start) * t : to;
  hit.position = end;
  if (npolys > 0) {
    // Detour's ray ignores height, so y comes from the last polygon crossed. The straight line's y
    // stays if that lookup fails.
    float h = end.y;
    if (dtStatusSucceed(d.query->getPolyHeight(d.pathPolys[npolys - 1], fv(end), &h))) hit.position.y = h;
  }
  hit.normal = vf(normal);
  hit.distance = math::distance(start, hit.position);
  return blocked;
}

int Navigation::addGeometrySource(GeometrySource fn) {
  const int id = g_nextSource++;
  sources()[id] = std::move(fn);
  return id;
}

void Navigation::removeGeometrySource(int id) { sources().erase(id); }

// A callback must not remove its own source here: the loop still stands on that map entry.
void Navigation::collectSources(int layerMask, NavTriangles& out) {
  for (auto& [id, fn] : sources()) fn(layerMask, out);
}

long Navigation::libraryAllocations() { return g_libraryAllocs.load(std::memory_order_relaxed); }

}  // namespace engine

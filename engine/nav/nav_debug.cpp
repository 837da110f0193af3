/*
 * Turns a world's navigation state into coloured line segments. navigationDebugLines stops when
 * the world has no navigation; otherwise it draws the mesh of each surface that has one through
 * meshEdges, then one line per agent that is heading for a point. It appends to the caller's list
 * and changes nothing else.
 */
#include "engine/nav/nav_debug.h"

#include "engine/nav/nav_internal.h"

namespace engine {

namespace {
constexpr Color kEdge{0.2f, 0.6f, 1.0f, 1};
constexpr Color kToTarget{1.0f, 0.9f, 0.2f, 1};
constexpr float kLift = 0.05f;  // just above the ground so edges do not sink into it

void meshEdges(const dtNavMesh& mesh, DebugLines& out) {
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    // A tile slot with no header holds no mesh data, so its polygon array must not be read.
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      for (int v = 0; v < poly.vertCount; ++v) {
        const float* a = &tile->verts[static_cast<size_t>(poly.verts[v]) * 3];
        // The modulo closes the outline: with four vertices the last edge runs from 3 back to 0.
        const float* b = &tile->verts[static_cast<size_t>(poly.verts[(v + 1) % poly.vertCount]) * 3];
        out.push_back({vf(a) + Vec3(0, kLift, 0), vf(b) + Vec3(0, kLift, 0), kEdge});
      }
    }
  }
}
}  // namespace

void navigationDebugLines(World& w, DebugLines& out) {
  NavWorld* nw = NavWorld::find(&w);
  if (!nw) return;
  for (NavMeshSurface* s : nw->surfaces())
    if (const NavSurfaceData* d = s ? s->data() : nullptr; d && d->mesh) meshEdges(*d->mesh, out);
  for (NavMeshAgent* a : nw->agents()) {
    const dtCrowdAgent* ca = a ? nw->crowdAgent(*a) : nullptr;
    // In these two states targetPos is no destination, so there is no line to draw.
    if (!ca || !ca->active || ca->targetState == DT_CROWDAGENT_TARGET_NONE ||
        ca->targetState == DT_CROWDAGENT_TARGET_VELOCITY)
      continue;
    out.push_back({vf(ca->npos) + Vec3(0, kLift, 0), vf(ca->targetPos) + Vec3(0, kLift, 0), kToTarget});
  }
}

}  // namespace engine

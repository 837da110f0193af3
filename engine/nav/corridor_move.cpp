#include "engine/nav/corridor_move.h"

#include <DetourCommon.h>

namespace engine {
namespace {

// The first polygon of the corridor when target lies over it and the general move would keep
// the path as it is; null otherwise.
const dtPoly* firstPolyHolding(const dtPathCorridor& c, const float* target, const dtNavMesh& mesh,
                               const dtMeshTile*& tile) {
  const int n = c.getPathCount();
  if (n == 0 || !dtVisfinite(target) || !dtVisfinite(c.getPos())) return nullptr;
  const dtPolyRef* path = c.getPath();
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh.getTileAndPolyByRef(path[0], &tile, &poly)) || poly->getType() != DT_POLYTYPE_GROUND)
    return nullptr;
  // A path that comes back to its first polygon is cut there by the general move's merge.
  for (int i = 1; i < n; ++i)
    if (path[i] == path[0]) return nullptr;
  float verts[DT_VERTS_PER_POLYGON * 3];
  for (int i = 0; i < poly->vertCount; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
  return dtPointInPolygon(target, verts, poly->vertCount) ? poly : nullptr;
}

// The height of the polygon's detail triangle under p, tried in the mesh's own order.
bool detailHeight(const dtMeshTile& tile, const dtPoly& poly, const float* p, float& h) {
  const dtPolyDetail& pd = tile.detailMeshes[&poly - tile.polys];
  for (unsigned j = 0; j < pd.triCount; ++j) {
    const unsigned char* t = &tile.detailTris[(pd.triBase + j) * 4];
    const float* v[3];
    for (int k = 0; k < 3; ++k)
      v[k] = t[k] < poly.vertCount ? &tile.verts[poly.verts[t[k]] * 3]
                                   : &tile.detailVerts[(pd.vertBase + (t[k] - poly.vertCount)) * 3];
    if (dtClosestHeightPointTriangle(p, v[0], v[1], v[2], h)) return true;
  }
  return false;
}

}  // namespace

bool moveCorridor(dtPathCorridor& corridor, const float* target, dtNavMeshQuery& query, const dtQueryFilter& filter) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = firstPolyHolding(corridor, target, *query.getAttachedNavMesh(), tile);
  if (!poly) return corridor.movePosition(target, &query, &filter);
  // Over the first polygon the general move ends at target itself and keeps the path; the
  // height comes from the detail triangles, or from the query's edge fallback between them.
  float h = corridor.getPos()[1];
  if (!detailHeight(*tile, *poly, target, h)) query.getPolyHeight(corridor.getFirstPoly(), target, &h);
  // The corridor's position is its own (non-const) member, written as its move would write it.
  float* pos = const_cast<float*>(corridor.getPos());
  pos[0] = target[0];
  pos[1] = h;
  pos[2] = target[2];
  return true;
}

}  // namespace engine

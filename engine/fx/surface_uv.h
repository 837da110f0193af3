#pragma once
// Texture coordinates under a world point on a triangle mesh. A paint target on
// a mesh surface gets its UV lookup from here, so a ray hit (point and normal,
// from any ray cast) paints the spot that was hit:
//
//   setPaintSurface(*target, {positions, uvs, indices});  // once, same triangles as the collider
//   Painter::paint(hit.point, hit.normal, brush, target);  // at every hit
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class PaintTarget;

struct SurfaceMesh {
  std::vector<Vec3> positions;    // local to the painted object
  std::vector<Vec2> uvs;          // one per position
  std::vector<uint32_t> indices;  // three per triangle
};

// UV of the surface at a world point: among the triangles within maxDistance of
// the point (world units), the one that best faces along normal (either side;
// a zero normal accepts any), nearest first. False when no triangle is that close.
bool surfaceUV(const SurfaceMesh& mesh, const Mat4& localToWorld, const Vec3& point, const Vec3& normal,
               float maxDistance, Vec2& uv);

// Switches the target to mesh mapping and installs the lookup over this mesh,
// placed by the target object's transform as it is at each paint.
void setPaintSurface(PaintTarget& target, SurfaceMesh mesh, float maxDistance = 0.05f);

}  // namespace engine

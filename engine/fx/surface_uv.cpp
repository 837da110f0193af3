/*
 * Finds a texture coordinate by scanning the whole triangle list in world space, with no
 * acceleration structure, so the cost of a lookup grows with the mesh. Each triangle gives its
 * nearest point as three weights, and the same weights then blend the corner UVs. The paint target
 * keeps this search as a callback, which its paint call runs for mesh mapping.
 */
#include "engine/fx/surface_uv.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/fx/texture_paint.h"

namespace engine {

namespace {

// Barycentric weights of the point of triangle abc nearest to p.
Vec3 nearestWeights(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return {1, 0, 0};
  const Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return {0, 1, 0};
  // Not above zero when p projects outside edge ab. For a=(0,0), b=(1,0), c=(0,1), p=(0.25,-1):
  // d1=0.25, d3=-0.75, vc=-1, so v=0.25 and the weights are 0.75, 0.25, 0.
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    const float v = d1 / (d1 - d3);
    return {1 - v, v, 0};
  }
  const Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return {0, 0, 1};
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    const float w = d2 / (d2 - d6);
    return {1 - w, 0, w};
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return {0, 1 - w, w};
  }
  // The caller skips triangles of almost no area, whose sum here would be zero.
  const float denom = 1 / (va + vb + vc);
  const float v = vb * denom, w = vc * denom;
  return {1 - v - w, v, w};
}

}  // namespace

bool surfaceUV(const SurfaceMesh& mesh, const Mat4& localToWorld, const Vec3& point, const Vec3& normal,
               float maxDistance, Vec2& uv) {
  const size_t n = mesh.positions.size();
  if (mesh.uvs.size() != n) return false;
  const float normalLength = glm::length(normal);
  const Vec3 wanted = normalLength > 1e-6f ? normal / normalLength : Vec3(0);
  float bestFacing = -1, bestDistance = 0;
  bool found = false;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    // Corners go to world space first so that maxDistance stays in world units under a scaled
    // object.
    const Vec3 a = Vec3(localToWorld * Vec4(mesh.positions[i0], 1));
    const Vec3 b = Vec3(localToWorld * Vec4(mesh.positions[i1], 1));
    const Vec3 c = Vec3(localToWorld * Vec4(mesh.positions[i2], 1));
    const Vec3 cross = glm::cross(b - a, c - a);
    const float area = glm::length(cross);
    if (area < 1e-12f) continue;
    const Vec3 w = nearestWeights(point, a, b, c);
    const float distance = glm::length(a * w.x + b * w.y + c * w.z - point);
    if (distance > maxDistance) continue;
    // With no normal each triangle scores 1, leaving distance to decide. Scores within 1e-3, such
    // as 0.9995 and 1, also count as a tie.
    const float facing = wanted == Vec3(0) ? 1 : std::fabs(glm::dot(cross / area, wanted));
    // Where faces meet (a box edge) the normal tells which one was hit.
    const bool better =
        !found || facing > bestFacing + 1e-3f || (std::fabs(facing - bestFacing) <= 1e-3f && distance < bestDistance);
    if (!better) continue;
    found = true;
    bestFacing = facing;
    bestDistance = distance;
    uv = mesh.uvs[i0] * w.x + mesh.uvs[i1] * w.y + mesh.uvs[i2] * w.z;
  }
  return found;
}

void setPaintSurface(PaintTarget& target, SurfaceMesh mesh, float maxDistance) {
  target.mapping = PaintMapping::MeshUV;
  // std::function needs a copyable callable; sharing the mesh keeps such copies cheap.
  auto shared = std::make_shared<const SurfaceMesh>(std::move(mesh));
  PaintTarget* self = &target;  // the lookup lives inside the target
  target.uvLookup = [shared, self, maxDistance](const Vec3& point, const Vec3& normal, Vec2& uv) {
    return surfaceUV(*shared, self->transform().localToWorld(), point, normal, maxDistance, uv);
  };
}

}  // namespace engine

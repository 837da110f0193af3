/*
 * Turns simple shapes and triangle lists into one world-space triangle soup for the mesh builder.
 * NavShapeFields::appendTo picks a generator by shape; box, disc and plane make local vertices and
 * indices, and all of them end in addTriangles, which applies the matrix and appends. Winding
 * carries meaning throughout: a triangle's normal has to point out of the solid, or a floor would
 * face down.
 */
#include "engine/nav/nav_geometry.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/fields.h"
#include "engine/core/registry.h"

namespace engine {

HW_COMPONENT(NavGeometry);

namespace {
Vec3 apply(const Mat4& m, const Vec3& p) { return Vec3(m * Vec4(p, 1)); }
}  // namespace

// Triangles are wound so that cross(b - a, c - a) points out of the solid (up for a floor).
void NavTriangles::addTriangles(const Vec3* verts, int vertexCount, const int* tris, int indexCount,
                                const Mat4& toWorld) {
  // Incoming indices count from 0 within their own shape, so they are shifted past the vertices
  // already stored: with 24 present, local index 2 becomes 26.
  const int base = static_cast<int>(vertices.size());
  // A negative determinant, as from scale (-1, 1, 1), turns triangles inside out; swapping b and c
  // below restores the outward normal.
  const bool mirrored = glm::determinant(glm::mat3(toWorld)) < 0;
  vertices.reserve(vertices.size() + vertexCount);
  for (int i = 0; i < vertexCount; ++i) vertices.push_back(apply(toWorld, verts[i]));
  indices.reserve(indices.size() + indexCount);
  // Leftover indices that do not fill a triangle are ignored: 7 indices give two triangles.
  for (int i = 0; i + 2 < indexCount; i += 3) {
    const int a = tris[i], b = tris[i + 1], c = tris[i + 2];
    // A triangle with an index out of range is dropped whole, while the vertices stay.
    if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    indices.push_back(base + a);
    indices.push_back(base + (mirrored ? c : b));
    indices.push_back(base + (mirrored ? b : c));
  }
}

void NavTriangles::addBox(const Mat4& toWorld, const Vec3& center, const Vec3& size) {
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  Vec3 v[24];
  int t[36];
  int nv = 0, nt = 0;
  // Three axes times two signs give 6 faces of 4 vertices and 6 indices, which fills the 24 and 36
  // slots exactly.
  for (int axis = 0; axis < 3; ++axis) {
    // u x w = n for the positive face, so the quads below face outward.
    const Vec3 n = axes[axis], u0 = axes[(axis + 1) % 3], w0 = axes[(axis + 2) % 3];
    for (float sign : {1.0f, -1.0f}) {
      // Swapping u and w reverses their cross product, so the negative face also looks outward.
      const Vec3 u = (sign > 0 ? u0 : w0), w = (sign > 0 ? w0 : u0);
      const Vec3 c = center + n * sign * h;
      const Vec3 du = u * h, dw = w * h;
      v[nv + 0] = c - du - dw;
      v[nv + 1] = c + du - dw;
      v[nv + 2] = c + du + dw;
      v[nv + 3] = c - du + dw;
      for (int k : {0, 1, 2, 0, 2, 3}) t[nt++] = nv + k;
      nv += 4;
    }
  }
  addTriangles(v, nv, t, nt, toWorld);
}

void NavTriangles::addDisc(const Mat4& toWorld, const Vec3& center, float radius, float height, int segments) {
  // Fewer than 3 segments would enclose no area.
  segments = segments < 3 ? 3 : segments;
  std::vector<Vec3> v;
  std::vector<int> t;
  const float hh = height * 0.5f;
  const Vec3 top = center + Vec3(0, hh, 0), bottom = center - Vec3(0, hh, 0);
  auto rim = [&](const Vec3& c, int i) {
    const float a = 2 * math::kPi * static_cast<float>(i) / static_cast<float>(segments);
    // The angle runs from +z towards +x, so centre, point i, point i + 1 is wound to face up.
    return c + Vec3(radius * std::sin(a), 0, radius * std::cos(a));
  };
  v.push_back(top);
  for (int i = 0; i < segments; ++i) v.push_back(rim(top, i));
  for (int i = 0; i < segments; ++i) t.insert(t.end(), {0, 1 + i, 1 + (i + 1) % segments});
  if (height > 0) {
    const int b = static_cast<int>(v.size());
    v.push_back(bottom);
    for (int i = 0; i < segments; ++i) v.push_back(rim(bottom, i));
    for (int i = 0; i < segments; ++i) {
      const int j = (i + 1) % segments;
      // The rim order is reversed against the top fan so that this cap faces down.
      t.insert(t.end(), {b, b + 1 + j, b + 1 + i});                               // bottom, facing down
      t.insert(t.end(), {b + 1 + i, b + 1 + j, 1 + j, b + 1 + i, 1 + j, 1 + i});  // side, facing out
    }
  }
  addTriangles(v, t, toWorld);
}

void NavTriangles::addPlane(const Mat4& toWorld, const Vec3& center, const Vec2& size) {
  const Vec3 dx(size.x * 0.5f, 0, 0), dz(0, 0, size.y * 0.5f);
  // The corners run from -z to +z along -x first, which makes both triangles face up.
  const Vec3 v[4] = {center - dz - dx, center + dz - dx, center + dz + dx, center - dz + dx};
  const int t[6] = {0, 1, 2, 0, 2, 3};
  addTriangles(v, 4, t, 6, toWorld);
}

void NavShapeFields::appendTo(NavTriangles& out, const Mat4& m) const {
  switch (shape) {
    case NavShape::Box:
      out.addBox(m, center, size);
      break;
    case NavShape::Disc:
      out.addDisc(m, center, radius, height, segments);
      break;
    case NavShape::Plane:
      out.addPlane(m, center, Vec2(size.x, size.z));
      break;
    // The offset is applied before m, so center turns and scales with the object.
    case NavShape::Mesh: {
      // Local triangles offset by center.
      out.addTriangles(vertices, indices, m * glm::translate(Mat4(1), center));
      break;
    }
  }
}

}  // namespace engine

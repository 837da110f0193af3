#pragma once
// Walkable and blocking geometry the navigation mesh is built from. A NavGeometry
// on an object gives a simple shape (box, disc or cylinder, plane) or a triangle
// list set by code; a surface collects those on its layer mask in world space.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

// A world-space triangle soup handed to the mesh builder.
struct NavTriangles {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle; cross(b - a, c - a) points up on a floor

  // Appends triangles given in a local frame, moved into the world by toWorld.
  void addTriangles(const Vec3* verts, int vertexCount, const int* tris, int indexCount, const Mat4& toWorld = Mat4(1));
  void addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris, const Mat4& toWorld = Mat4(1)) {
    addTriangles(verts.data(), static_cast<int>(verts.size()), tris.data(), static_cast<int>(tris.size()), toWorld);
  }
  void addBox(const Mat4& toWorld, const Vec3& center, const Vec3& size);
  // A disc when height is 0, else a closed cylinder standing on its axis (y) around center.
  void addDisc(const Mat4& toWorld, const Vec3& center, float radius, float height, int segments = 32);
  void addPlane(const Mat4& toWorld, const Vec3& center, const Vec2& size);
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  void clear() {
    vertices.clear();
    indices.clear();
  }
};

enum class NavShape { Box, Disc, Plane, Mesh };
constexpr auto enumNames(NavShape) {
  return std::array{std::pair{"Box", NavShape::Box}, std::pair{"Disc", NavShape::Disc},
                    std::pair{"Plane", NavShape::Plane}, std::pair{"Mesh", NavShape::Mesh}};
}

// A shape's fields and its triangles, apart from any object: a surface reads them off
// a NavGeometry, and a bake made ahead reads them straight from a template's data.
struct NavShapeFields {
  NavShape shape = NavShape::Box;
  Vec3 center{0};
  Vec3 size{1};         // box: full extents; plane: x and z
  float radius = 0.5f;  // disc / cylinder
  float height = 0;     // disc / cylinder: 0 is a flat disc
  int segments = 32;    // disc / cylinder tessellation
  // Shape Mesh: local-space triangles set by code.
  std::vector<Vec3> vertices;
  std::vector<int> indices;

  template <class V>
  void reflect(V& v) {
    v("shape", shape);
    v("center", center);
    v("size", size);
    v("radius", radius);
    v("height", height);
    v("segments", segments);
    v("vertices", vertices);
    v("indices", indices);
  }
  // Adds the shape, placed in the world by toWorld.
  void appendTo(NavTriangles& out, const Mat4& toWorld) const;
};

class NavGeometry : public Component, public NavShapeFields {
 public:
  template <class V>
  void reflect(V& v) {
    NavShapeFields::reflect(v);
  }

  void setTriangles(std::vector<Vec3> verts, std::vector<int> tris) {
    shape = NavShape::Mesh;
    vertices = std::move(verts);
    indices = std::move(tris);
  }
  // Adds this shape in world space.
  void appendTo(NavTriangles& out) const { NavShapeFields::appendTo(out, transform().localToWorld()); }
};

}  // namespace engine

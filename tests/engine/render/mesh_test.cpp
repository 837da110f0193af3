// Procedural meshes: closed, outward-facing, the right size, flat or smooth as asked.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Builds meshes from parameter sets and checks their geometry against expected facts. Each Case
// pairs the parameters with the half extents they should give, and one parameterised test runs the
// same bounds, normal and winding checks over the whole table. Two further tests look at what the
// table does not: how flat and smooth shading share vertices, and which parameters count towards a
// mesh's cache key.
struct Case {
  const char* name;
  MeshParams params;
  Vec3 halfExtent;  // expected bounds: -halfExtent .. +halfExtent (y range for discs is 0)
  bool convex;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case is reported
// by its name instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

MeshParams make(MeshKind k, Vec3 size, float radius, float height, bool flat, int segments = 12) {
  MeshParams p;
  p.kind = k;
  p.size = size;
  p.radius = radius;
  p.height = height;
  p.flat = flat;
  p.segments = segments;
  return p;
}

class MeshShapes : public ::testing::TestWithParam<Case> {};

TEST_P(MeshShapes, BoundsNormalsAndWinding) {
  const Case& c = GetParam();
  MeshData m = buildMesh(c.params);
  ASSERT_GT(m.triangleCount(), 0);
  ASSERT_EQ(m.positions.size(), m.normals.size());
  ASSERT_EQ(m.positions.size(), m.uvs.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m.boundsMin[i], -c.halfExtent[i], 1e-4f) << c.name << " axis " << i;
    EXPECT_NEAR(m.boundsMax[i], c.halfExtent[i], 1e-4f) << c.name << " axis " << i;
  }
  Vec3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    uint32_t a = m.indices[t], b = m.indices[t + 1], d = m.indices[t + 2];
    // Checked before the indices are used, since an index past the end would read outside the
    // position array below.
    ASSERT_LT(std::max({a, b, d}), m.positions.size());
    // The cross product points out of the side from which a, b, d run counter-clockwise, and its
    // length is twice the triangle's area. Zero length therefore means a collapsed triangle, which
    // must stop the test before normalize divides by it.
    Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[d] - m.positions[a]);
    ASSERT_GT(glm::length(face), 0) << c.name << " degenerate triangle " << t / 3;
    face = glm::normalize(face);
    for (uint32_t v : {a, b, d}) {
      EXPECT_NEAR(glm::length(m.normals[v]), 1, 1e-4f);
      // Winding agrees with the shading normal; flat shading uses the face normal itself.
      EXPECT_GT(glm::dot(face, m.normals[v]), c.params.flat ? 0.9999f : 0.0f) << c.name << " triangle " << t / 3;
    }
    // On a convex shape each face points away from the centre. A torus breaks this rule, as the
    // triangles around its hole face the middle, so it is listed as not convex.
    if (c.convex) {
      Vec3 mid = (m.positions[a] + m.positions[b] + m.positions[d]) / 3.0f;
      EXPECT_GE(glm::dot(face, mid - centre), -1e-4f) << c.name << " triangle " << t / 3 << " faces inward";
    }
  }
}

// Half extents follow from the parameters: size {2, 1, 4} gives {1, 0.5, 2}. A capsule's height
// includes its round ends, so height 3 reaches 1.5 up and down. A torus's radius runs to the
// middle of its tube: radius 1 reaches 1 + 0.15 = 1.15.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, MeshShapes,
    ::testing::Values(Case{"box", make(MeshKind::Box, {2, 1, 4}, 0, 0, true), {1, 0.5f, 2}, true},
                      Case{"ramp", make(MeshKind::Ramp, {2, 1, 4}, 0, 0, true), {1, 0.5f, 2}, true},
                      Case{"sphere_flat", make(MeshKind::Sphere, {}, 0.75f, 0, true), {0.75f, 0.75f, 0.75f}, true},
                      Case{"sphere_smooth", make(MeshKind::Sphere, {}, 0.75f, 0, false), {0.75f, 0.75f, 0.75f}, true},
                      Case{"capsule", make(MeshKind::Capsule, {}, 0.5f, 3, false), {0.5f, 1.5f, 0.5f}, true},
                      Case{"cylinder", make(MeshKind::Cylinder, {}, 1, 2, true), {1, 1, 1}, true},
                      Case{"cone", make(MeshKind::Cone, {}, 1, 2, false), {1, 1, 1}, true},
                      Case{"disc", make(MeshKind::Disc, {}, 3, 0, true), {3, 0, 3}, false},
                      Case{"torus", make(MeshKind::Torus, {}, 1, 0, false), {1.15f, 0.15f, 1.15f}, false},
                      Case{"plane", make(MeshKind::Plane, {4, 0, 2}, 0, 0, true), {2, 0, 1}, false},
                      Case{"quad", make(MeshKind::Quad, {2, 3, 0}, 0, 0, true), {1, 1.5f, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mesh, FlatShadingGivesEachTriangleItsOwnVertices) {
  MeshData smooth = buildMesh(make(MeshKind::Sphere, {}, 1, 0, false, 8));
  MeshData flat = buildMesh(make(MeshKind::Sphere, {}, 1, 0, true, 8));
  EXPECT_EQ(flat.triangleCount(), smooth.triangleCount());
  // One position per index means no vertex is shared, so each corner can carry its own face's
  // normal; the smooth sphere reuses vertices and has fewer.
  EXPECT_EQ(flat.positions.size(), flat.indices.size());
  EXPECT_LT(smooth.positions.size(), smooth.indices.size());
}

// The two spheres differ in size and in height (7 against 2), which a sphere does not use, so
// their normalised forms must compare and hash alike. Radius and flat do change the shape and must
// keep the keys apart.
TEST(Mesh, ParamsAKindIgnoresShareOneCacheKey) {
  MeshParams a = make(MeshKind::Sphere, {3, 3, 3}, 1, 7, true);
  MeshParams b = make(MeshKind::Sphere, {1, 2, 1}, 1, 2, true);
  EXPECT_EQ(a.normalised(), b.normalised());
  EXPECT_EQ(MeshParamsHash()(a.normalised()), MeshParamsHash()(b.normalised()));
  b.radius = 2;
  EXPECT_FALSE(a.normalised() == b.normalised());
  MeshParams c = a;
  c.flat = false;
  EXPECT_FALSE(a.normalised() == c.normalised());
}

}  // namespace

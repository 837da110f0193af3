/*
 * Builds the vertices, normals, texture coordinates, indices and bounds of simple solids and flat
 * shapes around the origin from one set of parameters. buildMesh first reduces the parameters to
 * canonical form, then appends flat faces or turned profiles to one MeshData. The helpers only
 * append and take little care over winding; a final pass settles it from the normals, and only
 * then may triangles be split for flat shading. Bounds come last, from the finished vertices.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

namespace {

constexpr float kTau = 2 * math::kPi;

// A point of a profile turned around the y axis: radius, height, the normal
// in the (radial, y) plane and the v texture coordinate.
struct ProfilePoint {
  float r, y, nr, ny, v;
};

void addVertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
}

// Surface of revolution: one ring of vertices per profile point, joined into quads.
void lathe(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  const uint32_t rows = static_cast<uint32_t>(profile.size());
  // Inclusive on purpose: the last column repeats the first one's place but has u = 1 instead of
  // 0, so the texture does not run backwards across the closing quad.
  for (int j = 0; j <= segments; ++j) {
    float a = kTau * static_cast<float>(j) / segments;
    float c = std::cos(a), s = std::sin(a);
    for (const ProfilePoint& p : profile)
      addVertex(m, {p.r * c, p.y, p.r * s}, math::normalized(Vec3(p.nr * c, p.ny, p.nr * s)),
                {static_cast<float>(j) / segments, p.v});
  }
  for (int j = 0; j < segments; ++j)
    for (uint32_t i = 0; i + 1 < rows; ++i) {
      // Vertices lie column by column, so a + rows is the same profile point one step round. With
      // base 0, rows 2, j 1 and i 0, the corners are a 2, b 3, c 4, d 5.
      uint32_t a = base + j * rows + i, b = a + 1, c = a + rows, d = c + 1;
      m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    }
}

// The corners go origin, +u, +u+v, +v, and u and v also set the texture's directions. u x v need
// not point along n, as on the box's +x face, because orient() turns such triangles round later; n
// itself must be right.
void quadFace(MeshData& m, Vec3 origin, Vec3 u, Vec3 v, Vec3 n) {
  uint32_t b = static_cast<uint32_t>(m.positions.size());
  addVertex(m, origin, n, {0, 0});
  addVertex(m, origin + u, n, {1, 0});
  addVertex(m, origin + u + v, n, {1, 1});
  addVertex(m, origin + v, n, {0, 1});
  m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

void triFace(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
  uint32_t i = static_cast<uint32_t>(m.positions.size());
  addVertex(m, a, n, {0, 0});
  addVertex(m, b, n, {1, 0});
  addVertex(m, c, n, {0, 1});
  m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
}

// Faces share no corners, 24 vertices in all, so each keeps its own normal and the edges stay
// hard.
void box(MeshData& m, Vec3 s) {
  Vec3 h = s * 0.5f;
  quadFace(m, {h.x, -h.y, -h.z}, {0, 0, s.z}, {0, s.y, 0}, {1, 0, 0});
  quadFace(m, {-h.x, -h.y, h.z}, {0, 0, -s.z}, {0, s.y, 0}, {-1, 0, 0});
  quadFace(m, {-h.x, h.y, -h.z}, {s.x, 0, 0}, {0, 0, s.z}, {0, 1, 0});
  quadFace(m, {-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, 0, -s.z}, {0, -1, 0});
  quadFace(m, {h.x, -h.y, h.z}, {-s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1});
  quadFace(m, {-h.x, -h.y, -h.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1});
}

void ramp(MeshData& m, Vec3 s) {
  Vec3 h = s * 0.5f;
  // Perpendicular to the slope's rising edge (0, s.y, s.z). For s.y 3 and s.z 4 the edge is (0, 3,
  // 4) and the normal (0, 0.8, -0.6).
  Vec3 slopeN = math::normalized(Vec3(0, s.z, -s.y));
  quadFace(m, {-h.x, -h.y, -h.z}, {s.x, 0, 0}, {0, s.y, s.z}, slopeN);              // slope
  quadFace(m, {-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, 0, -s.z}, {0, -1, 0});            // bottom
  quadFace(m, {-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1});              // back wall
  triFace(m, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {1, 0, 0});      // right side
  triFace(m, {-h.x, -h.y, -h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {-1, 0, 0});  // left side
}

// Appends rings + 1 points, both end angles included. Angles are measured from the equator, so
// -pi/2 is the bottom pole and pi/2 the top.
void hemisphereRings(std::vector<ProfilePoint>& out, float radius, float yOffset, float from, float to, int rings,
                     float v0, float v1) {
  for (int i = 0; i <= rings; ++i) {
    float t = static_cast<float>(i) / rings;
    float phi = from + (to - from) * t;
    float c = std::cos(phi), s = std::sin(phi);
    out.push_back({radius * c, yOffset + radius * s, c, s, v0 + (v1 - v0) * t});
  }
}

// Each triangle gets its own three vertices and its face normal.
void flatten(MeshData& m) {
  MeshData f;
  f.positions.reserve(m.indices.size());
  f.normals.reserve(m.indices.size());
  f.uvs.reserve(m.indices.size());
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    // The normal follows the winding, so orient() must have run: a reversed triangle would face
    // inwards and a degenerate one has no direction to normalise.
    Vec3 n = math::normalized(glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]));
    uint32_t base = static_cast<uint32_t>(f.positions.size());
    for (uint32_t i : {a, b, c}) addVertex(f, m.positions[i], n, m.uvs[i]);
    f.indices.insert(f.indices.end(), {base, base + 1, base + 2});
  }
  m.positions = std::move(f.positions);
  m.normals = std::move(f.normals);
  m.uvs = std::move(f.uvs);
  m.indices = std::move(f.indices);
}

// Drops degenerate triangles (pole and apex rings) and turns every triangle so
// that its winding agrees with the normals it was built with.
void orient(MeshData& m) {
  std::vector<uint32_t> kept;
  kept.reserve(m.indices.size());
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    Vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // The cross product's length is twice the area, so this drops triangles under about 5e-8
    // square units. Where a ring shrinks to a point, one triangle of each quad goes and the other
    // stays.
    if (glm::dot(n, n) < 1e-14f) continue;
    Vec3 hint = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(n, hint) < 0) std::swap(b, c);
    kept.insert(kept.end(), {a, b, c});
  }
  m.indices = std::move(kept);
}

}  // namespace

// Fields that a kind does not use go back to fixed values, so two boxes differing only in radius
// or segments come out equal. buildMesh relies on the segment clamp too: turned shapes get 3 to
// 256, so 1 becomes 3 and lathe never divides by zero.
MeshParams MeshParams::normalised() const {
  MeshParams n;
  n.kind = kind;
  n.flat = flat;
  switch (kind) {
    case MeshKind::Box:
    case MeshKind::Ramp:
      n.size = size;
      n.flat = true;  // faces are flat already
      n.segments = 0;
      break;
    case MeshKind::Plane:
      n.size = {size.x, 0, size.z};
      n.flat = true;
      n.segments = 0;
      break;
    case MeshKind::Quad:
      n.size = {size.x, size.y, 0};
      n.flat = true;
      n.segments = 0;
      break;
    case MeshKind::Sphere:
      n.radius = radius;
      n.segments = segments;
      break;
    case MeshKind::Disc:
      n.radius = radius;
      n.segments = segments;
      n.flat = true;
      break;
    case MeshKind::Capsule:
    case MeshKind::Cylinder:
    case MeshKind::Cone:
      n.radius = radius;
      n.height = height;
      n.segments = segments;
      break;
    case MeshKind::Torus:
      n.radius = radius;
      n.tube = tube;
      n.segments = segments;
      break;
  }
  if (n.kind != MeshKind::Box && n.kind != MeshKind::Ramp && n.kind != MeshKind::Plane && n.kind != MeshKind::Quad) {
    n.size = Vec3(1);
    n.segments = std::clamp(n.segments, 3, 256);
  }
  if (n.kind == MeshKind::Box || n.kind == MeshKind::Ramp || n.kind == MeshKind::Plane || n.kind == MeshKind::Quad) {
    n.radius = 0.5f;
  }
  if (n.kind != MeshKind::Capsule && n.kind != MeshKind::Cylinder && n.kind != MeshKind::Cone) n.height = 1;
  if (n.kind != MeshKind::Torus) n.tube = 0.15f;
  return n;
}

// Hashes the fields as they stand, so differing descriptions of one shape are sure to hash alike
// only after normalised().
size_t MeshParamsHash::operator()(const MeshParams& p) const {
  size_t h = std::hash<int>()(static_cast<int>(p.kind));
  auto mix = [&h](float v) { h ^= std::hash<float>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(p.size.x), mix(p.size.y), mix(p.size.z), mix(p.radius), mix(p.height), mix(p.tube);
  mix(static_cast<float>(p.segments)), mix(p.flat ? 1.f : 0.f);
  return h;
}

MeshData buildMesh(const MeshParams& in) {
  const MeshParams p = in.normalised();
  MeshData m;
  const int seg = p.segments;
  // Kept above zero because the disc's texture coordinates divide by it and the cone's side normal
  // needs a length.
  const float r = std::max(p.radius, 1e-4f);
  const float hh = p.height * 0.5f;
  switch (p.kind) {
    case MeshKind::Box:
      box(m, p.size);
      break;
    case MeshKind::Ramp:
      ramp(m, p.size);
      break;
    case MeshKind::Plane:
      quadFace(m, {-p.size.x * 0.5f, 0, -p.size.z * 0.5f}, {p.size.x, 0, 0}, {0, 0, p.size.z}, {0, 1, 0});
      break;
    case MeshKind::Quad:
      quadFace(m, {-p.size.x * 0.5f, -p.size.y * 0.5f, 0}, {p.size.x, 0, 0}, {0, p.size.y, 0}, {0, 0, -1});
      break;
    case MeshKind::Sphere: {
      std::vector<ProfilePoint> prof;
      hemisphereRings(prof, r, 0, -math::kPi / 2, math::kPi / 2, std::max(2, seg / 2), 0, 1);
      lathe(m, prof, seg);
      break;
    }
    case MeshKind::Capsule: {
      // Half the straight part: height 2 and radius 0.5 give 0.5, with the caps' centres at y -0.5
      // and 0.5. The quads between the two equator rings form the wall. If height is at most 2r
      // the rings coincide, orient() drops the empty wall and a sphere remains.
      float body = std::max(p.height - 2 * r, 0.0f) * 0.5f;
      int rings = std::max(1, seg / 4);
      std::vector<ProfilePoint> prof;
      hemisphereRings(prof, r, -body, -math::kPi / 2, 0, rings, 0, 0.4f);
      hemisphereRings(prof, r, body, 0, math::kPi / 2, rings, 0.6f, 1);
      lathe(m, prof, seg);
      break;
    }
    // Three separate turns, so the rims have one vertex with the cap's normal and another with the
    // wall's, which keeps the edge sharp.
    case MeshKind::Cylinder:
      lathe(m, {{0, -hh, 0, -1, 0}, {r, -hh, 0, -1, 0}}, seg);
      lathe(m, {{r, -hh, 1, 0, 0}, {r, hh, 1, 0, 1}}, seg);
      lathe(m, {{r, hh, 0, 1, 1}, {0, hh, 0, 1, 1}}, seg);
      break;
    case MeshKind::Cone: {
      // Perpendicular to the side in the (radial, y) plane: height 4 and radius 3 give (0.8, 0.6).
      Vec2 side = glm::normalize(Vec2(p.height, r));
      lathe(m, {{0, -hh, 0, -1, 0}, {r, -hh, 0, -1, 0}}, seg);
      lathe(m, {{r, -hh, side.x, side.y, 0}, {0, hh, side.x, side.y, 1}}, seg);
      break;
    }
    case MeshKind::Disc:
      lathe(m, {{0, 0, 0, 1, 0}, {r, 0, 0, 1, 1}}, seg);
      // Planar texture coordinates, so painted ground textures map straight down.
      for (size_t i = 0; i < m.positions.size(); ++i)
        m.uvs[i] = {m.positions[i].x / (2 * r) + 0.5f, m.positions[i].z / (2 * r) + 0.5f};
      break;
    case MeshKind::Torus: {
      std::vector<ProfilePoint> prof;
      // A multiple of four, so the tube reaches its full height and width.
      int around = std::max(4, (seg / 2 + 3) / 4 * 4);
      for (int i = 0; i <= around; ++i) {
        float a = kTau * static_cast<float>(i) / around;
        prof.push_back(
            {r + p.tube * std::cos(a), p.tube * std::sin(a), std::cos(a), std::sin(a), static_cast<float>(i) / around});
      }
      lathe(m, prof, seg);
      break;
    }
  }
  // Must come before flatten(): this takes the winding from the normals, flatten() takes the
  // normals from the winding.
  orient(m);
  // Boxes and ramps already have separate corners per face; splitting a box would only raise it
  // from 24 vertices to 36.
  if (p.flat && p.kind != MeshKind::Box && p.kind != MeshKind::Ramp) flatten(m);
  if (!m.positions.empty()) {
    // Starts from a real vertex so the origin is not counted by default. The bounds fit the
    // facets, not the ideal shape: a 3-segment sphere spans x from -r/2 to r.
    m.boundsMin = m.boundsMax = m.positions[0];
    for (const Vec3& v : m.positions) {
      m.boundsMin = glm::min(m.boundsMin, v);
      m.boundsMax = glm::max(m.boundsMax, v);
    }
  }
  return m;
}

}  // namespace engine

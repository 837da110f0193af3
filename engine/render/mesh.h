#pragma once
// Procedural low-poly meshes built in code. Every shape is centred on its
// origin (discs and planes lie in y = 0 facing up); flat shading gives each
// triangle its own normal, smooth shading shares normals across faces.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Cone, Disc, Torus, Ramp, Plane, Quad };

constexpr auto enumNames(MeshKind) {
  return std::array{std::pair{"box", MeshKind::Box},         std::pair{"sphere", MeshKind::Sphere},
                    std::pair{"capsule", MeshKind::Capsule}, std::pair{"cylinder", MeshKind::Cylinder},
                    std::pair{"cone", MeshKind::Cone},       std::pair{"disc", MeshKind::Disc},
                    std::pair{"torus", MeshKind::Torus},     std::pair{"ring", MeshKind::Torus},
                    std::pair{"ramp", MeshKind::Ramp},       std::pair{"plane", MeshKind::Plane},
                    std::pair{"quad", MeshKind::Quad}};
}

// What shapes a mesh. Each kind reads only the fields it needs:
//   box, ramp: size (a ramp rises from -z to +z); plane: size.x by size.z; quad: size.x by size.y
//   sphere, disc: radius; capsule, cylinder, cone: radius and height (along y)
//   torus: radius (to the tube centre) and tube (tube radius)
// segments: divisions around (spheres use half as many rings).
struct MeshParams {
  MeshKind kind = MeshKind::Box;
  Vec3 size{1};
  float radius = 0.5f;
  float height = 1;
  float tube = 0.15f;
  int segments = 12;
  bool flat = true;

  // The same params with the fields this kind ignores set to defaults, so that
  // equal shapes share one cache entry.
  MeshParams normalised() const;
  bool operator==(const MeshParams&) const = default;
};

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;  // triangles; cross(b - a, c - a) points outward
  Vec3 boundsMin{0}, boundsMax{0};
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
};

MeshData buildMesh(const MeshParams& params);

struct MeshParamsHash {
  size_t operator()(const MeshParams& p) const;
};

}  // namespace engine

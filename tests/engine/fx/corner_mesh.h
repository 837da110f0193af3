#pragma once
// Two faces of a unit box meeting at an edge, each with its own half of the UV
// square: the top (y = 1) maps to u = x / 2, v = z; the front (z = 1) to
// u = 0.5 + x / 2, v = y. The edge is y = 1, z = 1.
#include <vector>

#include "engine/fx/surface_uv.h"

namespace fxtest {

inline engine::SurfaceMesh cornerMesh() {
  using engine::Vec2;
  using engine::Vec3;
  engine::SurfaceMesh m;
  m.positions = {Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(1, 1, 1), Vec3(0, 1, 1),   // top
                 Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(0, 1, 1)};  // front
  m.uvs = {Vec2(0, 0), Vec2(0.5f, 0), Vec2(0.5f, 1), Vec2(0, 1), Vec2(0.5f, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0.5f, 1)};
  // Outward winding: up for the top, +z for the front.
  m.indices = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7};
  return m;
}

}  // namespace fxtest

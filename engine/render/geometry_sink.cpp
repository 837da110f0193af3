/*
 * Takes batches from a pool, reusing the first used_ slots before allocating more, and appends
 * quads to them as two indexed triangles.
 */
#include <memory>

#include "engine/render/renderer.h"

namespace engine {

GeometryBatch& GeometrySink::batch(int texture, BlendMode blend, bool lit) {
  if (used_ == batches_.size()) batches_.push_back(std::make_unique<GeometryBatch>());
  GeometryBatch& b = *batches_[used_++];
  b.texture = texture;
  b.blend = blend;
  b.lit = lit;
  b.depthWrite = blend == BlendMode::Opaque;
  // clear keeps the vectors' capacity, so a reused batch seldom allocates.
  b.vertices.clear();
  b.indices.clear();
  b.hasSortPoint = false;
  b.specular = 0;
  b.shininess = 32;
  b.groundDecal = false;
  b.clip = Vec4(0);
  b.sortPoint = Vec3(0);
  return b;
}

void GeometrySink::quad(GeometryBatch& b, const Vec3 c[4], Vec2 uvMin, Vec2 uvMax, const Color& col, Vec3 normal) {
  uint32_t base = static_cast<uint32_t>(b.vertices.size());
  const Vec2 uv[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  for (int i = 0; i < 4; ++i) b.vertices.push_back({c[i], normal, uv[i], col});
  // Both triangles wind c0, c1, c2, c3, so the corner order decides the facing.
  b.indices.insert(b.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace engine

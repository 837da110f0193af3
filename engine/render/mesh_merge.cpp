/*
 * Turns mesh instances into world-space triangles on the CPU and groups them by draw state index,
 * sidedness and emission. MeshMerger::add() finds or opens the batch for that key, and
 * appendInstance() then writes into it. Batches below used_ belong to the current pass; the rest
 * are spares.
 */
#include "engine/render/mesh_merge.h"

#include <algorithm>

namespace engine {

void appendInstance(const MeshData& mesh, const Instance& inst, std::vector<DynamicVertex>& vertices,
                    std::vector<uint32_t>& indices) {
  const Mat4& model = inst.model;
  const glm::mat3 m(model);
  // The normal matrix for rotation times scale, as the lit vertex shader forms it.
  const Vec3 s2 = glm::max(Vec3(glm::dot(m[0], m[0]), glm::dot(m[1], m[1]), glm::dot(m[2], m[2])), Vec3(1e-8f));
  const Color tint{inst.color.r, inst.color.g, inst.color.b, inst.color.a};
  const auto base = static_cast<uint32_t>(vertices.size());
  // Dividing by squared scale before applying m leaves the inverse scale: at x scale 2, normal x 1
  // becomes 1 / 4 * 2 = 0.5, so normals need not be unit length.
  for (size_t i = 0; i < mesh.positions.size(); ++i)
    vertices.push_back({Vec3(model * Vec4(mesh.positions[i], 1)), m * (mesh.normals[i] / s2), mesh.uvs[i], tint});
  // With 24 vertices already present, mesh index 2 becomes 26.
  for (uint32_t k : mesh.indices) indices.push_back(base + k);
}

void MeshMerger::add(int state, bool doubleSided, const Instance& inst, const MeshData& mesh) {
  const Vec4& emission = inst.emission;
  auto same = [&](const std::unique_ptr<MergedBatch>& b) {
    return b->state == state && b->doubleSided == doubleSided && b->emission == emission;
  };
  auto end = batches_.begin() + static_cast<std::ptrdiff_t>(used_);
  auto it = std::find_if(batches_.begin(), end, same);
  if (it == end) {
    if (used_ == batches_.size()) batches_.push_back(std::make_unique<MergedBatch>());
    MergedBatch& b = *batches_[used_++];
    b.state = state;
    b.doubleSided = doubleSided;
    b.emission = emission;
    // A reused batch still holds an earlier pass's triangles.
    b.vertices.clear();
    b.indices.clear();
    it = batches_.begin() + static_cast<std::ptrdiff_t>(used_ - 1);
  }
  appendInstance(mesh, inst, (*it)->vertices, (*it)->indices);
}

}  // namespace engine

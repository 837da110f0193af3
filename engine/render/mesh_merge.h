#pragma once
// Merged batches (private to engine/render): small runs of mesh instances that
// share a draw state become one run of world-space triangles in the streamed
// geometry buffers, so meshes of different shapes share one draw call. What the
// lit vertex shader does per instance (model matrix, normal matrix, tint) is
// done here once on the CPU; the merged run is drawn with an identity model.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/gl_resources.h"

namespace engine {

// Everything that splits a draw call besides the mesh.
struct DrawState {
  int texture = 0;
  bool unlit = false;
  bool receiveShadows = true;
  float specular = 0, shininess = 32;
  Vec2 tiling{1};
  bool operator==(const DrawState&) const = default;
};

struct MergedBatch {
  int state = 0;  // the scene pass's draw state index
  bool doubleSided = false;
  Vec4 emission{0};
  std::vector<DynamicVertex> vertices;
  std::vector<uint32_t> indices;
  DynRange range;  // where the batch went in the streamed buffers
};

// Appends one instance of a mesh as world-space triangles, its tint as the vertex colour.
void appendInstance(const MeshData& mesh, const Instance& inst, std::vector<DynamicVertex>& vertices,
                    std::vector<uint32_t>& indices);

class MeshMerger {
 public:
  // Forgets last pass's batches, keeping their storage.
  void clear() { used_ = 0; }
  // Adds an instance to the batch of its key (made on first use this pass).
  void add(int state, bool doubleSided, const Instance& inst, const MeshData& mesh);

  size_t size() const { return used_; }
  MergedBatch& at(size_t i) { return *batches_[i]; }

 private:
  std::vector<std::unique_ptr<MergedBatch>> batches_;
  size_t used_ = 0;
};

}  // namespace engine

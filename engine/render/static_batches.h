#pragma once
// Static batching (private to engine/render). Mesh renderers that have drawn the
// same way for a while (decor: trees, rocks, fences) are baked into world-space
// buffers that stay on the GPU: one draw call per look for the scene and one for
// the shadow map, with no work per frame but a comparison. A baked renderer that
// changes in any way (moves, recolours, switches off, goes away) leaves for good,
// and the rest is baked again without it. Blended renderers are never baked: they
// are drawn far to near.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/mesh_merge.h"

namespace engine {

class MeshRenderer;

struct BakedBatch {
  DrawState state;
  bool doubleSided = false;
  Vec4 emission{0};
  int layer = 0;
  int renderers = 0;
  DynRange range;
};

class StaticBatches {
 public:
  // Frames a renderer must draw unchanged before it is baked.
  static constexpr int kSettleFrames = 30;

  // Once a frame before any pass: compares every enabled renderer with how it
  // drew last frame and bakes again when the baked set changed.
  void update(GlResources& gl, unsigned serial);
  // Whether a baked batch draws r this frame (so the passes leave it out).
  bool holds(const MeshRenderer& r) const;

  const std::vector<BakedBatch>& scene() const { return scene_; }
  const DynRange& shadowCasters() const { return shadow_; }
  uint64_t bakes() const { return bakes_; }

 private:
  // Everything that decides how a renderer draws.
  struct Look {
    int mesh = -1;
    Mat4 model{1};
    Vec4 color{1}, emission{0};
    DrawState state;
    bool transparent = false, castShadows = true;
    int layer = 0;
    bool operator==(const Look&) const = default;
  };
  struct Entry {
    Look look;
    int unchanged = 0;   // frames in a row
    bool moved = false;  // changed after being baked: never baked again
    uint64_t seen = 0;
    uint64_t id = 0;  // in order of first sight, so bakes do not depend on addresses
    bool baked() const { return !moved && !look.transparent && unchanged >= kSettleFrames; }
  };
  static Look lookOf(GlResources& gl, MeshRenderer& r);
  void bake(GlResources& gl);

  std::unordered_map<const MeshRenderer*, Entry> entries_;
  std::vector<BakedBatch> scene_;
  // What a bake works in, kept for its room: a bake while play goes on allocates nothing.
  std::vector<const Entry*> baking_;
  std::vector<size_t> batchOf_;  // the scene batch of each entry being baked
  std::vector<DynamicVertex> vertices_;
  std::vector<uint32_t> indices_;
  DynRange shadow_;
  uint64_t frame_ = 0, stamp_ = 0, bakes_ = 0, nextId_ = 0;
};

}  // namespace engine

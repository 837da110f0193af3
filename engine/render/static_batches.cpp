#include "engine/render/static_batches.h"

#include <algorithm>

#include "engine/render/mesh_renderer.h"

namespace engine {

StaticBatches::Look StaticBatches::lookOf(GlResources& gl, MeshRenderer& r) {
  Look l;
  l.mesh = gl.meshOf(r);
  l.model = GlResources::modelOf(r);
  const Material& m = r.drawnMaterial();
  l.color = {m.color.r, m.color.g, m.color.b, m.color.a};
  l.emission = {m.emission.r, m.emission.g, m.emission.b, 0};
  l.state = {m.textureId(), m.unlit, r.receiveShadows, m.specular, m.shininess, m.tiling};
  l.transparent = m.transparent;
  l.castShadows = r.castShadows;
  l.layer = r.gameObject().layer;
  return l;
}

void StaticBatches::update(GlResources& gl, unsigned serial) {
  ++frame_;
  stamp_ = (uint64_t{serial} << 40) | frame_;
  bool changed = false;
  for (MeshRenderer* r : MeshRenderer::all()) {
    if (!r->isActiveAndEnabled()) continue;
    const Look now = lookOf(gl, *r);
    auto [it, fresh] = entries_.try_emplace(r);
    Entry& e = it->second;
    if (!fresh && e.id != r->drawCache.watched) {  // a new renderer where a gone one lived
      changed = changed || e.baked();
      e = Entry{};
      fresh = true;
    }
    if (fresh) e.id = r->drawCache.watched = (uint64_t{serial} << 40) | ++nextId_;
    if (fresh || !(e.look == now)) {
      if (!fresh && e.baked()) {
        e.moved = true;
        changed = true;
      }
      e.look = now;
      e.unchanged = 0;
    } else if (e.unchanged < kSettleFrames && ++e.unchanged == kSettleFrames && e.baked()) {
      changed = true;
    }
    e.seen = frame_;
    if (e.baked()) r->drawCache.baked = stamp_;
  }
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.seen == frame_) {
      ++it;
      continue;
    }
    changed = changed || it->second.baked();
    it = entries_.erase(it);
  }
  if (changed) bake(gl);
}

bool StaticBatches::holds(const MeshRenderer& r) const { return stamp_ != 0 && r.drawCache.baked == stamp_; }

// Builds every baked batch again and sends them in one buffer pair.
void StaticBatches::bake(GlResources& gl) {
  ++bakes_;
  std::vector<const Entry*> baked;
  for (const auto& [r, e] : entries_)
    if (e.baked()) baked.push_back(&e);
  // A fixed order, so that runs of one scene draw alike.
  std::sort(baked.begin(), baked.end(), [](const Entry* a, const Entry* b) { return a->id < b->id; });
  std::vector<const Look*> looks;
  looks.reserve(baked.size());
  for (const Entry* e : baked) looks.push_back(&e->look);

  scene_.clear();
  BakedBatch casters;
  for (const Look* l : looks) {
    const MeshData& mesh = gl.meshData[l->mesh];
    const bool doubleSided = gl.meshes[l->mesh].doubleSided;
    auto same = [&](const BakedBatch& b) {
      return b.state == l->state && b.doubleSided == doubleSided && b.emission == l->emission && b.layer == l->layer;
    };
    auto it = std::find_if(scene_.begin(), scene_.end(), same);
    if (it == scene_.end()) {
      scene_.push_back({l->state, doubleSided, l->emission, l->layer});
      it = scene_.end() - 1;
    }
    const Instance inst{l->model, l->color, l->emission};
    appendInstance(mesh, inst, it->vertices, it->indices);
    ++it->renderers;
    if (l->castShadows && !l->state.unlit) appendInstance(mesh, inst, casters.vertices, casters.indices);
  }

  std::vector<DynamicVertex> vertices;
  std::vector<uint32_t> indices;
  auto send = [&](BakedBatch& b) {
    // Indices are stored offset to the batch's vertices: OpenGL ES 3.0 has no base-vertex draw.
    b.range = {indices.size(), static_cast<GLsizei>(b.indices.size())};
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), b.vertices.begin(), b.vertices.end());
    for (uint32_t k : b.indices) indices.push_back(base + k);
    b.vertices = {};
    b.indices = {};
  };
  for (BakedBatch& b : scene_) send(b);
  send(casters);
  shadow_ = casters.range;
  gl.uploadBaked(vertices, indices);
}

}  // namespace engine

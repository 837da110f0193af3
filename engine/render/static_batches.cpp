/*
 * Watches how each enabled renderer draws and moves those that stay the same into shared vertex
 * and index buffers. Each update compares a renderer's current look with the stored one, counts
 * unchanged frames, and rebuilds everything at most once at its end if the baked set changed. It
 * also stamps the baked renderers, and holds reads that stamp, so update must run before a pass
 * asks.
 */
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
      // The map is keyed by address, so a reused address finds the old entry. If that entry was
      // baked, its geometry is still in the buffers and they must be rebuilt.
      changed = changed || e.baked();
      e = Entry{};
      fresh = true;
    }
    if (fresh) e.id = r->drawCache.watched = (uint64_t{serial} << 40) | ++nextId_;
    if (fresh || !(e.look == now)) {
      // The baked test has to come before unchanged is set to 0 below, since baked() depends on
      // that count.
      if (!fresh && e.baked()) {
        e.moved = true;
        changed = true;
      }
      e.look = now;
      e.unchanged = 0;
    } else if (e.unchanged < kSettleFrames && ++e.unchanged == kSettleFrames && e.baked()) {
      // Reached once per settling: a renderer first seen in frame 1 counts to 30 in frame 31 and
      // is baked in that same update.
      changed = true;
    }
    e.seen = frame_;
    if (e.baked()) r->drawCache.baked = stamp_;
  }
  // Entries not seen this frame belong to disabled or destroyed renderers. Their pointers may
  // dangle, so only the entry is read here, not its key.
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

// Builds every baked batch again and sends them in one buffer pair: the scene's
// batches one after another, then the shadow casters.
void StaticBatches::bake(GlResources& gl) {
  ++bakes_;
  baking_.clear();
  for (const auto& [r, e] : entries_)
    if (e.baked()) baking_.push_back(&e);
  // A fixed order, so that runs of one scene draw alike.
  std::sort(baking_.begin(), baking_.end(), [](const Entry* a, const Entry* b) { return a->id < b->id; });

  scene_.clear();
  batchOf_.clear();
  for (const Entry* e : baking_) {
    const Look& l = e->look;
    const bool doubleSided = gl.meshes[l.mesh].doubleSided;
    // Mesh, model and colour are not compared, because appendInstance receives them per renderer;
    // the rest must match to share one draw.
    auto same = [&](const BakedBatch& b) {
      return b.state == l.state && b.doubleSided == doubleSided && b.emission == l.emission && b.layer == l.layer;
    };
    auto it = std::find_if(scene_.begin(), scene_.end(), same);
    if (it == scene_.end()) {
      scene_.push_back({l.state, doubleSided, l.emission, l.layer});
      it = scene_.end() - 1;
    }
    ++it->renderers;
    batchOf_.push_back(static_cast<size_t>(it - scene_.begin()));
  }

  // Indices are stored offset to the whole buffer: OpenGL ES 3.0 has no base-vertex draw.
  vertices_.clear();
  indices_.clear();
  auto append = [&](const Look& l) {
    appendInstance(gl.meshData[l.mesh], Instance{l.model, l.color, l.emission}, vertices_, indices_);
  };
  for (size_t b = 0; b < scene_.size(); ++b) {
    scene_[b].range.firstIndex = indices_.size();
    for (size_t k = 0; k < baking_.size(); ++k)
      if (batchOf_[k] == b) append(baking_[k]->look);
    scene_[b].range.count = static_cast<GLsizei>(indices_.size() - scene_[b].range.firstIndex);
  }
  shadow_.firstIndex = indices_.size();
  // Appends these casters a second time, so that one contiguous index range draws them whatever
  // scene batch they belong to.
  for (const Entry* e : baking_)
    if (e->look.castShadows && !e->look.state.unlit) append(e->look);
  shadow_.count = static_cast<GLsizei>(indices_.size() - shadow_.firstIndex);
  gl.uploadBaked(vertices_, indices_);
}

}  // namespace engine

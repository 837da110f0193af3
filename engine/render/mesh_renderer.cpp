/*
 * Keeps enabled mesh renderers, lights and sprites in one list per type, which all() and main()
 * read, and settles which material a mesh is drawn with. OnEnable enlists a component; OnDisable
 * and the destructor delist it. A mesh renderer uses a shared material until material() is called
 * or a set colour is drawn, which gives it a copy of its own.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include "engine/core/enabled_list.h"
#include "engine/core/image.h"
#include "engine/core/registry.h"

namespace engine {
HW_DRAW_ONLY_COMPONENT(MeshRenderer);
HW_COMPONENT(Light);
HW_DRAW_ONLY_COMPONENT(SpriteRenderer);

namespace {
template <class T>
void enlist(T* c, bool& listed) {
  if (!listed) EnabledList<T>::edit().push_back(c);
  listed = true;
}
template <class T>
void delist(T* c, bool& listed) {
  // The flag makes a second call harmless, as when the destructor follows OnDisable.
  if (listed) EnabledList<T>::remove(c);
  listed = false;
}
}  // namespace

// ---- MeshRenderer ----

Material& MeshRenderer::material() {
  if (!own_) {
    own_ = std::make_shared<Material>(*sharedMaterial());
    // The colour is applied only when the copy is made; setting it later does not alter an
    // existing copy.
    if (color) own_->color = *color;
  }
  return *own_;
}

void MeshRenderer::shareOwnMaterialWith(MeshRenderer& other) {
  if (&other == this) return;
  // Creates own_ if needed; a null pointer would give the other renderer the default material.
  material();
  other.setSharedMaterial(own_);
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
  return shared_ ? shared_ : Material::defaultMaterial();
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
  shared_ = std::move(m);
  own_.reset();
  // A colour left set would make drawnMaterial() copy the new material and recolour it.
  color.reset();
}

const Material& MeshRenderer::drawnMaterial() {
  if (own_) return *own_;
  if (color) return material();
  return *sharedMaterial();
}

MeshParams MeshRenderer::params() const {
  MeshParams p;
  p.kind = mesh;
  p.size = size;
  p.radius = radius;
  p.height = height;
  p.tube = tube;
  p.segments = segments;
  p.flat = flat;
  return p;
}

void MeshRenderer::OnEnable() { enlist(this, listed_); }
void MeshRenderer::OnDisable() { delist(this, listed_); }
MeshRenderer::~MeshRenderer() { delist(this, listed_); }
const std::vector<MeshRenderer*>& MeshRenderer::all() { return EnabledList<MeshRenderer>::current(); }

// ---- Light ----

void Light::OnEnable() { enlist(this, listed_); }
void Light::OnDisable() { delist(this, listed_); }
Light::~Light() { delist(this, listed_); }
Light* Light::main() {
  auto& l = EnabledList<Light>::current();
  return l.empty() ? nullptr : l.front();
}

// ---- SpriteRenderer ----

int SpriteRenderer::textureId() const {
  // An id set by setTextureId() wins over the named texture; with neither, or an unknown name, the
  // result is 0.
  if (textureId_ >= 0) return textureId_;
  if (texture.empty()) return 0;
  int id = TextureStore::find(texture.name);
  return id < 0 ? 0 : id;
}

void SpriteRenderer::OnEnable() { enlist(this, listed_); }
void SpriteRenderer::OnDisable() { delist(this, listed_); }
SpriteRenderer::~SpriteRenderer() { delist(this, listed_); }
const std::vector<SpriteRenderer*>& SpriteRenderer::all() { return EnabledList<SpriteRenderer>::current(); }

}  // namespace engine

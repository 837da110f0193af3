#include "engine/render/material.h"

#include "engine/core/image.h"
#include "engine/core/registry.h"

namespace engine {
HW_ASSET(Material);

int Material::textureId() const {
  if (textureId_ >= 0) return textureId_;
  if (texture.empty()) return 0;
  // A name not yet in the store stays unresolved and is looked up again next time.
  if (resolvedId_ < 0 || resolvedName_ != texture.name) {
    resolvedId_ = TextureStore::find(texture.name);
    resolvedName_ = texture.name;
    if (resolvedId_ < 0) return 0;
  }
  return resolvedId_;
}

const std::shared_ptr<Material>& Material::defaultMaterial() {
  static const std::shared_ptr<Material> m = std::make_shared<Material>();
  return m;
}

}  // namespace engine

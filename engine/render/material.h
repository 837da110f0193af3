#pragma once
// Surface looks. A Material asset (assets/materials/*.json, "type": "Material")
// is shared by every renderer that names it; MeshRenderer::material() gives a
// renderer its own copy the first time it is asked for.
#include <memory>

#include "engine/core/fields.h"

namespace engine {

class Material {
 public:
  Color color{1, 1, 1, 1};
  TextureRef texture;        // TextureStore name; empty: plain colour
  bool transparent = false;  // alpha-blended, drawn after opaque objects
  bool unlit = false;        // colour as is: no light, no shadow (fog still applies)
  Color emission{0, 0, 0, 1};
  float specular = 0;  // 0 matte .. 1 glossy (wet ground, water)
  float shininess = 32;
  Vec2 tiling{1, 1};

  template <class V>
  void reflect(V& v) {
    v("color", color);
    v("texture", texture);
    v("transparent", transparent);
    v("unlit", unlit);
    v("emission", emission);
    v("specular", specular);
    v("shininess", shininess);
    v("tiling", tiling);
  }

  // A texture by store id, for images made at run time (paint targets, captures).
  // -1 (the default) uses the texture name.
  void setTextureId(int id) { textureId_ = id; }
  int textureId() const;

  // The material renderers use when they name none.
  static const std::shared_ptr<Material>& defaultMaterial();

 private:
  int textureId_ = -1;
  mutable int resolvedId_ = -1;
  mutable std::string resolvedName_;
};

}  // namespace engine

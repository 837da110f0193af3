#pragma once
// Components the renderer draws: procedural meshes with materials, the
// directional light, and textured quads (billboards or flat on the ground).
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  MeshKind mesh = MeshKind::Box;
  Vec3 size{1};
  float radius = 0.5f;
  float height = 1;
  float tube = 0.15f;
  int segments = 12;
  Vec3 center{0};  // where the mesh sits in the object's local space
  bool flat = true;
  bool castShadows = true;
  bool receiveShadows = true;
  // Designer shortcut: this renderer gets its own material in this colour.
  std::optional<Color> color;

  template <class V>
  void reflect(V& v) {
    v("mesh", mesh);
    v("size", size);
    v("radius", radius);
    v("height", height);
    v("tube", tube);
    v("segments", segments);
    v("center", center);
    v("flat", flat);
    v("material", shared_);
    v("color", color);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
  }

  // This renderer's own material, copied from the shared one on first access;
  // changing it changes this renderer only.
  Material& material();
  // The material shared with every renderer that names it (never null).
  const std::shared_ptr<Material>& sharedMaterial() const;
  // Shares m (null: the default material) and drops this renderer's own copy.
  void setSharedMaterial(std::shared_ptr<Material> m);
  bool hasOwnMaterial() const { return own_ != nullptr; }
  // Makes other renderers draw with this one's own material, so that one colour
  // change recolours them all (the parts of one model).
  void shareOwnMaterialWith(MeshRenderer& other);
  // What gets drawn: the own copy when there is one, else the shared material.
  const Material& drawnMaterial();

  MeshParams params() const;

  void OnEnable() override;
  void OnDisable() override;
  ~MeshRenderer() override;

  // Enabled renderers of the process, in no particular order.
  static const std::vector<MeshRenderer*>& all();

  // The renderer's cache of the GPU mesh for params(); owned by the renderer.
  struct DrawCache {
    MeshParams params;
    int mesh = -1;
    unsigned renderer = 0;  // which renderer the mesh id belongs to
    uint64_t transformVersion = ~0ull;
    Mat4 model{1};
    uint64_t baked = 0;    // the renderer's stamp for the frames a baked batch draws this one
    uint64_t watched = 0;  // which of the renderer's records follows this one (0: none yet)
  } drawCache;

 private:
  std::shared_ptr<Material> shared_;
  std::shared_ptr<Material> own_;
  bool listed_ = false;
};

class Light : public Component {
 public:
  Color color{1, 0.97f, 0.9f, 1};
  float intensity = 1;
  float shadowStrength = 0.6f;  // 0: no shadow .. 1: only ambient light in shadow
  bool shadows = true;
  float shadowDistance = 45;    // shadows are drawn this far from the main camera
  float shadowSoftness = 1.5f;  // filter radius in shadow-map texels

  template <class V>
  void reflect(V& v) {
    v("color", color);
    v("intensity", intensity);
    v("shadowStrength", shadowStrength);
    v("shadows", shadows);
    v("shadowDistance", shadowDistance);
    v("shadowSoftness", shadowSoftness);
  }

  // Light travels along the transform's forward axis.
  Vec3 direction() const { return transform().forward(); }

  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;
  static Light* main();  // the first enabled light, or none

 private:
  bool listed_ = false;
};

enum class SpriteMode { Billboard, Ground };
constexpr auto enumNames(SpriteMode) {
  return std::array{std::pair{"Billboard", SpriteMode::Billboard}, std::pair{"Ground", SpriteMode::Ground}};
}

// A textured, tinted quad. Billboards face the camera; ground sprites lie in
// the object's local x-z plane (arrows, blob shadows). Drawn blended and unlit.
class SpriteRenderer : public Component {
 public:
  TextureRef texture;
  Color color{1, 1, 1, 1};
  Vec2 size{1, 1};
  SpriteMode mode = SpriteMode::Billboard;
  float lift = 0.02f;  // ground sprites float this far above their plane
  Vec2 uvMin{0, 0}, uvMax{1, 1};

  template <class V>
  void reflect(V& v) {
    v("texture", texture);
    v("color", color);
    v("size", size);
    v("mode", mode);
    v("lift", lift);
    v("uvMin", uvMin);
    v("uvMax", uvMax);
  }

  void setTextureId(int id) { textureId_ = id; }
  int textureId() const;

  void OnEnable() override;
  void OnDisable() override;
  ~SpriteRenderer() override;
  static const std::vector<SpriteRenderer*>& all();

 private:
  int textureId_ = -1;
  bool listed_ = false;
};

}  // namespace engine

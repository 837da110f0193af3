#pragma once
// Texture painting: a paint target owns an image (shared through the texture
// store) mapped onto the world, and a brush stamps into one of its four colour
// channels at a world point and normal. Flat ground maps an XZ rectangle; a mesh
// surface maps through a UV lookup that its mesh provider installs.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/fields.h"
#include "engine/core/image.h"
#include "engine/core/object.h"

namespace engine {

enum class BrushShape { SoftRound, Texture };
constexpr auto enumNames(BrushShape) {
  return std::array{std::pair{"softRound", BrushShape::SoftRound}, std::pair{"texture", BrushShape::Texture}};
}

// A brush: designer field or asset ("type": "PaintBrush").
struct PaintBrush {
  BrushShape shape = BrushShape::SoftRound;
  TextureRef splat;       // a texture store image; its alpha is the stamp
  float scale = 0.5f;     // radius in world units
  float rotation = 0;     // degrees, about the surface normal
  float hardness = 0.5f;  // soft round: share of the radius at full strength
  float strength = 1;     // 0..1, how far one stamp moves a pixel toward full
  Color color{1, 1, 1, 1};
  int channel = 0;  // 0..3 = R, G, B, A; -1 paints the colour into all four

  template <class V>
  void reflect(V& v) {
    v("shape", shape);
    v("splat", splat);
    v("scale", scale);
    v("rotation", rotation);
    v("hardness", hardness);
    v("strength", strength);
    v("color", color);
    v("channel", channel);
  }
};

enum class PaintMapping { GroundXZ, MeshUV };
constexpr auto enumNames(PaintMapping) {
  return std::array{std::pair{"groundXZ", PaintMapping::GroundXZ}, std::pair{"meshUV", PaintMapping::MeshUV}};
}

class PaintTarget : public Component {
 public:
  int width = 256, height = 256;  // pixels
  PaintMapping mapping = PaintMapping::GroundXZ;
  Vec2 areaSize{10, 10};  // ground: world size of the XZ rectangle centred on the object
  float uvWorldSize = 1;  // mesh: world units spanned by the whole UV range (brush scale to pixels)
  Color clearColor{0, 0, 0, 0};
  std::string textureName;  // name in the texture store; empty: made from the object
  float specular = 0;       // gloss of the painted channels: 0 matte .. 1 glossy
  float shininess = 32;
  // How each painted channel (R, G, B, A) shows on the surface; alpha scales it.
  std::array<Color, 4> channelColors{Color{0.29f, 0.17f, 0.09f, 1}, Color{0.36f, 0.22f, 0.12f, 1},
                                     Color{0.24f, 0.14f, 0.07f, 1}, Color{0.42f, 0.26f, 0.15f, 1}};

  template <class V>
  void reflect(V& v) {
    v("width", width);
    v("height", height);
    v("mapping", mapping);
    v("areaSize", areaSize);
    v("uvWorldSize", uvWorldSize);
    v("clearColor", clearColor);
    v("textureName", textureName);
    v("specular", specular);
    v("shininess", shininess);
    v("channelColors", channelColors);
  }

  // Set by a mesh provider: the surface UV under a world point, false when off the mesh.
  std::function<bool(const Vec3& point, const Vec3& normal, Vec2& uv)> uvLookup;

  // Stamps the brush; false when the point does not map onto the target.
  bool paint(const Vec3& worldPoint, const Vec3& normal, const PaintBrush& brush);
  // Stamps at a UV position directly.
  void paintUV(const Vec2& uv, const PaintBrush& brush);
  void clear();
  // Share of pixels whose channel (0..3) is above threshold (0..1).
  float coverage(int channel, float threshold = 0.5f) const;
  // UV of a world point on flat ground, false outside the rectangle.
  bool groundUV(const Vec3& worldPoint, Vec2& uv) const;

  Image* image() const { return image_.get(); }
  int textureId() const { return textureId_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  ~PaintTarget() override;
  // Enabled targets in the world (the renderer draws their images on their meshes).
  static const std::vector<PaintTarget*>& active();

 private:
  void ensureImage();
  // Hands the picture back to the store, unless the store was given another under its name since.
  void releaseImage();
  std::shared_ptr<Image> image_;
  int textureId_ = -1;
};

// Paints through a ray cast that the physics side installs.
class Painter {
 public:
  using RaycastHook = std::function<bool(const Ray&, float, Vec3& point, Vec3& normal, PaintTarget*& target)>;
  static void setRaycast(RaycastHook hook);
  static bool hasRaycast();
  // Casts the ray and paints the first target hit; false when nothing was painted.
  static bool paintAt(const Ray& ray, float maxDistance, const PaintBrush& brush);
  static bool paint(const Vec3& worldPoint, const Vec3& normal, const PaintBrush& brush, PaintTarget* target);
};

}  // namespace engine

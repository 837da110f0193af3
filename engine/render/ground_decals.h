#pragma once
// Ground decals that cost the same however many there are. Finished segments of
// flat, world-space line strips (trails, tyre tracks, painted lines) are
// rasterised once into a ground mask (RGB colour, A the depth into the strips,
// which also gives their coverage) laid over an XZ square at the strips' height;
// the renderer lays that mask onto the ground while drawing it and draws as
// geometry, shaded alike, only the strips that cannot lie in the mask. A strip
// with a clip bakes and draws only inside it.
//
// A strip's last point usually follows something that moves, so every point but
// the last is baked as soon as it exists; the last segment is stamped into the
// mask for one frame at a time (what it covered is put back at the next update),
// and baked for good once the strip has not changed for kIdleFrames frames. So a
// field of growing trails draws no strip geometry: the ground shades it all from
// the mask. A change to a baked point, a baked strip switched off or destroyed,
// or a point outside the square makes the layer rebuild the mask from every
// enabled strip (rare: a level's end, a much larger field).
//
// How the decals look is the game's choice (GroundDecalLook, a settings asset):
//   renderer.setGroundDecalLook(*Assets::load<GroundDecalLook>("settings/ground_decals.json"));
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/image.h"
#include "engine/core/math.h"

namespace engine {

class LineRenderer;

enum class DecalColorSource { Strip, Fixed };
constexpr auto enumNames(DecalColorSource) {
  return std::array{std::pair{"strip", DecalColorSource::Strip}, std::pair{"fixed", DecalColorSource::Fixed}};
}

// The look of the baked decals and of the live ends of flat strips alike, so the
// seam between them does not show. Asset type "GroundDecalLook".
struct GroundDecalLook {
  float specular = 0;  // 0 matte .. 1 glossy
  float shininess = 32;
  // Strip points, and upward-facing surfaces that take the mask, lie this close to the mask's height.
  float heightTolerance = 0.2f;
  DecalColorSource colorSource = DecalColorSource::Strip;  // each strip's own colour, or `color` for all
  Color color{1, 1, 1, 1};
  // Shading across a strip: a band of rimWidth world units inside its edge turns
  // lighter by rimLight, the strip's middle darker (and glossier) by wetCore, and
  // the whole varies in brightness by noise. All 0: one flat colour.
  float rimWidth = 0;
  float rimLight = 0;
  float wetCore = 0;
  float noise = 0;

  template <class V>
  void reflect(V& v) {
    v("specular", specular);
    v("shininess", shininess);
    v("heightTolerance", heightTolerance);
    v("colorSource", colorSource);
    v("color", color);
    v("rimWidth", rimWidth);
    v("rimLight", rimLight);
    v("wetCore", wetCore);
    v("noise", noise);
  }
  // The colour a strip of this colour is drawn in.
  Color colorOf(const Color& strip) const { return colorSource == DecalColorSource::Fixed ? color : strip; }
};

class GroundDecalLayer {
 public:
  static constexpr int kIdleFrames = 90;
  static constexpr int kLookSteadyFrames = 10;  // a strip whose width or colour changed bakes again after this

  struct Span {
    LineRenderer* line = nullptr;
    int first = 0;  // points [first, count) are drawn as geometry
  };
  struct Rect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive pixels; x1 < x0 when empty
    bool empty() const { return x1 < x0 || y1 < y0; }
  };

  explicit GroundDecalLayer(float pixelsPerUnit = 16, int maxPixels = 2048);
  GroundDecalLayer(const GroundDecalLayer&) = delete;
  GroundDecalLayer& operator=(const GroundDecalLayer&) = delete;

  // A new colour or height tolerance bakes the mask again at the next update.
  void setLook(const GroundDecalLook& look);
  const GroundDecalLook& look() const { return look_; }

  // Walks the enabled strips once: bakes what settled since the last call, stamps
  // the moving last segments for this frame and lists what is still drawn as
  // geometry (strips that cannot lie in the mask: facing the camera, off its
  // plane, changing width or colour).
  void update();
  const std::vector<Span>& live() const { return live_; }

  bool hasMask() const { return bakedLines_ > 0 || !ends_.empty(); }
  const Image& mask() const { return mask_; }
  Vec2 origin() const { return origin_; }  // world XZ of the mask's pixel (0, 0) corner
  float size() const { return size_; }     // world units across the square
  float height() const { return height_; }
  // Pixel rectangles changed since clearDirty(), overlapping ones merged; a rebuild
  // reports the whole mask.
  const std::vector<Rect>& dirty() const { return dirty_; }
  void clearDirty() { dirty_.clear(); }

  uint64_t rebuilds() const { return epoch_; }
  int segmentsBaked() const { return segmentsBaked_; }

  // The mask's alpha is the depth into the nearest strip, 0 at its edge and 1 at
  // rampPixels() mask pixels inside it (at least one pixel: the edge's smoothing).
  float rampPixels() const;
  // Coverage (0..1) of the mask at a world point; 0 outside the square.
  float coverageAt(Vec3 world) const;
  // Depth (0..1) into the strips at a world point, as the mask holds it.
  float depthAt(Vec3 world) const;

 private:
  bool updateOnce();  // false: a rebuild is needed
  void rebuild(bool grow, Vec2 lo, Vec2 hi);
  bool placeFor(Vec3 a, Vec3 b);  // false: the square must grow
  bool onPlane(Vec3 p) const;
  Rect boxOf(Vec3 a, Vec3 b, float halfWidth) const;  // the pixels a stamp can change
  void stamp(Vec3 a, Vec3 b, float halfWidth, const Color& c, Vec4 clip);
  void stampEnds();
  void restoreEnds();
  void touch(Rect r);

  GroundDecalLook look_;
  unsigned id_;
  float pixelsPerUnit_;
  int maxPixels_;
  uint64_t epoch_ = 1;
  int bakedLines_ = 0;
  int segmentsBaked_ = 0;
  bool placed_ = false;
  Vec2 origin_{0};
  float size_ = 0;
  float height_ = 0;
  Image mask_;
  std::vector<Rect> dirty_;
  // The last segments stamped for this frame, and the mask pixels under each, in stamping order.
  std::vector<Span> ends_;
  std::vector<Rect> endBoxes_;
  std::vector<uint8_t> underEnds_;
  Vec2 growLo_{0}, growHi_{0};
  bool needGrow_ = false;
  std::vector<Span> live_;
};

}  // namespace engine

#pragma once
// Mud trails that cost the same however long they get. Finished segments of
// flat, world-space line strips are rasterised once into a ground mask (RGB the
// strip's colour, A coverage) laid over an XZ square at the trails' height; the
// renderer draws that mask as one textured quad and only the live ends of strips
// as geometry.
//
// A strip's last point follows its pig, so every point but the last is baked as
// soon as it exists; the last segment is baked once the strip has not changed for
// kIdleFrames frames. A change to a baked point, a baked strip switched off or
// destroyed, or a point outside the square makes the layer rebuild the mask from
// every enabled strip (rare: a level's end, a much larger field).
#include <cstdint>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"

namespace engine {

class LineRenderer;

class TrailLayer {
 public:
  static constexpr int kIdleFrames = 90;
  static constexpr int kLookSteadyFrames = 10;    // a strip whose width or colour changed bakes again after this
  static constexpr float kPlaneTolerance = 0.2f;  // baked points lie this close to the mask's height

  struct Span {
    LineRenderer* line = nullptr;
    int first = 0;  // points [first, count) are drawn as geometry
  };
  struct Rect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive pixels; x1 < x0 when empty
    bool empty() const { return x1 < x0 || y1 < y0; }
  };

  explicit TrailLayer(float pixelsPerUnit = 16, int maxPixels = 2048);
  TrailLayer(const TrailLayer&) = delete;
  TrailLayer& operator=(const TrailLayer&) = delete;

  // Walks the enabled strips once: bakes what settled since the last call and
  // lists what is still drawn as geometry.
  void update();
  const std::vector<Span>& live() const { return live_; }

  bool hasMask() const { return bakedLines_ > 0; }
  const Image& mask() const { return mask_; }
  Vec2 origin() const { return origin_; }  // world XZ of the mask's pixel (0, 0) corner
  float size() const { return size_; }     // world units across the square
  float height() const { return height_; }
  // Pixels changed since the last call; a rebuild reports the whole mask.
  Rect takeDirty();

  uint64_t rebuilds() const { return epoch_; }
  int segmentsBaked() const { return segmentsBaked_; }

  // Coverage (0..1) of the mask at a world point; 0 outside the square.
  float coverageAt(Vec3 world) const;

 private:
  bool updateOnce();  // false: a rebuild is needed
  void rebuild(bool grow, Vec2 lo, Vec2 hi);
  bool placeFor(Vec3 a, Vec3 b);  // false: the square must grow
  bool onPlane(Vec3 p) const;
  void stamp(Vec3 a, Vec3 b, float halfWidth, const Color& c);
  void touch(int x0, int y0, int x1, int y1);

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
  Rect dirty_;
  Vec2 growLo_{0}, growHi_{0};
  bool needGrow_ = false;
  std::vector<Span> live_;
};

}  // namespace engine

#pragma once
// Line strips: a list of positions drawn as a ribbon of a given width. Flat strips
// lie on the ground (the width runs across the XZ plane) as ground decals. The renderer reads
// the registry of enabled strips; each strip counts its changes so the renderer
// can bake finished segments once and only redraw what is new.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {

enum class LineAlignment { View, Flat };
constexpr auto enumNames(LineAlignment) {
  return std::array{std::pair{"view", LineAlignment::View}, std::pair{"flat", LineAlignment::Flat}};
}

// A flat strip can be kept inside a shape on the ground around its object's
// position: a disc of radius clipExtent, or a square of half side clipExtent.
enum class LineClip { None, Disc, Square };
constexpr auto enumNames(LineClip) {
  return std::array{std::pair{"none", LineClip::None}, std::pair{"disc", LineClip::Disc},
                    std::pair{"square", LineClip::Square}};
}

class LineRenderer : public Component {
 public:
  float widthMultiplier = 1;
  Color color{1, 1, 1, 1};
  bool useWorldSpace = true;
  LineAlignment alignment = LineAlignment::Flat;
  TextureRef texture;
  LineClip clip = LineClip::None;  // flat strips only
  float clipExtent = 0;

  template <class V>
  void reflect(V& v) {
    v("positions", positions_);
    v("widthMultiplier", widthMultiplier);
    v("color", color);
    v("useWorldSpace", useWorldSpace);
    v("alignment", alignment);
    v("texture", texture);
    v("clip", clip);
    v("clipExtent", clipExtent);
  }

  // The clip as (centre x, centre z, extent, shape: 0 none, 1 disc, 2 square).
  Vec4 clipShape() const;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Grows with copies of the last position (or the origin); shrinking drops the tail.
  void setPositionCount(int n);
  // Makes room for n positions, so a strip grows that far without allocating.
  void reservePositions(int n) { positions_.reserve(static_cast<size_t>(std::max(n, 0))); }
  void setPosition(int i, const Vec3& p);  // out of range: ignored
  Vec3 getPosition(int i) const;           // out of range: the origin
  void setPositions(const std::vector<Vec3>& ps);
  const std::vector<Vec3>& positions() const { return positions_; }
  Vec3 worldPosition(int i) const;

  // Bumps on every change of positions, width or colour.
  uint64_t version() const { return version_; }
  // Leading points the renderer has baked into its ground mask. Writing a point
  // below it, or shrinking under it, resets it to 0 and bumps invalidations().
  int settledCount() const { return settled_; }
  void setSettledCount(int n);
  uint64_t invalidations() const { return invalidations_; }
  // Call after changing width or colour directly.
  void markChanged();

  // Enabled strips in the world, and a counter of any change among them.
  static const std::vector<LineRenderer*>& active();
  // Makes room for n enabled strips in the current world (a pool of them, say), so
  // that enabling one later allocates nothing.
  static void reserveActive(int n);
  static uint64_t globalVersion();

  void OnEnable() override;
  void OnDisable() override;

  // The renderer's bookkeeping for this strip; owned by the renderer.
  struct DrawCache {
    unsigned owner = 0;  // which decal layer the rest belongs to
    uint64_t epoch = 0;  // that layer's rebuild count when this strip was last baked
    uint64_t invalidations = 0;
    uint64_t seenVersion = 0;
    int idleFrames = 0;
    bool tailBaked = false;  // the last segment is in the mask too
    bool inMask = false;     // some of this strip is in the mask
    // The look last seen (kept across the layer's rebuilds): while the width or colour
    // keeps changing the strip is drawn as geometry, not baked.
    float lookWidth = -1;
    Color lookColor{0, 0, 0, 0};
    int lookSteady = 0;  // frames since the look last changed
  } drawCache;

 private:
  void changed(int firstIndex);
  std::vector<Vec3> positions_;
  uint64_t version_ = 0;
  uint64_t invalidations_ = 0;
  int settled_ = 0;
  int activeIndex_ = -1;
};

}  // namespace engine

#include "engine/render/ground_decals.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/fx/line_renderer.h"

namespace engine {

namespace {
unsigned g_layers = 0;
constexpr float kFirstSize = 48;  // world units across the first square
constexpr float kGrain = 8;       // squares are centred on multiples of this

// Nearest byte of a value that is never negative (cheaper than lround in the per-pixel loops).
uint8_t nearestByte(float v) { return static_cast<uint8_t>(v + 0.5f); }
uint8_t toByte(float v) { return nearestByte(std::clamp(v, 0.0f, 1.0f) * 255); }

// Pixels across a square of `size` world units: the asked density, a multiple of 8.
int pixelsFor(float size, float pixelsPerUnit, int maxPixels) {
  const int px = (static_cast<int>(std::ceil(size * pixelsPerUnit)) + 7) / 8 * 8;
  return std::clamp(px, 64, maxPixels);
}
}  // namespace

HW_ASSET(GroundDecalLook);

GroundDecalLayer::GroundDecalLayer(float pixelsPerUnit, int maxPixels)
    : id_(++g_layers), pixelsPerUnit_(pixelsPerUnit), maxPixels_(std::max(64, maxPixels)) {}

void GroundDecalLayer::setLook(const GroundDecalLook& look) {
  const bool rebake = look.heightTolerance != look_.heightTolerance || look.colorSource != look_.colorSource ||
                      look.rimWidth != look_.rimWidth ||
                      (look.colorSource == DecalColorSource::Fixed && !(look.color == look_.color));
  look_ = look;
  if (rebake && bakedLines_ > 0) rebuild(false, {}, {});
}

void GroundDecalLayer::update() {
  restoreEnds();
  for (int tries = 0; tries < 4; ++tries)
    if (updateOnce()) break;
  stampEnds();
}

bool GroundDecalLayer::onPlane(Vec3 p) const { return std::fabs(p.y - height_) <= look_.heightTolerance; }

bool GroundDecalLayer::placeFor(Vec3 a, Vec3 b) {
  const float reach = 0.5f;  // room for the stroke's half width beyond its points
  Vec2 lo = glm::min(Vec2(a.x, a.z), Vec2(b.x, b.z)) - reach, hi = glm::max(Vec2(a.x, a.z), Vec2(b.x, b.z)) + reach;
  if (!placed_) {
    Vec2 c = glm::round(Vec2(a.x, a.z) / kGrain) * kGrain;
    float half = std::max({kFirstSize * 0.5f, std::fabs(lo.x - c.x), std::fabs(hi.x - c.x), std::fabs(lo.y - c.y),
                           std::fabs(hi.y - c.y)});
    size_ = half * 2;
    origin_ = c - Vec2(half);
    height_ = a.y;
    int px = pixelsFor(size_, pixelsPerUnit_, maxPixels_);
    if (mask_.width != px) mask_.resize(px, px);
    mask_.linearFilter = true;
    placed_ = true;
    touch({0, 0, px - 1, px - 1});
    return true;
  }
  if (lo.x >= origin_.x && lo.y >= origin_.y && hi.x <= origin_.x + size_ && hi.y <= origin_.y + size_) return true;
  if (!needGrow_) {
    growLo_ = lo;
    growHi_ = hi;
  }
  needGrow_ = true;
  growLo_ = glm::min(growLo_, lo);
  growHi_ = glm::max(growHi_, hi);
  return false;
}

void GroundDecalLayer::rebuild(bool grow, Vec2 lo, Vec2 hi) {
  ++epoch_;
  ends_.clear();  // the mask is cleared: nothing under them to put back
  endBoxes_.clear();
  underEnds_.clear();
  bakedLines_ = 0;
  segmentsBaked_ = 0;
  if (grow && placed_) {
    lo = glm::min(lo, origin_);
    hi = glm::max(hi, origin_ + Vec2(size_));
    Vec2 c = glm::round((lo + hi) * 0.5f / kGrain) * kGrain;
    float half = std::max({c.x - lo.x, hi.x - c.x, c.y - lo.y, hi.y - c.y}) + kGrain;
    size_ = half * 2;
    origin_ = c - Vec2(half);
    int px = pixelsFor(size_, pixelsPerUnit_, maxPixels_);
    if (mask_.width != px) mask_.resize(px, px);
  } else {
    placed_ = false;  // the first strip baked next places the square afresh
  }
  std::fill(mask_.rgba.begin(), mask_.rgba.end(), uint8_t{0});
  ++mask_.version;
  if (mask_.width > 0) touch({0, 0, mask_.width - 1, mask_.height - 1});
}

bool GroundDecalLayer::updateOnce() {
  live_.clear();
  ends_.clear();
  needGrow_ = false;
  int inMask = 0;
  for (LineRenderer* r : LineRenderer::active()) {
    if (!r->isActiveAndEnabled()) continue;
    auto& c = r->drawCache;
    const int n = r->positionCount();
    if (c.owner != id_ || c.epoch != epoch_) {
      const bool mine = c.owner == id_;
      const float lookWidth = c.lookWidth;
      const Color lookColor = c.lookColor;
      const int lookSteady = c.lookSteady;
      c = {};
      if (mine) {
        c.lookWidth = lookWidth;
        c.lookColor = lookColor;
        c.lookSteady = lookSteady;
      }
      c.owner = id_;
      c.epoch = epoch_;
      c.invalidations = r->invalidations();
      c.seenVersion = r->version();
      if (r->settledCount() != 0) r->setSettledCount(0);
    } else if (c.invalidations != r->invalidations()) {
      if (c.inMask) {
        rebuild(false, {}, {});
        return false;
      }
      c.invalidations = r->invalidations();
    }
    // A new width or colour (the finish's strip growing over the field): what the mask holds
    // of this strip is wrong, and it stays geometry until its look holds still.
    if (c.lookWidth < 0) {
      c.lookWidth = r->widthMultiplier;
      c.lookColor = r->color;
      c.lookSteady = kLookSteadyFrames;
    } else if (c.lookWidth != r->widthMultiplier || !(c.lookColor == r->color)) {
      c.lookWidth = r->widthMultiplier;
      c.lookColor = r->color;
      c.lookSteady = 0;
      if (c.inMask) {
        rebuild(false, {}, {});
        return false;
      }
    } else if (c.lookSteady < kLookSteadyFrames) {
      ++c.lookSteady;
    }
    if (c.seenVersion != r->version()) {
      c.seenVersion = r->version();
      c.idleFrames = 0;
      c.tailBaked = false;  // its old last segment stays in the mask where the strip's end was
    } else if (c.idleFrames < kIdleFrames) {
      ++c.idleFrames;
    }
    if (n < 2) {
      if (c.inMask) ++inMask;
      continue;
    }
    const bool bakeable = r->alignment == LineAlignment::Flat && r->useWorldSpace && r->widthMultiplier > 0 &&
                          c.lookSteady >= kLookSteadyFrames;
    if (!bakeable) {
      live_.push_back({r, 0});
      continue;
    }
    const auto& pts = r->positions();
    const float hw = r->widthMultiplier * 0.5f;
    auto bake = [&](int i) {
      stamp(pts[i], pts[i + 1], hw, look_.colorOf(r->color), r->clipShape());
      ++segmentsBaked_;
      if (!c.inMask) {
        c.inMask = true;
        ++bakedLines_;
      }
    };
    // Every point but the last is final; bake the segments between them.
    int s = r->settledCount();
    const int first = std::max(0, s - 1), target = n - 1;
    int end = target;
    bool fits = true;
    for (int i = first; i + 1 < target; ++i) {
      if (!(fits = placeFor(pts[i], pts[i + 1]))) break;
      if (!onPlane(pts[i]) || !onPlane(pts[i + 1])) {  // off the mask's plane: stays geometry from here
        end = i + 1;
        break;
      }
    }
    if (fits && end > s) {
      for (int i = first; i + 1 < end; ++i) bake(i);
      r->setSettledCount(end);
      s = end;
    }
    // A strip left alone: its last segment goes into the mask as well.
    if (fits && s == n - 1 && !c.tailBaked && c.idleFrames >= kIdleFrames && placed_ && onPlane(pts[n - 2]) &&
        onPlane(pts[n - 1]) && placeFor(pts[n - 2], pts[n - 1])) {
      bake(n - 2);
      c.tailBaked = true;
    }
    if (c.inMask) ++inMask;
    if (c.tailBaked && s == n - 1) continue;
    // The moving last segment lies in the mask for this frame only.
    if (fits && s == n - 1 && onPlane(pts[n - 2]) && onPlane(pts[n - 1]) && placeFor(pts[n - 2], pts[n - 1]))
      ends_.push_back({r, n - 2});
    else
      live_.push_back({r, std::max(0, s - 1)});
  }
  if (needGrow_) {
    rebuild(true, growLo_, growHi_);
    return false;
  }
  if (inMask < bakedLines_) {  // a baked strip was switched off or destroyed
    rebuild(false, {}, {});
    return false;
  }
  return true;
}

// Stamps each strip's moving last segment, keeping the pixels it covers.
void GroundDecalLayer::stampEnds() {
  endBoxes_.clear();
  underEnds_.clear();
  const int W = mask_.width;
  for (const Span& e : ends_) {
    const auto& pts = e.line->positions();
    const float hw = e.line->widthMultiplier * 0.5f;
    const Rect b = boxOf(pts[e.first], pts[e.first + 1], hw);
    endBoxes_.push_back(b);
    for (int y = b.y0; y <= b.y1; ++y) {
      const auto row = mask_.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * W + b.x0) * 4;
      underEnds_.insert(underEnds_.end(), row, row + (b.x1 - b.x0 + 1) * 4);
    }
    stamp(pts[e.first], pts[e.first + 1], hw, look_.colorOf(e.line->color), e.line->clipShape());
  }
}

// Puts back what last frame's moving segments covered, latest first.
void GroundDecalLayer::restoreEnds() {
  const int W = mask_.width;
  size_t end = underEnds_.size();
  for (auto b = endBoxes_.rbegin(); b != endBoxes_.rend(); ++b) {
    if (b->empty()) continue;
    const size_t rowBytes = static_cast<size_t>(b->x1 - b->x0 + 1) * 4;
    end -= rowBytes * static_cast<size_t>(b->y1 - b->y0 + 1);
    for (int y = b->y0; y <= b->y1; ++y)
      std::copy_n(underEnds_.begin() + static_cast<std::ptrdiff_t>(end + (y - b->y0) * rowBytes), rowBytes,
                  mask_.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * W + b->x0) * 4);
    touch(*b);
  }
  if (!endBoxes_.empty()) ++mask_.version;
  endBoxes_.clear();
  underEnds_.clear();
}

// Adds a changed rectangle, merged with those it overlaps; past a handful, one box holds them all.
void GroundDecalLayer::touch(Rect r) {
  auto overlaps = [](const Rect& a, const Rect& b) {
    return a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1 && a.y0 <= b.y1 + 1 && b.y0 <= a.y1 + 1;
  };
  auto merge = [](Rect& into, const Rect& b) {
    into = {std::min(into.x0, b.x0), std::min(into.y0, b.y0), std::max(into.x1, b.x1), std::max(into.y1, b.y1)};
  };
  for (size_t i = 0; i < dirty_.size();) {
    if (overlaps(dirty_[i], r)) {
      merge(r, dirty_[i]);
      dirty_[i] = dirty_.back();
      dirty_.pop_back();
      i = 0;
    } else {
      ++i;
    }
  }
  constexpr size_t kMostRects = 64;
  if (dirty_.size() >= kMostRects) {
    for (const Rect& d : dirty_) merge(r, d);
    dirty_.clear();
  }
  dirty_.push_back(r);
}

float GroundDecalLayer::rampPixels() const {
  if (size_ <= 0 || mask_.width <= 0) return 1;
  return std::max(1.0f, look_.rimWidth * static_cast<float>(mask_.width) / size_);
}

// Signed distance (pixels, positive inside) from p to the edge of a clip shape; large when unclipped.
static float insideClip(Vec2 p, Vec2 centre, float extent, int shape) {
  if (shape == 0) return 1e9f;
  const Vec2 d = glm::abs(p - centre);
  return shape == 1 ? extent - glm::length(p - centre) : extent - std::max(d.x, d.y);
}

GroundDecalLayer::Rect GroundDecalLayer::boxOf(Vec3 a, Vec3 b, float halfWidth) const {
  const int W = mask_.width, H = mask_.height;
  if (W <= 0 || size_ <= 0) return {};
  const float k = static_cast<float>(W) / size_;
  const Vec2 pa = (Vec2(a.x, a.z) - origin_) * k, pb = (Vec2(b.x, b.z) - origin_) * k;
  const float rad = halfWidth * k;
  const Vec2 lo = glm::min(pa, pb) - rad - 1.0f, hi = glm::max(pa, pb) + rad + 1.0f;
  return {std::max(0, static_cast<int>(std::floor(lo.x))), std::max(0, static_cast<int>(std::floor(lo.y))),
          std::min(W - 1, static_cast<int>(hi.x)), std::min(H - 1, static_cast<int>(hi.y))};
}

void GroundDecalLayer::stamp(Vec3 a, Vec3 b, float halfWidth, const Color& col, Vec4 clip) {
  const Rect box = boxOf(a, b, halfWidth);
  if (box.empty()) return;
  const int W = mask_.width, x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
  const float k = static_cast<float>(W) / size_;
  const Vec2 pa = (Vec2(a.x, a.z) - origin_) * k, pb = (Vec2(b.x, b.z) - origin_) * k;
  const float rad = halfWidth * k, ramp = rampPixels();
  const Vec2 clipCentre = (Vec2(clip.x, clip.y) - origin_) * k;
  const float clipExtent = clip.z * k;
  const int clipKind = static_cast<int>(clip.w);
  const Vec2 ab = pb - pa;
  const float len2 = glm::dot(ab, ab);
  const uint8_t rgb[3] = {toByte(col.r), toByte(col.g), toByte(col.b)};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const Vec2 p(x + 0.5f, y + 0.5f);
      const float t = len2 > 0 ? std::clamp(glm::dot(p - pa, ab) / len2, 0.0f, 1.0f) : 0.0f;
      // How far inside the strip (and inside its clip) this pixel lies, plus the half pixel of smoothing.
      const float inside =
          std::min(rad - glm::length(p - (pa + ab * t)), insideClip(p, clipCentre, clipExtent, clipKind)) + 0.5f;
      const float cov = std::clamp(inside, 0.0f, 1.0f) * col.a;
      if (cov <= 0) continue;
      uint8_t* px = &mask_.rgba[(static_cast<size_t>(y) * W + x) * 4];
      const float old = px[3] / 255.0f;
      for (int i = 0; i < 3; ++i) px[i] = old <= 0 ? rgb[i] : nearestByte(px[i] + (rgb[i] - px[i]) * cov);
      px[3] = std::max(px[3], toByte(std::clamp(inside / ramp, 0.0f, 1.0f) * col.a));
    }
  }
  ++mask_.version;
  touch(box);
}

float GroundDecalLayer::depthAt(Vec3 world) const {
  if (!placed_ || mask_.width <= 0) return 0;
  Vec2 uv = (Vec2(world.x, world.z) - origin_) / size_;
  if (uv.x < 0 || uv.y < 0 || uv.x >= 1 || uv.y >= 1) return 0;
  int x = static_cast<int>(uv.x * mask_.width), y = static_cast<int>(uv.y * mask_.height);
  return mask_.rgba[(static_cast<size_t>(y) * mask_.width + x) * 4 + 3] / 255.0f;
}

float GroundDecalLayer::coverageAt(Vec3 world) const { return std::min(1.0f, depthAt(world) * rampPixels()); }

}  // namespace engine

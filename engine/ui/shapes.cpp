/*
 * Paints the built-in interface shapes from signed distance functions. Each shape function fills a
 * Painter layer by layer, back to front, and converts the result to an 8-bit image.
 * paintBuiltInShapes gathers these with their names and 9-slice borders.
 */
#include "engine/ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {
namespace {

using Sdf = std::function<float(Vec2)>;  // signed distance in pixels, negative inside

float sdCircle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
// The box is shrunk by the radius, measured, then grown back, which rounds the corners. At the
// centre of the bar, half size 62 by 22 and radius 22, the result is -22.
float sdBox(Vec2 p, Vec2 c, Vec2 half, float radius) {
  Vec2 q = glm::abs(p - c) - half + Vec2(radius);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
float sdSegment(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 pa = p - a, ba = b - a;
  // Clamping keeps the nearest point between the ends. The ends must differ, or this divides by
  // zero.
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h);
}
// Convex polygon in either winding; rounded by r.
float sdPoly(Vec2 p, const std::vector<Vec2>& v, float r) {
  // Twice the signed area; its sign gives the winding, so the normals below can be turned outward.
  float area = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    Vec2 a = v[i], b = v[(i + 1) % v.size()];
    area += a.x * b.y - b.x * a.y;
  }
  const float side = area > 0 ? 1.0f : -1.0f;
  float inside = -1e9f;
  for (size_t i = 0; i < v.size(); ++i) {
    Vec2 a = v[i], b = v[(i + 1) % v.size()];
    Vec2 e = glm::normalize(b - a);
    inside = std::max(inside, glm::dot(p - a, Vec2(e.y, -e.x) * side));  // outward normal
  }
  // Inside, the largest edge-line distance is exact. Outside it falls short near corners, so the
  // edges are measured as segments.
  if (inside <= 0) return inside - r;
  float d = 1e9f;  // outside: true distance to the nearest edge
  for (size_t i = 0; i < v.size(); ++i) d = std::min(d, sdSegment(p, v[i], v[(i + 1) % v.size()]));
  return d - r;
}

Color grey(float v, float a = 1) { return Color{v, v, v, a}; }

// A float canvas, y up, painted with "over" compositing.
class Painter {
 public:
  Painter(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, Vec4(0)) {}

  void fill(const Sdf& sd, Color c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        // Sampling at the pixel centre gives a soft edge one pixel wide: distance -0.25 covers
        // 0.75, and 0.5 or more covers nothing.
        float cov = std::clamp(0.5f - sd(Vec2(x + 0.5f, y + 0.5f)), 0.0f, 1.0f);
        if (cov > 0) over(px_[static_cast<size_t>(y) * w_ + x], Vec4(c.r, c.g, c.b, c.a * cov));
      }
  }

  std::shared_ptr<Image> image() const {
    auto img = std::make_shared<Image>();
    img->resize(w_, h_);
    for (size_t i = 0; i < px_.size(); ++i) {
      Vec4 c = glm::clamp(px_[i], Vec4(0), Vec4(1));
      for (int k = 0; k < 4; ++k) img->rgba[i * 4 + k] = static_cast<uint8_t>(std::lround(c[k] * 255));
    }
    return img;
  }

 private:
  static void over(Vec4& dst, Vec4 src) {
    float a = src.a + dst.a * (1 - src.a);
    if (a <= 0) return;
    // Colours are stored without alpha multiplied in, hence the division; the return above keeps
    // it from dividing by zero.
    Vec3 rgb = (Vec3(src) * src.a + Vec3(dst) * dst.a * (1 - src.a)) / a;
    dst = Vec4(rgb, a);
  }
  int w_, h_;
  std::vector<Vec4> px_;
};

std::shared_ptr<Image> button() {
  Painter g(128, 128);
  // Painted first and 6 pixels lower than the face, so only a darker crescent stays visible at the
  // bottom.
  g.fill([](Vec2 p) { return sdCircle(p, Vec2(64, 60), 56); }, grey(0.604f));  // lip
  g.fill([](Vec2 p) { return sdCircle(p, Vec2(64, 66), 56); }, grey(1));
  return g.image();
}

std::shared_ptr<Image> panel() {
  Painter g(128, 128);
  g.fill([](Vec2 p) { return sdBox(p, Vec2(64, 62), Vec2(60, 58), 36); }, grey(0.706f));  // lip
  g.fill([](Vec2 p) { return sdBox(p, Vec2(64, 66), Vec2(60, 58), 36); }, grey(1));
  return g.image();
}

std::shared_ptr<Image> circle() {
  Painter g(128, 128);
  g.fill([](Vec2 p) { return sdCircle(p, Vec2(64), 62); }, grey(1));
  return g.image();
}

std::shared_ptr<Image> bar() {
  Painter g(128, 48);
  g.fill([](Vec2 p) { return sdBox(p, Vec2(64, 24), Vec2(62, 22), 22); }, grey(1));
  return g.image();
}

// Head and shaft as two convex pieces, softly rounded, with a rim and a drop shadow.
std::shared_ptr<Image> arrow(bool right) {
  auto sd = [right](Vec2 p) {
    // The sample point is turned, not the shape: 116, 64 maps to the tip at 64, 116.
    if (right) p = Vec2(128 - p.y, p.x);  // turn a quarter to the right
    float head = sdPoly(p, {{64, 116}, {20, 66}, {108, 66}}, 4);
    float shaft = sdBox(p, Vec2(64, 40), Vec2(18, 28), 4);
    return std::min(head, shaft);
  };
  Painter g(128, 128);
  // Sampling 4 higher moves the shadow down 4, and subtracting 3 widens it. The shift comes before
  // the turn inside sd, so both arrows cast their shadow downward.
  g.fill([&](Vec2 p) { return sd(p + Vec2(0, 4)) - 3; }, Color{0.25f, 0.12f, 0.05f, 0.3f});
  g.fill([&](Vec2 p) { return sd(p) - 5; }, grey(0.29f));
  g.fill(sd, grey(1));
  return g.image();
}

}  // namespace

// Borders must clear the rounded corners. The panel's face starts at y 8 with radius 36, so its
// curve ends at 44, within the bottom border of 48.
std::vector<BuiltInShape> paintBuiltInShapes() {
  return {
      {"button", button()},       {"panel", panel(), Vec4(44, 48, 44, 44)},
      {"circle", circle()},       {"bar", bar(), Vec4(24, 24, 24, 24)},
      {"arrow_up", arrow(false)}, {"arrow_right", arrow(true)},
  };
}

}  // namespace engine

#include "engine/ui/atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace engine {
namespace {

constexpr int kCols = 4;
constexpr int kSize = SpriteAtlas::kCell * kCols;  // 512 x 512

using Sdf = std::function<float(Vec2)>;  // signed distance in pixels, negative inside

float sdCircle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
float sdEllipse(Vec2 p, Vec2 c, Vec2 r) {
  // Scaled-space approximation, good enough for anti-aliased edges.
  Vec2 q = (p - c) / r;
  float k = glm::length(q);
  return (k - 1) * std::min(r.x, r.y);
}
float sdBox(Vec2 p, Vec2 c, Vec2 half, float radius) {
  Vec2 q = glm::abs(p - c) - half + Vec2(radius);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
float sdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}
// Convex polygon in either winding; rounded by r.
float sdPoly(Vec2 p, const std::vector<Vec2>& v, float r = 0) {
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
    Vec2 n = Vec2(e.y, -e.x) * side;  // outward
    inside = std::max(inside, glm::dot(p - a, n));
  }
  if (inside <= 0) return inside - r;
  float d = 1e9f;  // outside: true distance to the nearest edge
  for (size_t i = 0; i < v.size(); ++i) d = std::min(d, sdSegment(p, v[i], v[(i + 1) % v.size()], 0));
  return d - r;
}
float sdStar(Vec2 p, Vec2 c, float outer, float inner, float round) {
  // Union of the five triangles (centre, tip, neighbouring inner points) and the core.
  std::array<Vec2, 10> pts;
  for (int i = 0; i < 10; ++i) {
    float a = math::kPi / 2 + i * math::kPi / 5;
    float rr = i % 2 ? inner : outer;
    pts[i] = c + Vec2(std::cos(a), std::sin(a)) * rr;
  }
  float d = 1e9f;
  for (int i = 0; i < 10; i += 2) {
    d = std::min(d, sdPoly(p, {pts[(i + 9) % 10], c, pts[(i + 1) % 10], pts[i]}));
  }
  return d - round;
}

Color hex(uint32_t rgb, float a = 1) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// One cell's float canvas, y up, painted with "over" compositing.
class Painter {
 public:
  std::vector<Vec4> px = std::vector<Vec4>(SpriteAtlas::kCell * SpriteAtlas::kCell, Vec4(0));

  void fill(const Sdf& sd, const std::function<Color(Vec2)>& col) {
    const int n = SpriteAtlas::kCell;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        Vec2 p(x + 0.5f, y + 0.5f);
        float cov = std::clamp(0.5f - sd(p), 0.0f, 1.0f);
        if (cov <= 0) continue;
        Color c = col(p);
        over(px[y * n + x], Vec4(c.r, c.g, c.b, c.a * cov));
      }
  }
  void fill(const Sdf& sd, Color c) {
    fill(sd, [c](Vec2) { return c; });
  }
  // The shape grown by w in a dark colour, then the shape itself: the chunky outlined look.
  void outlined(const Sdf& sd, Color fillC, Color line, float w) {
    fill([&](Vec2 p) { return sd(p) - w; }, line);
    fill(sd, fillC);
  }
  void outlined(const Sdf& sd, const std::function<Color(Vec2)>& fillC, Color line, float w) {
    fill([&](Vec2 p) { return sd(p) - w; }, line);
    fill(sd, fillC);
  }
  // A flat drop shadow under the whole icon.
  void shadow(const Sdf& sd, Vec2 offset, float grow, float alpha) {
    fill([&](Vec2 p) { return sd(p - offset) - grow; }, Color{0.25f, 0.12f, 0.05f, alpha});
  }

 private:
  static void over(Vec4& dst, Vec4 src) {
    float a = src.a + dst.a * (1 - src.a);
    if (a <= 0) return;
    Vec3 rgb = (Vec3(src) * src.a + Vec3(dst) * dst.a * (1 - src.a)) / a;
    dst = Vec4(rgb, a);
  }
};

Color vgrad(Vec2 p, float y0, Color bottom, float y1, Color top) {
  return Color::lerp(bottom, top, (p.y - y0) / (y1 - y0));
}

const Color kInk = hex(0x5a2e12);  // warm dark outline

void paintStar(Painter& g) {
  Vec2 c(64, 62);
  auto s = [c](Vec2 p) { return sdStar(p, c, 54, 24, 6); };
  g.shadow(s, Vec2(0, -4), 3, 0.35f);
  g.outlined(
      s, [](Vec2 p) { return vgrad(p, 10, hex(0xffa81c), 110, hex(0xffe45c)); }, hex(0xc45f00), 5);
  g.fill([&](Vec2 p) { return sdStar(p, c + Vec2(-2, 4), 28, 12, 3); }, hex(0xfff3a8, 0.55f));
}

void paintCoin(Painter& g) {
  Vec2 c(64, 64);
  auto disc = [c](Vec2 p) { return sdCircle(p, c, 54); };
  g.shadow(disc, Vec2(0, -4), 3, 0.35f);
  g.outlined(
      disc, [](Vec2 p) { return vgrad(p, 10, hex(0xe07b00), 118, hex(0xffb52e)); }, hex(0xa34a00), 4);
  g.fill([c](Vec2 p) { return sdCircle(p, c + Vec2(0, 2), 42); },
         [](Vec2 p) { return vgrad(p, 20, hex(0xffc21a), 110, hex(0xffe870)); });
  // Embossed ring and the coin's mark: a tall rounded bar.
  g.fill([c](Vec2 p) { return std::abs(sdCircle(p, c + Vec2(0, 2), 34)) - 2.5f; }, hex(0xf29e0c));
  g.fill([c](Vec2 p) { return sdBox(p, c + Vec2(2, 0), Vec2(8, 20), 7); }, hex(0xe8890a));
  g.fill([c](Vec2 p) { return sdBox(p, c + Vec2(0, 2), Vec2(8, 20), 7); }, hex(0xfff0a0));
  // Shine.
  g.fill([c](Vec2 p) { return sdSegment(p, c + Vec2(-30, 8), c + Vec2(-14, 28), 5); }, hex(0xffffff, 0.8f));
  g.fill([c](Vec2 p) { return sdCircle(p, c + Vec2(-8, 34), 3.5f); }, hex(0xffffff, 0.8f));
}

void paintLock(Painter& g) {
  auto shackle = [](Vec2 p) {
    Vec2 c(64, 74);
    float ring = std::abs(sdCircle(p, c, 26)) - 8;
    float arc = std::max(ring, c.y - p.y);
    float legs = std::min(sdBox(p, Vec2(38, 66), Vec2(8, 10), 0), sdBox(p, Vec2(90, 66), Vec2(8, 10), 0));
    return std::min(arc, legs);
  };
  auto body = [](Vec2 p) { return sdBox(p, Vec2(64, 42), Vec2(44, 34), 12); };
  g.shadow([&](Vec2 p) { return std::min(shackle(p), body(p)); }, Vec2(0, -4), 3, 0.35f);
  g.outlined(
      shackle, [](Vec2 p) { return vgrad(p, 60, hex(0x8a96a8), 110, hex(0xdfe6f0)); }, hex(0x3b4250), 4);
  g.outlined(
      body, [](Vec2 p) { return vgrad(p, 8, hex(0xf08c00), 76, hex(0xffc93c)); }, hex(0x8f4a00), 4);
  g.fill([](Vec2 p) { return sdSegment(p, Vec2(34, 66), Vec2(94, 66), 3); }, hex(0xffe38a, 0.7f));
  auto hole = [](Vec2 p) {
    return std::min(sdCircle(p, Vec2(64, 48), 9), sdPoly(p, {{58, 24}, {70, 24}, {67, 46}, {61, 46}}, 1));
  };
  g.fill(hole, hex(0x5a2e12));
}

void paintVideo(Painter& g) {
  auto body = [](Vec2 p) { return sdBox(p, Vec2(54, 64), Vec2(44, 34), 14); };
  auto lens = [](Vec2 p) { return sdPoly(p, {{92, 64}, {120, 40}, {120, 88}}, 4); };
  auto both = [&](Vec2 p) { return std::min(body(p), lens(p)); };
  g.shadow(both, Vec2(0, -4), 3, 0.35f);
  g.outlined(
      both, [](Vec2 p) { return vgrad(p, 30, hex(0xe8334f), 98, hex(0xff6b81)); }, hex(0x7a1024), 4);
  g.fill([](Vec2 p) { return sdPoly(p, {{42, 44}, {74, 64}, {42, 84}}, 4); }, hex(0xffffff));
  g.fill([](Vec2 p) { return sdSegment(p, Vec2(22, 88), Vec2(40, 88), 3); }, hex(0xffffff, 0.45f));
}

void paintGift(Painter& g) {
  auto box = [](Vec2 p) { return sdBox(p, Vec2(64, 40), Vec2(42, 32), 8); };
  auto lid = [](Vec2 p) { return sdBox(p, Vec2(64, 78), Vec2(50, 12), 6); };
  auto loops = [](Vec2 p) {
    return std::min(sdEllipse(p, Vec2(46, 100), Vec2(18, 12)), sdEllipse(p, Vec2(82, 100), Vec2(18, 12)));
  };
  auto all = [&](Vec2 p) { return std::min({box(p), lid(p), loops(p)}); };
  g.shadow(all, Vec2(0, -4), 3, 0.35f);
  g.outlined(loops, hex(0xffd23f), kInk, 4);
  g.fill(
      [](Vec2 p) { return std::min(sdEllipse(p, Vec2(46, 100), Vec2(7, 4)), sdEllipse(p, Vec2(82, 100), Vec2(7, 4))); },
      hex(0xc98a00));
  g.outlined(
      box, [](Vec2 p) { return vgrad(p, 8, hex(0xd9283f), 72, hex(0xff5468)); }, kInk, 4);
  g.outlined(lid, hex(0xff6b7d), kInk, 4);
  g.fill(
      [](Vec2 p) { return std::min(sdBox(p, Vec2(64, 40), Vec2(10, 32), 0), sdBox(p, Vec2(64, 78), Vec2(10, 12), 0)); },
      hex(0xffd23f));
  g.outlined([](Vec2 p) { return sdCircle(p, Vec2(64, 94), 9); }, hex(0xffe066), kInk, 3);
  g.fill([](Vec2 p) { return sdSegment(p, Vec2(24, 84), Vec2(40, 84), 2.5f); }, hex(0xffffff, 0.6f));
}

void paintPig(Painter& g) {
  auto ears = [](Vec2 p) {
    return std::min(sdPoly(p, {{14, 80}, {34, 118}, {50, 96}}, 5), sdPoly(p, {{78, 96}, {94, 118}, {114, 80}}, 5));
  };
  auto head = [](Vec2 p) { return sdEllipse(p, Vec2(64, 60), Vec2(52, 48)); };
  auto all = [&](Vec2 p) { return std::min(ears(p), head(p)); };
  g.shadow(all, Vec2(0, -4), 3, 0.35f);
  g.outlined(ears, hex(0xff8fb0), hex(0xa33a5e), 4);
  g.fill(
      [](Vec2 p) {
        return std::min(sdPoly(p, {{26, 88}, {34, 106}, {42, 96}}, 2), sdPoly(p, {{86, 96}, {94, 106}, {102, 88}}, 2));
      },
      hex(0xff6f98));
  g.outlined(
      head, [](Vec2 p) { return vgrad(p, 12, hex(0xff9dbb), 108, hex(0xffc6d6)); }, hex(0xa33a5e), 4);
  // Cheeks, snout with nostrils, eyes with a glint.
  g.fill(
      [](Vec2 p) {
        return std::min(sdEllipse(p, Vec2(28, 46), Vec2(10, 7)), sdEllipse(p, Vec2(100, 46), Vec2(10, 7)));
      },
      hex(0xff6f98, 0.45f));
  g.outlined([](Vec2 p) { return sdEllipse(p, Vec2(64, 42), Vec2(24, 17)); }, hex(0xff7fa3), hex(0xa33a5e), 3);
  g.fill(
      [](Vec2 p) {
        return std::min(sdEllipse(p, Vec2(55, 42), Vec2(4.5f, 7)), sdEllipse(p, Vec2(73, 42), Vec2(4.5f, 7)));
      },
      hex(0x8a2347));
  g.fill([](Vec2 p) { return std::min(sdCircle(p, Vec2(42, 72), 7.5f), sdCircle(p, Vec2(86, 72), 7.5f)); },
         hex(0x2b1420));
  g.fill([](Vec2 p) { return std::min(sdCircle(p, Vec2(44.5f, 75), 2.6f), sdCircle(p, Vec2(88.5f, 75), 2.6f)); },
         hex(0xffffff));
}

void paintFarmer(Painter& g) {
  auto face = [](Vec2 p) { return sdEllipse(p, Vec2(64, 50), Vec2(40, 40)); };
  auto brim = [](Vec2 p) { return sdEllipse(p, Vec2(64, 80), Vec2(60, 13)); };
  auto crown = [](Vec2 p) { return sdBox(p, Vec2(64, 98), Vec2(30, 20), 12); };
  auto all = [&](Vec2 p) { return std::min({face(p), brim(p), crown(p)}); };
  g.shadow(all, Vec2(0, -4), 3, 0.35f);
  g.outlined(
      face, [](Vec2 p) { return vgrad(p, 10, hex(0xf5b27a), 90, hex(0xffd6ad)); }, kInk, 4);
  // Ears, nose, eyes, big moustache.
  g.outlined([](Vec2 p) { return std::min(sdCircle(p, Vec2(24, 52), 8), sdCircle(p, Vec2(104, 52), 8)); },
             hex(0xf5b27a), kInk, 3);
  g.fill(face, [](Vec2 p) { return vgrad(p, 10, hex(0xf5b27a), 90, hex(0xffd6ad)); });
  g.fill([](Vec2 p) { return std::min(sdCircle(p, Vec2(50, 58), 5.5f), sdCircle(p, Vec2(78, 58), 5.5f)); },
         hex(0x2b1a10));
  g.fill([](Vec2 p) { return std::min(sdCircle(p, Vec2(51.5f, 60), 1.8f), sdCircle(p, Vec2(79.5f, 60), 1.8f)); },
         hex(0xffffff));
  g.fill(
      [](Vec2 p) { return std::min(sdEllipse(p, Vec2(30, 40), Vec2(7, 5)), sdEllipse(p, Vec2(98, 40), Vec2(7, 5))); },
      hex(0xff7a7a, 0.4f));
  g.outlined(
      [](Vec2 p) { return std::min(sdEllipse(p, Vec2(52, 34), Vec2(15, 8)), sdEllipse(p, Vec2(76, 34), Vec2(15, 8))); },
      hex(0x8a4b1f), kInk, 2);
  g.outlined([](Vec2 p) { return sdCircle(p, Vec2(64, 44), 8); }, hex(0xf08a5d), kInk, 2);
  // Straw hat with a red band.
  g.outlined(
      crown, [](Vec2 p) { return vgrad(p, 80, hex(0xe0a93a), 118, hex(0xffd466)); }, kInk, 4);
  g.outlined(
      brim, [](Vec2 p) { return vgrad(p, 68, hex(0xe0a93a), 92, hex(0xffdb70)); }, kInk, 4);
  g.fill(crown, [](Vec2 p) { return vgrad(p, 80, hex(0xe0a93a), 118, hex(0xffd466)); });
  g.fill([&](Vec2 p) { return std::max(crown(p), std::abs(p.y - 87) - 5); }, hex(0xe8433a));
}

float sdArrow(Vec2 p) {
  // Head and shaft as two convex pieces, softly rounded.
  float head = sdPoly(p, {{64, 116}, {20, 66}, {108, 66}}, 4);
  float shaft = sdBox(p, Vec2(64, 40), Vec2(18, 28), 4);
  return std::min(head, shaft);
}
void paintArrow(Painter& g, bool right) {
  auto sd = [right](Vec2 p) {
    if (right) p = Vec2(128 - p.y, p.x);  // turn a quarter to the right
    return sdArrow(p);
  };
  g.shadow(sd, Vec2(0, -4), 3, 0.3f);
  g.outlined(sd, hex(0xffffff), hex(0x4a4a4a), 5);
}

void paintCheck(Painter& g) {
  auto sd = [](Vec2 p) {
    return std::min(sdSegment(p, Vec2(22, 66), Vec2(50, 36), 13), sdSegment(p, Vec2(50, 36), Vec2(106, 96), 13));
  };
  g.shadow(sd, Vec2(0, -4), 3, 0.35f);
  g.outlined(
      sd, [](Vec2 p) { return vgrad(p, 20, hex(0x1fb85a), 110, hex(0x6ef08f)); }, hex(0x0d5c2a), 5);
}

void paintButton(Painter& g) {
  Vec2 c(64, 66);
  g.fill([c](Vec2 p) { return sdCircle(p, c - Vec2(0, 6), 56); }, hex(0x9a9a9a));  // lip
  g.fill([c](Vec2 p) { return sdCircle(p, c, 56); }, hex(0xffffff));
}

void paintPanel(Painter& g) {
  g.fill([](Vec2 p) { return sdBox(p, Vec2(64, 62), Vec2(60, 58), 36); }, hex(0xb4b4b4));  // bottom lip
  g.fill([](Vec2 p) { return sdBox(p, Vec2(64, 66), Vec2(60, 58), 36); }, hex(0xffffff));
}

void paintCircle(Painter& g) {
  g.fill([](Vec2 p) { return sdCircle(p, Vec2(64), 62); }, hex(0xffffff));
}

void paintBar(Painter& g) {
  // A 128 x 48 capsule in the lower part of the cell.
  g.fill([](Vec2 p) { return sdBox(p, Vec2(64, 24), Vec2(62, 22), 22); }, hex(0xffffff));
}

struct Built {
  std::shared_ptr<Image> image;
  int texture = 0;
  std::vector<Sprite> sprites;
};

// Transparent pixels take a neighbour's colour so filtering never pulls in black.
void bleed(Image& img) {
  const int w = img.width, h = img.height;
  std::vector<uint8_t> src = img.rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* d = &img.rgba[(y * w + x) * 4];
      if (d[3] != 0) continue;
      for (int k = 0; k < 8; ++k) {
        static const int dx[] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[] = {0, 0, 1, -1, 1, -1, 1, -1};
        int nx = x + dx[k], ny = y + dy[k];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const uint8_t* s = &src[(ny * w + nx) * 4];
        if (s[3] == 0) continue;
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        break;
      }
    }
}

Built build() {
  Built b;
  b.image = std::make_shared<Image>();
  b.image->resize(kSize, kSize);
  struct Entry {
    const char* name;
    std::function<void(Painter&)> paint;
    Vec4 rect;    // x, y, w, h inside the cell (pixels, y up)
    Vec4 border;  // left, bottom, right, top
  };
  const Vec4 full(0, 0, 128, 128);
  std::vector<Entry> entries = {
      {"star", paintStar, full, {}},
      {"coin", paintCoin, full, {}},
      {"lock", paintLock, full, {}},
      {"video", paintVideo, full, {}},
      {"gift", paintGift, full, {}},
      {"pig", paintPig, full, {}},
      {"farmer", paintFarmer, full, {}},
      {"arrow_up", [](Painter& g) { paintArrow(g, false); }, full, {}},
      {"arrow_right", [](Painter& g) { paintArrow(g, true); }, full, {}},
      {"check", paintCheck, full, {}},
      {"button", paintButton, full, {}},
      {"panel", paintPanel, full, Vec4(44, 48, 44, 44)},
      {"circle", paintCircle, full, {}},
      {"bar", paintBar, Vec4(0, 0, 128, 48), Vec4(24, 24, 24, 24)},
  };
  const int n = SpriteAtlas::kCell;
  for (size_t i = 0; i < entries.size(); ++i) {
    Painter g;
    entries[i].paint(g);
    int cx = static_cast<int>(i) % kCols, cyTop = static_cast<int>(i) / kCols;
    int ox = cx * n, oy = kSize - (cyTop + 1) * n;  // cell rows run top to bottom
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        Vec4 c = glm::clamp(g.px[y * n + x], Vec4(0), Vec4(1));
        uint8_t* d = &b.image->rgba[((oy + y) * kSize + ox + x) * 4];
        for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(std::lround(c[k] * 255));
      }
    Sprite s;
    s.name = entries[i].name;
    Vec4 r = entries[i].rect;
    s.uvMin = Vec2((ox + r.x) / kSize, (oy + r.y) / kSize);
    s.uvMax = Vec2((ox + r.x + r.z) / kSize, (oy + r.y + r.w) / kSize);
    s.size = Vec2(r.z, r.w);
    s.border = entries[i].border;
    b.sprites.push_back(s);
  }
  bleed(*b.image);
  ++b.image->version;
  b.texture = TextureStore::add("ui/atlas", b.image);
  for (auto& s : b.sprites) s.texture = b.texture;
  return b;
}

Built& atlas() {
  static Built b = build();
  // The store may have been refilled by another owner of the name; keep ours registered.
  if (TextureStore::get(b.texture) != b.image.get()) {
    b.texture = TextureStore::add("ui/atlas", b.image);
    for (auto& s : b.sprites) s.texture = b.texture;
  }
  return b;
}

}  // namespace

const Sprite* SpriteAtlas::byIndex(int index) {
  auto& a = atlas();
  if (index < 0 || index >= static_cast<int>(a.sprites.size())) return nullptr;
  return &a.sprites[index];
}

const Sprite* SpriteAtlas::byName(const std::string& name) {
  for (auto& s : atlas().sprites)
    if (s.name == name) return &s;
  return nullptr;
}

int SpriteAtlas::texture() { return atlas().texture; }
std::shared_ptr<Image> SpriteAtlas::image() { return atlas().image; }

bool findSprite(const std::string& name, Sprite& out) {
  if (const Sprite* s = SpriteAtlas::byName(name)) {
    out = *s;
    return true;
  }
  int id = TextureStore::find(name);
  if (id < 0) return false;
  Image* img = TextureStore::get(id);
  out = Sprite{};
  out.name = name;
  out.texture = id;
  out.size = img ? Vec2(img->width, img->height) : Vec2(1);
  return true;
}

}  // namespace engine

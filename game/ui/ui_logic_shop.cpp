// The skin shop of the gameplay HUD: the shop window and its skin buttons, wearing,
// buying and unlocking skins by rewarded video, the badge on the shop button, the
// swinging shop camera, and the saved skin put on when a level starts.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip_player.h"
#include "engine/core/camera.h"
#include "engine/core/image.h"
#include "engine/core/tween.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/ads/analytics_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/main_player_settings.h"
#include "game/level/standard_level_logic.h"
#include "game/ui/ui_logic.h"
#include "game/ui/ui_logic_helpers.h"

using LevelType = GameplayManager::LevelType;
using engine::Color;
using engine::Vec2;

using uilogic::play;
using uilogic::saves;
using uilogic::setActive;
using uilogic::setText;

namespace {

// Null when there is no save or the save has no unlock list, so callers need one check. Writes
// through the pointer change the save data itself.
std::vector<ShopUnlockSaves>* unlockList() {
  PlayerSavesData* s = saves();
  return s && s->shopUnlockSaves ? &*s->shopUnlockSaves : nullptr;
}

// Entry i of a designer array, or null when the array is short or the target is gone.
template <class T>
T* entry(const std::vector<engine::Handle<T>>& v, int i) {
  // The lower bound is tested before the cast: -1, as from a failed lookup, would turn into a huge
  // index.
  return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)].get() : nullptr;
}

std::string coinBalance(int coins) { return std::to_string(coins) + " <sprite=1>"; }

bool rewardedIsReady() {
  AnalyticsManager* ads = AnalyticsManager::Instance.get();
  return ads && ads->RewardedIsReady();
}

// The leader's settings of the running level. The bonus levels' own logic keeps no
// settings handle, so their leader is found as the one live MainPlayerSettings of
// the scene (those levels have no rival leaders). The wash-the-pigs level has no
// leader pig at all.
MainPlayerSettings* levelPlayerSettings() {
  // There is no default case; the return after the switch answers a level type that matches none
  // of them.
  switch (GameplayManager::currentLevelType) {
    case LevelType::Standard:
      return StandardLevelLogic::mainPlayerSettings.get();
    case LevelType::BonusCollectSheeps:
    case LevelType::BonusCollectChickens:
    case LevelType::Room:
      if (engine::World* w = engine::World::currentOrNull()) return w->findObjectOfType<MainPlayerSettings>();
      return nullptr;
    case LevelType::BonusWashPigs:
      return nullptr;
  }
  return nullptr;
}

// An empty name stands for a missing settings table or an index outside it.
std::string shopIconOf(int i) {
  const MainPlayerSettings* table = GameplayManager::questsSettings;
  if (!table || i < 0 || i >= static_cast<int>(table->playersSkins.size())) return {};
  return table->playersSkins[static_cast<size_t>(i)].shopIcon.name;
}

void colorBackground(const UILogic& ui, int i, const Color& c) {
  if (engine::UiImage* img = entry(ui.shopItemsButtonImage, i)) img->setColor(c);
}

void setInteractable(const UILogic& ui, int i, bool on) {
  if (engine::UiButton* b = entry(ui.shopItemsButton, i)) b->interactable = on;
}

// ---- Skin pictures ----
// Each skin's picture is the pig's face with its accessory, painted with signed
// distance shapes into a 128 x 128 image (y up) at start-up.

constexpr int kIcon = 128;
using Sdf = std::function<float(Vec2)>;

// Splits 0xRRGGBB into channels of 0 to 1: 0xff8fae gives 255, 143 and 174, so about 1, 0.56 and
// 0.68. Alpha is passed apart from the hex value.
Color rgb(uint32_t hex, float a = 1) {
  return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}

// Like all the shapes here it is negative inside, zero on the edge and positive outside, in
// pixels. That lets min join two shapes, max intersect them, and subtracting a number grow one.
float sdCircle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
// Measures in units of the radii, then scales by the smaller one, so the result is at most the
// true distance. With radii 54 and 9, a point 54 beyond the long end gives (2 - 1) * 9 = 9. The
// block skip in fill relies on this; it also makes outlines wider at the long ends.
float sdEllipse(Vec2 p, Vec2 c, Vec2 r) { return (glm::length((p - c) / r) - 1) * std::min(r.x, r.y); }
// The rounding is taken off the half size first and given back at the end, so half stays the outer
// size. With half 25 and round 9, the middle of the right edge gives q.x = 9 and 9 - 9 = 0.
float sdBox(Vec2 p, Vec2 c, Vec2 half, float round = 0) {
  Vec2 q = glm::abs(p - c) - half + Vec2(round);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - round;
}
// A line with round ends: h is the nearest point's place along a to b, held between the ends. The
// ends must differ, or the division is 0 / 0.
float sdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}
// The nearest edge gives the distance, the side tests give the sign. Here round grows the triangle
// outwards, whereas in sdBox it stays within the given size.
float sdTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, float round = 0) {
  const Vec2 v[3] = {a, b, c};
  float d = 1e9f;
  bool inside = true;
  // Sign of the winding. Multiplying each side test by it lets the corners be given in either
  // order.
  const float turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  for (int i = 0; i < 3; ++i) {
    Vec2 e0 = v[i], e1 = v[(i + 1) % 3];
    Vec2 pe = p - e0, ee = e1 - e0;
    float h = std::clamp(glm::dot(pe, ee) / glm::dot(ee, ee), 0.0f, 1.0f);
    d = std::min(d, glm::length(pe - ee * h));
    if ((ee.x * pe.y - ee.y * pe.x) * turn < 0) inside = false;
  }
  return (inside ? -d : d) - round;
}

// A small canvas that starts fully transparent; each fill is blended over the earlier ones, so
// shapes are painted from back to front. The pixels lie in the object itself, which paintSkinIcons
// keeps on the stack, so a larger kIcon costs stack space there.
class IconPainter {
 public:
  std::array<engine::Vec4, kIcon * kIcon> px{};

  // The shapes' distances never overstate the true distance, so an 8 x 8 block whose
  // centre lies farther out than the block's half-diagonal (plus the edge's half
  // pixel) is left out whole.
  void fill(const Sdf& sd, const Color& c) {
    // Must divide kIcon evenly, as the loops below run over whole blocks and would otherwise write
    // past the pixels.
    constexpr int kBlock = 8;
    // Half the diagonal of an 8-pixel block is about 5.66; with the half pixel of edge the limit
    // is about 6.16.
    constexpr float kReach = kBlock * 0.7072f + 0.5f;
    for (int by = 0; by < kIcon; by += kBlock)
      for (int bx = 0; bx < kIcon; bx += kBlock) {
        if (sd(Vec2(bx + kBlock * 0.5f, by + kBlock * 0.5f)) > kReach) continue;
        for (int y = by; y < by + kBlock; ++y)
          for (int x = bx; x < bx + kBlock; ++x) {
            // Sampled at the pixel's centre, this gives a soft edge one pixel wide: distance -0.5
            // covers fully, 0 covers half and 0.5 leaves the pixel untouched.
            const float cover = std::clamp(0.5f - sd(Vec2(x + 0.5f, y + 0.5f)), 0.0f, 1.0f);
            if (cover > 0) over(px[static_cast<size_t>(y * kIcon + x)], c, c.a * cover);
          }
      }
  }
  // The chunky outlined look: the shape grown by the line width in the line colour, then the shape.
  void outlined(const Sdf& sd, const Color& c, const Color& line, float w = 4) {
    // The line colour fills the whole grown shape, not just a rim, so a see-through c would let it
    // show. The line lies outside the shape and adds w to its size.
    fill([&](Vec2 p) { return sd(p) - w; }, line);
    fill(sd, c);
  }

  // Turns the float pixels into bytes, rounded to the nearest value, and keeps the row order: the
  // first row is the bottom one.
  std::shared_ptr<engine::Image> image() const {
    auto img = std::make_shared<engine::Image>();
    img->resize(kIcon, kIcon);
    for (size_t i = 0; i < px.size(); ++i)
      for (int k = 0; k < 4; ++k)
        img->rgba[i * 4 + static_cast<size_t>(k)] =
            static_cast<uint8_t>(std::lround(std::clamp(px[i][k], 0.0f, 1.0f) * 255));
    return img;
  }

 private:
  // Blends with colour kept unmultiplied by alpha, hence the division by the resulting alpha.
  // Half-covered paint over an opaque pixel gives alpha 1 and the mean of both colours; over an
  // empty pixel it gives the paint's own colour.
  static void over(engine::Vec4& dst, const Color& c, float a) {
    const float out = a + dst.a * (1 - a);
    // Nothing is covered on either side, and the division below would be by zero.
    if (out <= 0) return;
    const engine::Vec3 src(c.r, c.g, c.b);
    dst = engine::Vec4((src * a + engine::Vec3(dst) * dst.a * (1 - a)) / out, out);
  }
};

const Color kPigLine = rgb(0x8c3c55);
const Color kInk = rgb(0x3a2a22);

// The base every skin shares, painted before the accessory. The face is centred on x = 64, so
// paired parts have x values adding up to 128, such as the eyes at 49 and 79.
void paintPigFace(IconPainter& g) {
  const Vec2 c(64, 52);
  auto ears = [](Vec2 p) {
    return std::min(sdTriangle(p, {26, 70}, {22, 108}, {58, 88}, 3), sdTriangle(p, {102, 70}, {70, 88}, {106, 108}, 3));
  };
  g.fill([&](Vec2 p) { return sdEllipse(p, c + Vec2(0, -6), Vec2(40, 34)); }, rgb(0x5a2e12, 0.22f));
  g.outlined(ears, rgb(0xffadc3), kPigLine);
  g.fill(
      [](Vec2 p) {
        return std::min(sdTriangle(p, {32, 78}, {29, 100}, {50, 88}, 2),
                        sdTriangle(p, {96, 78}, {78, 88}, {99, 100}, 2));
      },
      rgb(0xff8fae));
  // Painted after the ears so that the head hides their inner corners: {58, 88} is about 36.5 from
  // the centre, within the radius of 38.
  g.outlined([&](Vec2 p) { return sdCircle(p, c, 38); }, rgb(0xffb6ca), kPigLine);
  g.fill([&](Vec2 p) { return sdEllipse(p, c + Vec2(-6, 16), Vec2(16, 9)); }, rgb(0xffffff, 0.35f));
  g.fill([&](Vec2 p) { return std::min(sdCircle(p, {38, 44}, 7), sdCircle(p, {90, 44}, 7)); }, rgb(0xff8fae, 0.7f));
  g.fill([](Vec2 p) { return std::min(sdCircle(p, {49, 63}, 5.5f), sdCircle(p, {79, 63}, 5.5f)); }, rgb(0x2a1a1e));
  g.fill([](Vec2 p) { return std::min(sdCircle(p, {51, 65}, 2), sdCircle(p, {81, 65}, 2)); }, rgb(0xffffff));
  g.outlined([](Vec2 p) { return sdEllipse(p, {64, 43}, {17, 12}); }, rgb(0xff8fae), kPigLine, 3);
  g.fill(
      [](Vec2 p) {
        return std::min(sdEllipse(p, {58, 43}, {3, 5}), sdEllipse(p, {70, 43}, {3, 5}));
      },
      rgb(0x8c3c55));
}

using Paint = void (*)(IconPainter&);

// Indexed by skin, so the order must follow the skin numbers. If kSkinCount grows without a new
// entry, the last pointers are null and paintSkinIcons would call one.
const std::array<Paint, PlayerSavesData::kSkinCount> kAccessories = {
    // 0: the plain pig
    [](IconPainter&) {},
    // 1: cowboy hat
    [](IconPainter& g) {
      auto hat = [](Vec2 p) { return std::min(sdEllipse(p, {64, 88}, {54, 9}), sdBox(p, {64, 102}, {25, 17}, 9)); };
      g.outlined(hat, rgb(0xa86a3d), rgb(0x5a3418));
      // The band has the crown's half width of 25, so it ends flush with the sides and leaves the
      // outline visible.
      g.fill([](Vec2 p) { return sdBox(p, {64, 93}, {25, 4}); }, rgb(0x6b3f22));
      g.fill([](Vec2 p) { return sdBox(p, {64, 116}, {7, 3}, 2); }, rgb(0x8a522a));
    },
    // 2: top hat
    [](IconPainter& g) {
      auto hat = [](Vec2 p) { return std::min(sdEllipse(p, {64, 88}, {40, 7}), sdBox(p, {64, 107}, {23, 20}, 3)); };
      g.outlined(hat, rgb(0x2b2730), rgb(0x111015));
      g.fill([](Vec2 p) { return sdBox(p, {64, 94}, {23, 5}); }, rgb(0xe0415a));
      g.fill([](Vec2 p) { return sdBox(p, {52, 112}, {3, 10}, 2); }, rgb(0xffffff, 0.25f));
    },
    // 3: crown
    [](IconPainter& g) {
      auto crown = [](Vec2 p) {
        float d = sdBox(p, {64, 90}, {32, 8}, 2);
        // Spikes stand 14 apart on bases 18 wide, so neighbours overlap by 4, and their bases at y
        // = 92 sink into the band, which spans 82 to 98. The crown is thus one shape with one
        // outline.
        for (float x : {36.0f, 50.0f, 64.0f, 78.0f, 92.0f})
          d = std::min(d, sdTriangle(p, {x - 9, 92}, {x + 9, 92}, {x, 118}, 1.5f));
        return d;
      };
      g.outlined(crown, rgb(0xffcf3a), rgb(0xa86a00));
      g.fill([](Vec2 p) { return sdCircle(p, {64, 90}, 4.5f); }, rgb(0xff4d6d));
      g.fill([](Vec2 p) { return sdCircle(p, {46, 90}, 3.5f); }, rgb(0x3fa7ff));
      g.fill([](Vec2 p) { return sdCircle(p, {82, 90}, 3.5f); }, rgb(0x4bd66b));
    },
    // 4: sunglasses
    [](IconPainter& g) {
      auto glasses = [](Vec2 p) {
        // The lenses are centred one pixel from the eyes, at 48 and 80, and cover them, since
        // accessories are painted after the face.
        float d = std::min(sdBox(p, {48, 62}, {13, 9}, 6), sdBox(p, {80, 62}, {13, 9}, 6));
        d = std::min(d, sdBox(p, {64, 66}, {6, 2}));
        return std::min(d, std::min(sdSegment(p, {35, 66}, {27, 68}, 2), sdSegment(p, {93, 66}, {101, 68}, 2)));
      };
      g.outlined(glasses, rgb(0x1d1b26), rgb(0x000000), 2);
      g.fill(
          [](Vec2 p) {
            return std::min(sdSegment(p, {40, 60}, {46, 67}, 1.8f), sdSegment(p, {72, 60}, {78, 67}, 1.8f));
          },
          rgb(0x8fd8ff, 0.9f));
    },
    // 5: bow
    [](IconPainter& g) {
      auto bow = [](Vec2 p) {
        return std::min(sdTriangle(p, {90, 90}, {70, 104}, {72, 78}, 4),
                        sdTriangle(p, {90, 90}, {108, 76}, {110, 102}, 4));
      };
      g.outlined(bow, rgb(0xff4f7b), rgb(0x9c1f45));
      // The knot goes on last and hides the point where the two loops meet.
      g.outlined([](Vec2 p) { return sdCircle(p, {90, 90}, 6.5f); }, rgb(0xe0325f), rgb(0x9c1f45), 3);
    },
    // 6: sunflower
    [](IconPainter& g) {
      const Vec2 c(38, 92);
      g.outlined([](Vec2 p) { return sdEllipse(p, {56, 82}, {10, 5}); }, rgb(0x5cc75a), rgb(0x2e7a2c), 2.5f);
      auto petals = [c](Vec2 p) {
        float d = 1e9f;
        for (int i = 0; i < 8; ++i) {
          // An eighth of a turn for each petal. Their centres lie about 10 apart with a radius of
          // 7.5, so they overlap into a ring; the hole left in the middle, of radius 5.5, is
          // covered by the disc of radius 8.
          const float a = static_cast<float>(i) * 0.785398f;
          d = std::min(d, sdCircle(p, c + Vec2(std::cos(a), std::sin(a)) * 13.0f, 7.5f));
        }
        return d;
      };
      g.outlined(petals, rgb(0xffd23f), rgb(0xb07a00), 2.5f);
      g.outlined([c](Vec2 p) { return sdCircle(p, c, 8); }, rgb(0x8a5a2b), rgb(0x5a3418), 2);
    },
    // 7: viking helmet
    [](IconPainter& g) {
      auto horns = [](Vec2 p) {
        return std::min(sdTriangle(p, {30, 86}, {14, 118}, {42, 96}, 2.5f),
                        sdTriangle(p, {98, 86}, {86, 96}, {114, 118}, 2.5f));
      };
      g.outlined(horns, rgb(0xfff0c8), rgb(0x8a6a3a));
      // Intersecting the circle with the half-plane above y = 84 leaves a dome. The brow band
      // painted next covers its flat lower edge.
      g.outlined([](Vec2 p) { return std::max(sdCircle(p, {64, 84}, 32), 84 - p.y); }, rgb(0x8e9aa8), rgb(0x3f4650));
      g.outlined([](Vec2 p) { return sdBox(p, {64, 86}, {35, 5}, 2); }, rgb(0xc8963c), rgb(0x6b4a16), 3);
      g.fill([](Vec2 p) { return sdEllipse(p, {52, 104}, {6, 4}); }, rgb(0xffffff, 0.4f));
    },
    // 8: chef hat
    [](IconPainter& g) {
      auto hat = [](Vec2 p) {
        float d = sdBox(p, {64, 92}, {25, 8}, 2);
        d = std::min(d, sdCircle(p, {46, 106}, 14));
        d = std::min(d, sdCircle(p, {64, 112}, 16));
        return std::min(d, sdCircle(p, {82, 106}, 14));
      };
      g.outlined(hat, rgb(0xffffff), rgb(0x9a9186));
      g.fill([](Vec2 p) { return sdBox(p, {64, 96}, {24, 1.2f}); }, rgb(0xd8d2c8));
    },
    // 9: headphones
    [](IconPainter& g) {
      // The absolute value turns the circle into a ring 4.5 to each side of radius 44, and the
      // half-plane keeps the part above y = 58. The cups, painted afterwards, hide the two cut
      // ends.
      auto band = [](Vec2 p) { return std::max(std::abs(sdCircle(p, {64, 58}, 44)) - 4.5f, 58 - p.y); };
      g.outlined(band, rgb(0x3a3f52), rgb(0x161922), 2.5f);
      g.outlined(
          [](Vec2 p) {
            return std::min(sdBox(p, {22, 58}, {9, 16}, 7), sdBox(p, {106, 58}, {9, 16}, 7));
          },
          rgb(0x2f7dff), rgb(0x123a80), 3);
    },
    // 10: party hat
    [](IconPainter& g) {
      auto cone = [](Vec2 p) { return sdTriangle(p, {44, 86}, {84, 86}, {66, 120}, 2); };
      g.outlined(cone, rgb(0x9b6bff), rgb(0x4a2a99));
      // Intersecting with the cone trims the stripe, y 96.5 to 103.5, to the slanted sides.
      g.fill([&](Vec2 p) { return std::max(cone(p), std::abs(p.y - 100) - 3.5f); }, rgb(0xffd23f));
      g.outlined([](Vec2 p) { return sdCircle(p, {66, 121}, 6.5f); }, rgb(0xff6fa8), rgb(0x9c1f45), 2.5f);
    },
    // 11: halo
    [](IconPainter& g) {
      // A hollow ellipse. As sdEllipse scales by the smaller radius, the ring is 3.5 to each side
      // at the top but about 11.7 at the left and right ends.
      auto ring = [](Vec2 p) { return std::abs(sdEllipse(p, {64, 106}, {30, 9})) - 3.5f; };
      // The glow is the ring grown by 5 and painted first, so that the ring stays crisp on top of
      // it. It fills nearly all of the hole as well.
      g.fill([&](Vec2 p) { return ring(p) - 5; }, rgb(0xfff6b0, 0.45f));
      g.outlined(ring, rgb(0xffe46b), rgb(0xb08a00), 2);
    },
};

}  // namespace

// ---- Skin pictures ----

namespace {

using SkinIcons = std::vector<std::shared_ptr<engine::Image>>;

// Builds the images in memory and leaves the texture store alone, which lets PrepareSkinIcons run
// it on another thread. The position in the result is the skin index.
SkinIcons paintSkinIcons() {
  SkinIcons icons;
  for (int i = 0; i < PlayerSavesData::kSkinCount; ++i) {
    IconPainter g;
    paintPigFace(g);
    kAccessories[static_cast<size_t>(i)](g);
    icons.push_back(g.image());
  }
  return icons;
}

// Together these tell the stage: a valid future means painting was started and not yet collected,
// the flag means the pictures were handed to the texture store. Both are plain globals, so the two
// functions below must be called from one thread.
bool g_skinIconsStored = false;
std::future<SkinIcons> g_skinIconsAhead;

}  // namespace

void UILogic::PrepareSkinIcons() {
  if (g_skinIconsStored || g_skinIconsAhead.valid()) return;
  // The future has to be kept: one from std::async waits in its destructor, so dropping it would
  // make this call block until the painting is done.
  g_skinIconsAhead = std::async(std::launch::async, paintSkinIcons);
}

// Has to run before a skin picture is looked up by name. The first call waits for the painting
// started ahead, or does it all here if none was; later calls return at once.
void UILogic::PaintSkinIcons() {
  if (g_skinIconsStored) return;
  g_skinIconsStored = true;
  // get() leaves the future invalid, so from here on it is the flag that keeps PrepareSkinIcons
  // from painting again.
  const SkinIcons icons = g_skinIconsAhead.valid() ? g_skinIconsAhead.get() : paintSkinIcons();
  for (size_t i = 0; i < icons.size(); ++i) {
    std::string name = std::to_string(i);
    // Pads to two digits: skin 3 is stored as "skins/03", skin 11 as "skins/11".
    if (name.size() < 2) name = "0" + name;
    engine::TextureStore::add("skins/" + name, icons[i]);
  }
}

// ---- Prices and lookups ----

int UILogic::CalculateSkinCost(int index) {
  // Comes to 300 coins for skin 0 and 100 more for each further one: skin 1 costs 400, skin 11
  // costs 1400. The index is not checked.
  return static_cast<int>(std::lrint((static_cast<double>(index) * 0.5 + 1.5) * 200));
}

// The lowest locked index, so skins come in list order and not at random; -1 when all are unlocked
// or there is no list.
int UILogic::GetLockedSkinItem() {
  if (const auto* list = unlockList())
    for (size_t i = 0; i < list->size(); ++i)
      if (!(*list)[i].unlocked) return static_cast<int>(i);
  return -1;
}

// ---- Badge and putting a skin on ----

void UILogic::ShowWarningIconOnShopButton() {
  // LoadShopElements counts on this call to have the pictures stored before it sets sprites by
  // name.
  PaintSkinIcons();
  setActive(warningIconOnShopButton, false);
  const auto* list = unlockList();
  if (!list) return;
  // A skin unlocked by the gift has not been worn and raises the badge; one unlocked in the shop
  // is put on at once and does not.
  if (std::any_of(list->begin(), list->end(), [](const ShopUnlockSaves& s) { return s.unlocked && !s.wasDressed; }))
    setActive(warningIconOnShopButton, true);
}

// Records the skin as worn and current, moves the highlight, dresses the leader and saves. The
// index is stored unchecked, so callers must pass a valid, unlocked skin.
void UILogic::ApplySkinToPig(int itemNumber) {
  PlayerSavesData* s = saves();
  if (!s) return;
  if (auto* list = unlockList(); list && itemNumber >= 0 && itemNumber < static_cast<int>(list->size()))
    (*list)[static_cast<size_t>(itemNumber)].wasDressed = true;
  // The old highlight is cleared while currentSkinIndex still names it. Choosing the skin already
  // worn paints its button twice and ends, correctly, on the current colour.
  colorBackground(*this, s->currentSkinIndex, unlockedItemButton);
  s->currentSkinIndex = itemNumber;
  colorBackground(*this, itemNumber, currentItemButton);
  // Without a leader in this level the choice is still saved.
  if (MainPlayerSettings* settings = levelPlayerSettings()) settings->DressSkin(itemNumber);
  // Must follow the wasDressed mark above, or the badge would still count this skin.
  ShowWarningIconOnShopButton();
  GameplayManager::SavePlayer();
}

// ---- The skin buttons ----

void UILogic::LoadShopElements() {
  // Brings every skin button in line with the save: unlocked, affordable or to be had for a video.
  // With 350 coins, locked skin 0 at 300 shows its price, while locked skin 1 at 400 shows the
  // video icon.
  ShowWarningIconOnShopButton();
  const PlayerSavesData* s = saves();
  const auto* list = unlockList();
  if (!s || !list) return;
  for (int i = 0; i < static_cast<int>(list->size()); ++i) {
    engine::UiImage* icon = entry(shopItemsIconsImage, i);
    engine::UiImage* lock = entry(shopLockIconsImage, i);
    engine::UiImage* video = entry(shopAdsIconsImage, i);
    engine::UiText* price = entry(shopCoinsCostText, i);
    if ((*list)[static_cast<size_t>(i)].unlocked) {
      colorBackground(*this, i, unlockedItemButton);
      if (icon) {
        icon->sprite = shopIconOf(i);
        icon->setColor(Color{1, 1, 1, 1});
        icon->setEnabled(true);
      }
      if (lock) lock->setEnabled(false);
      if (video) video->setEnabled(false);
      if (price) price->gameObject().setActive(false);
      continue;
    }
    // A locked skin's picture and lock stay as the designer set them.
    const int cost = CalculateSkinCost(i);
    if (s->coins < cost) {
      if (price) price->gameObject().setActive(false);
      if (video) video->setEnabled(true);
      // Only this branch sets whether a button takes presses; unlocked and affordable skins keep
      // the state they had.
      setInteractable(*this, i, rewardedIsReady());
    } else {
      if (price) {
        price->gameObject().setActive(true);
        price->setText(std::to_string(cost) + "<sprite=1>");
      }
      if (video) video->setEnabled(false);
    }
  }
  // Comes after the loop, which has painted the current skin like any other unlocked one.
  colorBackground(*this, s->currentSkinIndex, currentItemButton);
}

// An unlocked skin is put on, an affordable one is bought, and any other is offered for a video.
// Buying and the video both end in OnReceivedRewardEvent.
void UILogic::ShopItemButton(int itemNumber) {
  PlayerSavesData* s = saves();
  auto* list = unlockList();
  if (!s || !list || itemNumber < 0 || itemNumber >= static_cast<int>(list->size())) return;
  if ((*list)[static_cast<size_t>(itemNumber)].unlocked) {
    ApplySkinToPig(itemNumber);
    return;
  }
  // The reward callback carries no index, so the skin is remembered here for
  // OnReceivedRewardEvent.
  skinIndexForOnReceivedRewarded = itemNumber;
  const int cost = CalculateSkinCost(itemNumber);
  if (s->coins >= cost) {
    // The lowered balance is saved by OnReceivedRewardEvent, together with the unlocked skin.
    s->coins -= cost;
    setText(playersCoinsText, coinBalance(s->coins));
    OnReceivedRewardEvent();
    return;
  }
  // Not enough coins: a rewarded video unlocks it. No other locked skin can be
  // started until the video's outcome is known.
  for (int i = 0; i < static_cast<int>(list->size()); ++i)
    if (!(*list)[static_cast<size_t>(i)].unlocked) setInteractable(*this, i, false);
  // The callbacks may come after this component is gone; the handle then tests false and they do
  // nothing.
  const engine::Handle<UILogic> self(this);
  AnalyticsManager* ads = AnalyticsManager::Instance.get();
  if (!ads) {
    OnRewardedHide();
    return;
  }
  ads->ShowRewardedAndInvokeCallbacks(
      "unlock_skin_" + std::to_string(itemNumber),
      [self] {
        if (self) self->OnReceivedRewardEvent();
      },
      [self] {
        if (self) self->OnRewardedHide();
      });
}

// Unlocks the remembered skin, whether paid for in coins or by video, and puts it on.
void UILogic::OnReceivedRewardEvent() {
  auto* list = unlockList();
  const int i = skinIndexForOnReceivedRewarded;
  if (!list || i < 0 || i >= static_cast<int>(list->size())) return;
  (*list)[static_cast<size_t>(i)].unlocked = true;
  GameplayManager::SavePlayer();
  // ShopItemButton may have switched this button off before the video, and LoadShopElements does
  // not switch unlocked ones back on.
  setInteractable(*this, i, true);
  ApplySkinToPig(i);
  // A purchase lowers the balance, so other skins may have to change from a price to the video
  // icon.
  LoadShopElements();
  showShopQuest();  // the skin bought may have been the quest's
}

// Affordable locked skins stay without presses until the next video has loaded.
void UILogic::OnRewardedHide() { LoadShopElements(); }

void UILogic::RewardedAdsIsReady() {
  // A closed shop needs nothing: LoadShopElements asks for a ready video when it opens.
  if (!shopWindow || !shopWindow->activeInHierarchy()) return;
  for (const auto& b : shopItemsButton)
    if (b) b->interactable = true;
}

// ---- Opening and closing ----

void UILogic::OpenShopButton() {
  // The skin buttons carry no argument in the scene data: button i is bound here.
  if (!shopButtonsBound) {
    // Bound once only; a second listener on the same button would handle one press twice, buying
    // the skin and then putting it on again.
    shopButtonsBound = true;
    const engine::Handle<UILogic> self(this);
    for (int i = 0; i < static_cast<int>(shopItemsButton.size()); ++i)
      if (engine::UiButton* b = entry(shopItemsButton, i))
        b->addListener([self, i] {
          if (self) self->ShopItemButton(i);
        });
  }
  LoadShopElements();

  play(openShopButtonAnimation, hideShopButton);
  play(openRoomButtonAnimation, hideRoomButton);
  setActive(shopWindow, true);
  play(shopWindowAnimation, shopWindowShow);
  setActive(startGameplayButton, false);
  setActive(questDescriptionLaunch, false);
  showShopQuest();

  setActive(cameraForShop, true);
  // Takes over the main camera's background so that it stays the same when the view changes.
  if (cameraForShop && GameplayManager::mainCamera)
    if (auto* cam = cameraForShop->getComponent<engine::Camera>())
      cam->backgroundColor = GameplayManager::mainCamera->backgroundColor;
  engine::Transform* pivot = cameraForShopParent ? &cameraForShopParent->transform() : nullptr;
  if (pivot) {
    if (engine::GameObject* pig = StandardLevelLogic::mainPlayer.get()) pivot->setPosition(pig->transform().position());
    // The last closing may have stopped the pivot in mid-swing; starting from no rotation keeps
    // each swing the same.
    pivot->setRotation(engine::Quat(1, 0, 0, 0));
  }

  if (const PlayerSavesData* s = saves()) setText(playersCoinsText, coinBalance(s->coins));

  // Ends a swing still running from an earlier opening, so that two tweens never turn the pivot at
  // once.
  shopCameraParenTween.kill();
  // Two seconds to half a turn, two seconds back, without end; CloseShopButton has to stop it.
  if (pivot)
    shopCameraParenTween = engine::tween::rotate(*pivot, engine::Vec3(0, 180, 0), 2.0f, engine::RotateMode::FullTurns)
                               .ease(engine::Ease::InOutQuad)
                               .loops(-1, engine::LoopType::Yoyo);
}

void UILogic::CloseShopButton() {
  // The buttons' hide clips leave them switched off, so they are switched on to slide back in.
  setActive(openShopButton, true);
  play(openShopButtonAnimation, showShopButton);
  setActive(openRoomButton, true);
  play(openRoomButtonAnimation, showRoomButton);
  // The window itself is not switched off here; closing it is left to the hide clip.
  play(shopWindowAnimation, shopWindowHide);
  setActive(startGameplayButton, true);
  setActive(cameraForShop, false);
  shopCameraParenTween.kill();
  setActive(questDescription, false);
  // Worked out afresh, as a skin unlocked in the shop may have changed the current quest; with
  // none left the panel is hidden.
  ShowQuestPanel(questDescriptionLaunch, questDescriptionTextLaunch, questDescriptionIconLaunch,
                 questDescriptionAnimationLaunch);
}

void UILogic::showShopQuest() {
  ShowQuestPanel(questDescription, questDescriptionText, questDescriptionIcon, questDescriptionAnimation);
}

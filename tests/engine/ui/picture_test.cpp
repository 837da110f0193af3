// Pictures for a person to look at: the built-in shapes and a sample HUD drawn from
// the draw list by a tiny CPU rasteriser, written under out/. The checks here
// are plain facts about the pixels.
#include <cmath>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/source_paths.h"

using namespace engine;
using uitest::RectSetup;

namespace {

// The folder is found by going two levels up from the fixtures path and then into "out". Creating
// it is harmless when it already exists, so each caller can ask for the path without any setup.
std::string outDir() {
  auto dir = std::filesystem::path(source_paths::fixtures()).parent_path().parent_path() / "out";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Image rows here count from the bottom, while a PNG starts with its top row, so the rows are
// copied in reverse first: for a 960-row image, row 959 becomes row 0 of the file. Returns false
// when the file can't be written.
bool writePng(const std::string& path, const Image& img) {
  std::vector<uint8_t> flipped(img.rgba.size());
  const size_t row = static_cast<size_t>(img.width) * 4;
  for (int y = 0; y < img.height; ++y) std::copy_n(&img.rgba[(img.height - 1 - y) * row], row, &flipped[y * row]);
  return stbi_write_png(path.c_str(), img.width, img.height, 4, flipped.data(), static_cast<int>(row)) != 0;
}

// Four bytes per pixel, y counted upwards. There is no range check, so callers must pass
// coordinates inside the image. The cast widens the product before it can overflow an int.
const uint8_t* pixel(const Image& img, int x, int y) { return &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4]; }

// The atlas page a sprite lives on.
const Image& pageOf(const Sprite& s) { return *TextureStore::get(s.texture); }

// Quads over an opaque background: nearest texel, turned counter-clockwise about the centre.
void rasterise(Image& target, const std::vector<Quad2D>& quads) {
  // List order is paint order: each quad blends over what the earlier ones left.
  for (const Quad2D& q : quads) {
    const Image* tex = TextureStore::get(q.texture);
    // An empty texture has to be skipped because the clamps below would get an upper bound of -1.
    if (!tex || tex->width == 0) continue;
    Vec2 c = (q.min + q.max) * 0.5f, half = (q.max - q.min) * 0.5f;
    float a = q.rotation * math::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
    // Half the diagonal covers the quad at any angle, so the box around it never cuts off a turned
    // corner. Half sizes of 30 and 40 give a reach of 50.
    float reach = glm::length(half);
    int x0 = std::max(0, int(c.x - reach)), x1 = std::min(target.width - 1, int(c.x + reach));
    int y0 = std::max(0, int(c.y - reach)), y1 = std::min(target.height - 1, int(c.y + reach));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // Pixels are tested at their centres, hence the half.
        Vec2 d = Vec2(x + 0.5f, y + 0.5f) - c;
        // At 90 degrees a pixel 10 above the centre becomes (10, 0), so it reads from the right
        // side of the unturned sprite.
        Vec2 l(cs * d.x + sn * d.y, -sn * d.x + cs * d.y);  // undo the turn
        if (std::abs(l.x) > half.x || std::abs(l.y) > half.y) continue;
        Vec2 t = (l + half) / (half * 2.0f);
        Vec2 uv = q.uvMin + (q.uvMax - q.uvMin) * t;
        // A uv of exactly 1 would land one texel past the edge; the clamp pulls it back to the
        // last one.
        int tx = std::clamp(int(uv.x * tex->width), 0, tex->width - 1);
        int ty = std::clamp(int(uv.y * tex->height), 0, tex->height - 1);
        const uint8_t* s = pixel(*tex, tx, ty);
        float sa = s[3] / 255.0f * q.color.a;
        uint8_t* dst = &target.rgba[(static_cast<size_t>(y) * target.width + x) * 4];
        const float col[3] = {q.color.r, q.color.g, q.color.b};
        // Ordinary alpha blending: a white texel tinted 0.5 at alpha 0.5 over 100 gives 63.75 +
        // 50, stored as 114. Colours must stay within 0..1 to fit the byte. The target's own alpha
        // is left alone, so the background has to be opaque beforehand.
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>(std::lround(s[k] * col[k] * sa + dst[k] * (1 - sa)));
      }
  }
}

class Picture : public uitest::FreshAtlas {};

TEST_F(Picture, BuiltInShapes) {
  const Sprite* panel = SpriteAtlas::byName("panel");
  ASSERT_NE(panel, nullptr);
  const Image& page = pageOf(*panel);
  EXPECT_TRUE(writePng(outDir() + "/ui_atlas.png", page));
  // The middle of the uv range times the page size gives the sprite's centre in texels.
  Vec2 c = (panel->uvMin + panel->uvMax) * 0.5f * Vec2(page.width, page.height);
  const uint8_t* mid = pixel(page, int(c.x), int(c.y));  // tintable white
  EXPECT_EQ(mid[0], 255);
  EXPECT_EQ(mid[2], 255);
  EXPECT_EQ(mid[3], 255);
  for (const char* name : {"button", "panel", "circle", "bar", "arrow_up", "arrow_right"}) {
    const Sprite* s = SpriteAtlas::byName(name);
    ASSERT_NE(s, nullptr) << name;
    Vec2 corner = s->uvMin * Vec2(page.width, page.height);
    EXPECT_EQ(pixel(page, int(corner.x), int(corner.y))[3], 0) << name;  // shapes keep clear of their edges
  }
}

class HudPicture : public uitest::UiWorld {};

TEST_F(HudPicture, SampleHud) {
  // A level HUD: progress bar with level badges, a counter, the start panel
  // with a button, and a tip with rich text; two stand-in icons.
  SpriteAtlas::add("gold", uitest::disc(128, Color{1.0f, 0.75f, 0.1f, 1}));
  // The texts below name the icons by number, with 0 for gold, so the order of these two calls
  // matters.
  SpriteAtlas::add("rose", uitest::disc(128, Color{1.0f, 0.55f, 0.7f, 1}));
  auto* top = element("Top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -60}, {-80, 140}});
  auto* barBg = element("BarBg", {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-300, 56}}, top);
  auto* bg = barBg->addComponent<UiImage>();
  bg->sprite = "bar";
  bg->type = ImageType::Sliced;
  bg->color = Color{0.25f, 0.2f, 0.3f, 0.6f};
  // Stretched over its parent and 12 smaller each way, which leaves a 6-unit rim of the background
  // showing all round.
  auto* fillGo = element("Fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-12, -12}}, barBg);
  auto* fill = fillGo->addComponent<UiImage>();
  fill->sprite = "bar";
  fill->type = ImageType::Filled;
  fill->fillAmount = 0.62f;
  fill->slicedFill = true;
  fill->color = Color{1.0f, 0.55f, 0.7f, 1};
  // The index doubles as the horizontal anchor: 0 is the left end of the top strip, 1 the right.
  // The 40-unit offset moves each badge inwards.
  for (int side = 0; side < 2; ++side) {
    auto* badge =
        element(side ? "Next" : "Current",
                {{float(side), 0.5f}, {float(side), 0.5f}, {0.5f, 0.5f}, {side ? -40.0f : 40.0f, 0}, {130, 130}}, top);
    auto* im = badge->addComponent<UiImage>();
    im->sprite = "circle";
    im->color = side ? Color{0.75f, 0.75f, 0.8f, 1} : Color{1.0f, 0.45f, 0.65f, 1};
    auto* num = element("Num", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, badge)->addComponent<UiText>();
    num->text = side ? "13" : "12";
    num->fontSize = 64;
    num->outlineColor = Color{0.3f, 0.1f, 0.2f, 1};
  }
  auto* coins = element("Coins", {{1, 1}, {1, 1}, {1, 1}, {-40, -230}, {360, 100}});
  auto* coinsBg = coins->addComponent<UiImage>();
  coinsBg->sprite = "panel";
  coinsBg->type = ImageType::Sliced;
  coinsBg->sliceScale = 0.8f;
  coinsBg->color = Color{0.2f, 0.15f, 0.25f, 0.55f};
  auto* coinsText = element("Text", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-30, 0}}, coins)->addComponent<UiText>();
  coinsText->text = "1250 <sprite=0>";
  coinsText->fontSize = 64;
  coinsText->align = TextAlign::Right;

  auto* panel = element("Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -150}, {860, 700}});
  auto* pimg = panel->addComponent<UiImage>();
  pimg->sprite = "panel";
  pimg->type = ImageType::Sliced;
  pimg->color = Color{1.0f, 0.96f, 0.85f, 1};
  auto* title = element("Title", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {-80, 260}}, panel)->addComponent<UiText>();
  title->text = "Paint the field!\n<size=56><color=#8a5a3c>Collect dots <sprite=1> and gold <sprite=0></color></size>";
  title->fontSize = 92;
  title->color = Color{1.0f, 0.45f, 0.6f, 1};
  title->outlineColor = Color{0.45f, 0.15f, 0.25f, 1};
  title->outlineWidth = 5;
  auto* start = element("Start", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 60}, {560, 190}}, panel);
  auto* simg = start->addComponent<UiImage>();
  simg->sprite = "panel";
  simg->type = ImageType::Sliced;
  simg->color = Color{0.36f, 0.84f, 0.4f, 1};
  start->addComponent<UiButton>();
  auto* stext = element("Label", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 8}, {0, 0}}, start)->addComponent<UiText>();
  stext->text = "<sprite=1> PLAY";
  stext->fontSize = 84;
  stext->shadowColor = Color{0.1f, 0.35f, 0.1f, 0.8f};
  auto* row =
      element("Icons", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {800, 110}}, panel)->addComponent<UiText>();
  row->text = "<sprite=0><sprite=1><sprite=0><sprite=1>";
  row->fontSize = 64;
  auto* spin = element("Spin", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {110, 110}, {140, 140}});
  spin->addComponent<UiImage>()->sprite = "arrow_up";
  spin->transform().setLocalEulerAngles(Vec3(0, 0, 45));  // leans to the upper left

  frame();
  // This must be a copy, since the calls below add to the live list.
  std::vector<Quad2D> all = DrawList2D::quads();
  UiArrow::draw({500, 60}, -90, 70, Color{1.0f, 0.85f, 0.2f, 1});  // points right
  Gui::label({10, 10, 300, 40}, "fps 60  <sprite=0> debug", 22);
  // The copy's size is still the old count here, so it marks where the arrow's and label's quads
  // begin.
  all.insert(all.end(), DrawList2D::quads().begin() + static_cast<long>(all.size()), DrawList2D::quads().end());

  Image shot;
  shot.resize(540, 960);
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x) {
      uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * 540 + x) * 4];
      bool grass = y < 520;
      p[0] = grass ? 120 : 150, p[1] = grass ? 200 : 215, p[2] = grass ? 110 : 245, p[3] = 255;
    }
  rasterise(shot, all);
  EXPECT_TRUE(writePng(outDir() + "/ui_hud.png", shot));
  // The start button's green is on screen, at the middle of the button.
  Vec2 c = start->getComponent<UiRect>()->screenRect().center();
  // Thirty pixels below the centre misses the label's letters but stays on the button. White
  // tinted by the button's colour gives about 92 red and 214 green, well past the margin of 40;
  // the cream panel behind it, at 255 and 245, would fail.
  const uint8_t* p = pixel(shot, int(c.x), int(c.y) - 30);
  EXPECT_GT(p[1], p[0] + 40);
}

}  // namespace

// Pictures for a person to look at: the icon atlas and a sample HUD drawn from
// the draw list by a tiny CPU rasteriser, written under out/. The checks here
// are plain facts about the pixels.
#include <cmath>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::RectSetup;

namespace {

std::string outDir() {
  auto dir = std::filesystem::path(HOGWASH_FIXTURES_DIR).parent_path().parent_path() / "out";
  std::filesystem::create_directories(dir);
  return dir.string();
}

bool writePng(const std::string& path, const Image& img) {
  std::vector<uint8_t> flipped(img.rgba.size());
  const size_t row = static_cast<size_t>(img.width) * 4;
  for (int y = 0; y < img.height; ++y) std::copy_n(&img.rgba[(img.height - 1 - y) * row], row, &flipped[y * row]);
  return stbi_write_png(path.c_str(), img.width, img.height, 4, flipped.data(), static_cast<int>(row)) != 0;
}

const uint8_t* pixel(const Image& img, int x, int y) { return &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4]; }

// Centre pixel of an atlas sprite.
const uint8_t* spriteCentre(const std::string& name) {
  const Sprite* s = SpriteAtlas::byName(name);
  const Image& img = *SpriteAtlas::image();
  Vec2 c = (s->uvMin + s->uvMax) * 0.5f * Vec2(img.width, img.height);
  return pixel(img, static_cast<int>(c.x), static_cast<int>(c.y));
}

// Quads over an opaque background: nearest texel, turned counter-clockwise about the centre.
void rasterise(Image& target, const std::vector<Quad2D>& quads) {
  for (const Quad2D& q : quads) {
    const Image* tex = TextureStore::get(q.texture);
    if (!tex || tex->width == 0) continue;
    Vec2 c = (q.min + q.max) * 0.5f, half = (q.max - q.min) * 0.5f;
    float a = q.rotation * math::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
    float reach = glm::length(half);
    int x0 = std::max(0, int(c.x - reach)), x1 = std::min(target.width - 1, int(c.x + reach));
    int y0 = std::max(0, int(c.y - reach)), y1 = std::min(target.height - 1, int(c.y + reach));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        Vec2 d = Vec2(x + 0.5f, y + 0.5f) - c;
        Vec2 l(cs * d.x + sn * d.y, -sn * d.x + cs * d.y);  // undo the turn
        if (std::abs(l.x) > half.x || std::abs(l.y) > half.y) continue;
        Vec2 t = (l + half) / (half * 2.0f);
        Vec2 uv = q.uvMin + (q.uvMax - q.uvMin) * t;
        int tx = std::clamp(int(uv.x * tex->width), 0, tex->width - 1);
        int ty = std::clamp(int(uv.y * tex->height), 0, tex->height - 1);
        const uint8_t* s = pixel(*tex, tx, ty);
        float sa = s[3] / 255.0f * q.color.a;
        uint8_t* dst = &target.rgba[(static_cast<size_t>(y) * target.width + x) * 4];
        const float col[3] = {q.color.r, q.color.g, q.color.b};
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>(std::lround(s[k] * col[k] * sa + dst[k] * (1 - sa)));
      }
  }
}

TEST(Picture, IconAtlas) {
  auto img = SpriteAtlas::image();
  ASSERT_EQ(img->width, 4 * SpriteAtlas::kCell);
  EXPECT_TRUE(writePng(outDir() + "/ui_atlas.png", *img));
  const uint8_t* coin = spriteCentre("coin");
  EXPECT_GT(coin[0], 200);  // gold
  EXPECT_GT(coin[1], 150);
  EXPECT_LT(coin[2], 170);
  const uint8_t* pig = spriteCentre("pig");  // the snout: pink
  EXPECT_GT(pig[0], 200);
  EXPECT_GT(pig[0], pig[1] + 60);
  const uint8_t* panel = spriteCentre("panel");  // tintable white
  EXPECT_EQ(panel[0], 255);
  EXPECT_EQ(panel[2], 255);
  for (int i = 0; i < SpriteAtlas::kCount; ++i) {
    const Sprite* s = SpriteAtlas::byIndex(i);
    Vec2 corner = s->uvMin * Vec2(img->width, img->height);
    EXPECT_EQ(pixel(*img, int(corner.x), int(corner.y))[3], 0) << s->name;  // icons keep clear of the edges
  }
  EXPECT_EQ(SpriteAtlas::byIndex(SpriteAtlas::kCount), nullptr);
}

class HudPicture : public uitest::UiWorld {};

TEST_F(HudPicture, SampleHud) {
  // A level HUD: progress bar with level badges, a coin counter, the start panel
  // with a button, and a tip with rich text.
  auto* top = element("Top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -60}, {-80, 140}});
  auto* barBg = element("BarBg", {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-300, 56}}, top);
  auto* bg = barBg->addComponent<UiImage>();
  bg->sprite = "bar";
  bg->type = ImageType::Sliced;
  bg->color = Color{0.25f, 0.2f, 0.3f, 0.6f};
  auto* fillGo = element("Fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-12, -12}}, barBg);
  auto* fill = fillGo->addComponent<UiImage>();
  fill->sprite = "bar";
  fill->type = ImageType::Filled;
  fill->fillAmount = 0.62f;
  fill->slicedFill = true;
  fill->color = Color{1.0f, 0.55f, 0.7f, 1};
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
  coinsText->text = "1250 <sprite=1>";
  coinsText->fontSize = 64;
  coinsText->align = TextAlign::Right;

  auto* panel = element("Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -150}, {860, 700}});
  auto* pimg = panel->addComponent<UiImage>();
  pimg->sprite = "panel";
  pimg->type = ImageType::Sliced;
  pimg->color = Color{1.0f, 0.96f, 0.85f, 1};
  auto* title = element("Title", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {-80, 260}}, panel)->addComponent<UiText>();
  title->text =
      "Paint the farm!\n<size=56><color=#8a5a3c>Collect pigs <sprite=5> and avoid the farmer <sprite=6></color></size>";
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
  stext->text = "<sprite=3> PLAY";
  stext->fontSize = 84;
  stext->shadowColor = Color{0.1f, 0.35f, 0.1f, 0.8f};
  auto* row =
      element("Icons", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {800, 110}}, panel)->addComponent<UiText>();
  row->text = "<sprite=0><sprite=1><sprite=2><sprite=3><sprite=4><sprite=5><sprite=6><sprite=7><sprite=8><sprite=9>";
  row->fontSize = 64;
  auto* spin = element("Spin", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {110, 110}, {140, 140}});
  spin->addComponent<UiImage>()->sprite = "arrow_up";
  spin->transform().setLocalEulerAngles(Vec3(0, 0, 45));  // leans to the upper left

  frame();
  std::vector<Quad2D> all = DrawList2D::quads();
  UiArrow::draw({500, 60}, -90, 70, Color{1.0f, 0.85f, 0.2f, 1});  // points right
  Gui::label({10, 10, 300, 40}, "fps 60  <sprite=1> debug", 22);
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
  const uint8_t* p = pixel(shot, int(c.x), int(c.y) - 30);
  EXPECT_GT(p[1], p[0] + 40);
}

}  // namespace

#include <cmath>
#include <functional>

#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::RectSetup;

namespace {

void expectRect(const ScreenRect& r, Vec2 min, Vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f);
  EXPECT_NEAR(r.min.y, min.y, 1e-3f);
  EXPECT_NEAR(r.max.x, max.x, 1e-3f);
  EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

class Layout : public uitest::UiWorld {};

TEST_F(Layout, CanvasScaleKeepsTheReferenceLayoutOnScreen) {
  struct Case {
    int w, h;
    CanvasScaleMode mode;
    float match, scale;
  } cases[] = {
      {540, 960, CanvasScaleMode::Expand, 0, 0.5f},
      {1080, 1920, CanvasScaleMode::Expand, 0, 1.0f},
      {1920, 1080, CanvasScaleMode::Expand, 0, 0.5625f},  // wide window: height decides
      {540, 1200, CanvasScaleMode::Expand, 0, 0.5f},      // tall phone: width decides
      {1920, 1080, CanvasScaleMode::MatchWidthOrHeight, 0, 1920.0f / 1080},
      {1920, 1080, CanvasScaleMode::MatchWidthOrHeight, 1, 0.5625f},
      {2160, 960, CanvasScaleMode::MatchWidthOrHeight, 0.5f, 1.0f},  // 2 and 0.5 blend to 1
      {800, 600, CanvasScaleMode::ConstantPixelSize, 0, 1.0f},
  };
  for (auto& c : cases) {
    Screen::setSize(c.w, c.h);
    canvas->scaleMode = c.mode;
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f) << c.w << "x" << c.h;
  }
}

// Screen 540x960, canvas scale 0.5: reference numbers halve.
TEST_F(Layout, AnchoredRectanglesMatchHandWorkedNumbers) {
  struct Case {
    const char* what;
    RectSetup setup;
    Vec2 min, max;
  } cases[] = {
      {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {220, 455}, {320, 505}},
      {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, {10, 10}, {530, 950}},
      {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {100, 60}}, {480, 915}, {530, 945}},
      {"bottom strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 120}}, {0, 20}, {540, 80}},
      {"pivot bottom-left", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, {100, 100}}, {275, 485}, {325, 535}},
  };
  for (auto& c : cases) {
    auto* go = element(c.what, c.setup);
    SCOPED_TRACE(c.what);
    expectRect(go->getComponent<UiRect>()->rect(), c.min, c.max);
  }
}

// A phone's notch and home bar: the interface lays out inside the safe area, scaled to it.
// 540 x 1170 (9:19.5) with 5 % off the top and 2 % off the bottom leaves 540 x 1088.1.
TEST_F(Layout, InterfaceKeepsInsideTheSafeArea) {
  Screen::setSize(540, 1170);
  SafeMargins m;
  m.top = 0.05f, m.bottom = 0.02f;
  Screen::setSafeMargins(m);
  auto* corner = element("top-right corner", {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {100, 60}});
  auto* strip = element("bottom strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 120}});
  const float top = 1170 * 0.95f, bottom = 1170 * 0.02f;
  EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);  // width still decides
  expectRect(corner->getComponent<UiRect>()->rect(), {480, top - 45}, {530, top - 15});
  expectRect(strip->getComponent<UiRect>()->rect(), {0, bottom + 20}, {540, bottom + 80});
  m.left = m.right = 0.1f;  // side margins narrow the width that scales the layout
  Screen::setSafeMargins(m);
  EXPECT_NEAR(canvas->scaleFactor(), 0.4f, 1e-5f);
  Screen::setSafeMargins({});
}

TEST_F(Layout, NestedRectanglesUseTheParentRectangle) {
  // Top bar 100 reference pixels tall across the screen: y 910..960 on screen.
  auto* bar = element("Bar", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}});
  // Left half of the bar, moved right by 10 reference pixels.
  auto* left = element("Left", {{0, 0}, {0.5f, 1}, {0, 0}, {10, 0}, {0, 0}}, bar);
  // An object without a UiRect fills its parent.
  auto* filler = world->create("Filler", &left->transform());
  auto* inner = element("Inner", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {40, 40}}, filler);
  expectRect(bar->getComponent<UiRect>()->rect(), {0, 910}, {540, 960});
  expectRect(left->getComponent<UiRect>()->rect(), {5, 910}, {275, 960});
  expectRect(inner->getComponent<UiRect>()->rect(), {255, 925}, {275, 945});
}

TEST_F(Layout, TransformMovesScalesAndTurnsAboutThePivot) {
  auto* go = element("Box", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 100}});  // 270,480 .. 370,530
  auto* r = go->getComponent<UiRect>();
  go->transform().setLocalPosition(Vec3(20, -40, 0));  // reference pixels: +10, -20 on screen
  expectRect(r->rect(), {280, 460}, {380, 510});
  go->transform().setLocalScale(Vec3(2, 2, 1));  // about the bottom-left pivot
  expectRect(r->screenRect(), {280, 460}, {480, 560});
  EXPECT_TRUE(r->contains({470, 550}));
  EXPECT_FALSE(r->contains({370, 570}));

  go->transform().setLocalScale(Vec3(1));
  go->transform().setLocalEulerAngles(Vec3(0, 0, 90));  // counter-clockwise about (280, 460)
  expectRect(r->screenRect(), {230, 460}, {280, 560});
  go->addComponent<UiImage>();
  auto q = quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].rotation, 90, 1e-3f);
  EXPECT_NEAR((q[0].min.x + q[0].max.x) / 2, 255, 1e-3f);  // the turned rectangle's centre
  EXPECT_NEAR((q[0].min.y + q[0].max.y) / 2, 510, 1e-3f);
  EXPECT_NEAR(q[0].max.x - q[0].min.x, 100, 1e-3f);  // unturned size, turned by the renderer
}

TEST_F(Layout, FilledImageShowsItsShareOfWidthAndTexture) {
  struct Case {
    float fill;
    FillOrigin origin;
    float x0, x1, u0, u1;
  } cases[] = {
      {0.25f, FillOrigin::Left, 220, 245, 0, 0.25f},
      {0.25f, FillOrigin::Right, 295, 320, 0.75f, 1},
      {1.0f, FillOrigin::Left, 220, 320, 0, 1},
      {1.7f, FillOrigin::Left, 220, 320, 0, 1},  // clamped
  };
  auto* go = element("Bar", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 40}});
  auto* img = go->addComponent<UiImage>();
  img->type = ImageType::Filled;
  for (auto& c : cases) {
    img->fillAmount = c.fill;
    img->fillOrigin = c.origin;
    auto q = quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].min.x, c.x0, 1e-3f);
    EXPECT_NEAR(q[0].max.x, c.x1, 1e-3f);
    EXPECT_NEAR(q[0].uvMin.x, c.u0, 1e-5f);
    EXPECT_NEAR(q[0].uvMax.x, c.u1, 1e-5f);
    EXPECT_NEAR(q[0].max.y - q[0].min.y, 20, 1e-3f);
  }
  img->setFillAmount(-0.5f);
  EXPECT_EQ(img->fillAmount, 0);
  EXPECT_TRUE(quads().empty());
}

TEST_F(Layout, FilledAtlasSpriteCutsItsOwnUvRange) {
  auto* go = element("Bar", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 40}});
  auto* img = go->addComponent<UiImage>();
  img->sprite = "bar";
  img->type = ImageType::Filled;
  img->fillAmount = 0.5f;
  const Sprite* s = SpriteAtlas::byName("bar");
  ASSERT_NE(s, nullptr);
  auto q = quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].texture, s->texture);
  EXPECT_NEAR(q[0].uvMin.x, s->uvMin.x, 1e-6f);
  EXPECT_NEAR(q[0].uvMax.x, (s->uvMin.x + s->uvMax.x) / 2, 1e-6f);
}

TEST_F(Layout, SlicedPanelKeepsItsCorners) {
  auto* go = element("Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400}});  // 300 x 200 px
  auto* img = go->addComponent<UiImage>();
  img->sprite = "panel";
  img->type = ImageType::Sliced;
  const Sprite* s = SpriteAtlas::byName("panel");
  auto q = quads();
  ASSERT_EQ(q.size(), 9u);
  // Bottom-left corner: the sprite border at canvas scale 0.5, the sprite's corner uvs.
  EXPECT_NEAR(q[0].max.x - q[0].min.x, s->border.x * 0.5f, 1e-3f);
  EXPECT_NEAR(q[0].max.y - q[0].min.y, s->border.y * 0.5f, 1e-3f);
  EXPECT_NEAR(q[0].uvMin.x, s->uvMin.x, 1e-6f);
  // The middle stretches over the rest.
  EXPECT_NEAR(q[4].max.x - q[4].min.x, 300 - (s->border.x + s->border.z) * 0.5f, 1e-3f);
  // Shrunk below its borders, the corners share the space.
  go->getComponent<UiRect>()->sizeDelta = Vec2(40, 40);
  q = quads();
  float w = 0;  // the bottom row: two corners, the empty middle left out
  for (auto& quad : q)
    if (quad.min.y == q[0].min.y) w += quad.max.x - quad.min.x;
  EXPECT_NEAR(w, 20, 1e-3f);
  EXPECT_EQ(q.size(), 4u);
}

TEST_F(Layout, DrawOrderGroupsAndSortOrder) {
  auto* parent = element("Parent", {});
  auto* parentImg = parent->addComponent<UiImage>();
  parentImg->color = Color{1, 0, 0, 1};
  auto* child = element("Child", {}, parent);
  child->addComponent<UiImage>()->color = Color{0, 1, 0, 0.5f};
  auto* hidden = element("Hidden", {}, parent);
  hidden->addComponent<UiImage>();
  hidden->setActive(false);
  auto q = quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].color.r, 1);  // parent first, under its child
  EXPECT_EQ(q[1].color.g, 1);

  auto* group = parent->addComponent<UiCanvasGroup>();
  group->setAlpha(0.5f);
  q = quads();
  EXPECT_NEAR(q[0].color.a, 0.5f, 1e-6f);
  EXPECT_NEAR(q[1].color.a, 0.25f, 1e-6f);
  group->setAlpha(0);
  EXPECT_TRUE(quads().empty());

  // A second canvas with a lower sort order draws first.
  auto* other = world->create("Back");
  auto* back = other->addComponent<Canvas>();
  back->sortOrder = -1;
  auto* bg = world->create("Bg", &other->transform());
  bg->addComponent<UiImage>()->color = Color{0, 0, 1, 1};
  group->setAlpha(1);
  DrawList2D::quads().clear();
  UiSystem::buildDrawList();
  auto& all = DrawList2D::quads();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].color.b, 1);
  EXPECT_EQ(all[0].max.x, 540);  // a bare child object fills the screen
}

TEST_F(Layout, DrawHookBuildsTheListOncePerFrame) {
  element("Box", {})->addComponent<UiImage>();
  frame();
  EXPECT_EQ(DrawList2D::quads().size(), 1u);
  UiSystem::buildDrawList();  // already built this frame
  EXPECT_EQ(DrawList2D::quads().size(), 1u);
  frame();
  EXPECT_EQ(DrawList2D::quads().size(), 1u);
}

TEST_F(Layout, NothingIsBuiltOrLaidOutWhenNothingDraws) {
  element("Box", {})->addComponent<UiImage>();
  auto* label = element("Label", {})->addComponent<UiText>();
  label->text = "12";
  Gui::label({10, 10, 200, 40}, "fps 60");
  EXPECT_FALSE(DrawList2D::quads().empty());
  DrawList2D::setDrawn(*world, false);  // headless: no renderer
  frame();
  Gui::label({10, 10, 200, 40}, "fps 60");
  EXPECT_TRUE(DrawList2D::quads().empty());
  EXPECT_EQ(label->layoutsMade(), 0);
}

// The label is laid out again only when what decides its layout changes; a fade only recolours it.
TEST_F(Layout, TextIsLaidOutAgainOnlyWhenItsTextSizeOrRectChanges) {
  const int icon = SpriteAtlas::add("layout-cache-icon", uitest::disc(16, {1, 0, 0, 1}));
  auto* go = element("Label", {.size = Vec2(400, 100)});
  auto* label = go->addComponent<UiText>();
  label->text = "Level 3 <sprite=" + std::to_string(icon) + "> <color=#00ff00>go</color>";
  auto quadsNow = [&] {
    frame();
    return DrawList2D::quads();
  };
  const std::vector<Quad2D> first = quadsNow();
  ASSERT_EQ(first.size(), 9u);  // "Level3", the icon, "go"
  struct Step {
    const char* what;
    std::function<void()> change;
    int layouts;  // laid out so far
  };
  const Step steps[] = {
      {"nothing", [] {}, 1},
      {"popped by its transform",
       [&] {
         go->transform().setLocalScale({1.2f, 1.2f, 1});
       },
       1},
      {"faded",
       [&] {
         label->setColor({1, 1, 0, 0.5f});
       },
       1},
      {"new text", [&] { label->setText(label->text + "!"); }, 2},
      {"same text again", [&] { label->setText(std::string(label->text)); }, 2},
      {"bigger font", [&] { label->fontSize = 60; }, 3},
      {"wider rect",
       [&] {
         go->getComponent<UiRect>()->sizeDelta = {600, 100};
       },
       4},
  };
  for (const Step& s : steps) {
    s.change();
    const std::vector<Quad2D> q = quadsNow();
    EXPECT_EQ(label->layoutsMade(), s.layouts) << s.what;
    EXPECT_FALSE(q.empty()) << s.what;
  }
  // The fade reached the letters of the style's colour and the icon's alpha, not the tagged word.
  label->setColor({0, 0, 1, 0.25f});
  const std::vector<Quad2D> faded = quadsNow();
  EXPECT_EQ(label->layoutsMade(), 4);
  ASSERT_EQ(faded.size(), 10u);
  EXPECT_EQ(faded[0].color, (Color{0, 0, 1, 0.25f}));
  EXPECT_EQ(faded[6].color, (Color{1, 1, 1, 0.25f}));  // the icon
  EXPECT_EQ(faded[7].color, (Color{0, 1, 0, 1}));      // "go" keeps its tag's colour
  EXPECT_EQ(faded[9].color, (Color{0, 0, 1, 0.25f}));  // "!"
}

TEST(Arrow, QuadIsCentredAndTurned) {
  Quad2D q = UiArrow::quad({100, 200}, 135, 64, {1, 0, 0, 1});
  EXPECT_EQ(q.min, Vec2(68, 168));
  EXPECT_EQ(q.max, Vec2(132, 232));
  EXPECT_EQ(q.rotation, 135);
  EXPECT_EQ(q.texture, SpriteAtlas::byName("arrow_up")->texture);
  EXPECT_EQ(q.uvMin, SpriteAtlas::byName("arrow_up")->uvMin);
}

}  // namespace

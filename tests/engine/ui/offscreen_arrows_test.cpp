// The HUD's off-screen arrows: drawn at the edge toward targets out of view, as an
// element of a canvas.
#include "engine/ui/offscreen_arrows.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

using namespace engine;

namespace {

class OffscreenArrows : public uitest::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    auto* cam = world->create("Main Camera")->addComponent<Camera>();
    cam->isMain = true;
    cam->fieldOfView = 60;
    layer = world->create("Arrows", &canvasObject->transform())->addComponent<UiOffscreenArrows>();
  }
  OffscreenTarget* target(const char* name, Vec3 position) {
    GameObject* go = world->create(name);
    go->transform().setPosition(position);
    return go->addComponent<OffscreenTarget>();
  }
  // This frame's quads drawn with the arrow sprite.
  std::vector<Quad2D> arrows() {
    frame();
    const Sprite* s = SpriteAtlas::byName("arrow_up");
    std::vector<Quad2D> out;
    for (const Quad2D& q : DrawList2D::quads())
      if (q.texture == s->texture && q.uvMin == s->uvMin && q.uvMax == s->uvMax) out.push_back(q);
    return out;
  }
  UiOffscreenArrows* layer = nullptr;
};

TEST_F(OffscreenArrows, PointAtTargetsOutOfViewFromTheEdge) {
  struct Case {
    const char* where;
    Vec3 position;
    float rotation;  // of the arrow sprite, which points up unturned
    Vec2 centre;     // screen pixels; the 100-pixel margin scales by 0.5 at 540 x 960
  };
  const Case cases[] = {
      {"right", {40, 0, 10}, -90, {490, 480}},
      {"left", {-40, 0, 10}, 90, {50, 480}},
      {"above", {0, 40, 10}, 0, {270, 910}},
  };
  for (const Case& c : cases) {
    OffscreenTarget* t = target("Target", c.position);
    t->color = {1, 0.2f, 0.2f, 1};
    auto q = arrows();
    ASSERT_EQ(q.size(), 1u) << c.where;
    EXPECT_NEAR(q[0].rotation, c.rotation, 1.0f) << c.where;
    Vec2 centre = (q[0].min + q[0].max) * 0.5f;
    EXPECT_NEAR(centre.x, c.centre.x, 2.0f) << c.where;
    EXPECT_NEAR(centre.y, c.centre.y, 2.0f) << c.where;
    EXPECT_NEAR(q[0].max.x - q[0].min.x, 60.0f, 0.5f) << c.where;  // 120 reference pixels
    EXPECT_EQ(q[0].color.g, 0.2f) << c.where;                      // in the target's colour
    world->destroyNow(&t->gameObject());
  }
}

TEST_F(OffscreenArrows, NoArrowForVisibleOrDisabledTargetsOrWhileSwitchedOff) {
  target("In view", {0, 0, 10});
  EXPECT_TRUE(arrows().empty());

  OffscreenTarget* t = target("Away", {40, 0, 10});
  EXPECT_EQ(arrows().size(), 1u);
  layer->gameObject().setActive(false);
  EXPECT_TRUE(arrows().empty());
  layer->gameObject().setActive(true);
  t->setEnabled(false);
  EXPECT_TRUE(arrows().empty());
}

// The limit keeps the nearest to nearTo; a higher priority goes first whatever its distance.
TEST_F(OffscreenArrows, TheLimitKeepsPriorityThenTheNearest) {
  GameObject* me = world->create("Me");
  me->transform().setPosition({60, 0, 10});
  layer->nearTo = Handle<GameObject>(me);
  layer->maxArrows = 2;
  OffscreenTarget* farLeft = target("Far left", {-60, 0, 10});
  OffscreenTarget* right = target("Right", {40, 0, 10});
  OffscreenTarget* left = target("Left", {-40, 0, 10});
  auto picked = [&] {
    std::vector<OffscreenTarget*> out;
    for (const OffscreenArrow& a : layer->chosen(0.5f)) out.push_back(a.target);
    return out;
  };
  EXPECT_EQ(picked(), (std::vector<OffscreenTarget*>{right, left}));
  farLeft->priority = 1;
  EXPECT_EQ(picked(), (std::vector<OffscreenTarget*>{farLeft, right}));
  layer->maxArrows = 0;
  EXPECT_EQ(picked().size(), 3u);
  EXPECT_EQ(arrows().size(), 3u);
}

// Drawn in the canvas's order: an element after the arrows covers them.
TEST_F(OffscreenArrows, ElementsAfterTheArrowsDrawOverThem) {
  target("Away", {40, 0, 10});
  element("Window", {Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0)})->addComponent<UiImage>();
  frame();
  const auto& quads = DrawList2D::quads();
  const Sprite* s = SpriteAtlas::byName("arrow_up");
  ASSERT_GE(quads.size(), 2u);
  EXPECT_EQ(quads.front().uvMin, s->uvMin);
  EXPECT_EQ(quads.back().min, Vec2(0));
  EXPECT_EQ(quads.back().max, Vec2(540, 960));
}

}  // namespace

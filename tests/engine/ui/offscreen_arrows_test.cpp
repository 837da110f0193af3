// The HUD's off-screen arrows: drawn at the edge toward targets out of view.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fx/offscreen_indicator.h"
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
    GameObject* go = world->create("Target");
    go->transform().setPosition(c.position);
    auto* t = go->addComponent<OffscreenTarget>();
    t->color = {1, 0.2f, 0.2f, 1};
    auto q = arrows();
    ASSERT_EQ(q.size(), 1u) << c.where;
    EXPECT_NEAR(q[0].rotation, c.rotation, 1.0f) << c.where;
    Vec2 centre = (q[0].min + q[0].max) * 0.5f;
    EXPECT_NEAR(centre.x, c.centre.x, 2.0f) << c.where;
    EXPECT_NEAR(centre.y, c.centre.y, 2.0f) << c.where;
    EXPECT_NEAR(q[0].max.x - q[0].min.x, 60.0f, 0.5f) << c.where;  // 120 reference pixels
    EXPECT_EQ(q[0].color.g, 0.2f) << c.where;                      // in the target's colour
    world->destroyNow(go);
  }
}

TEST_F(OffscreenArrows, NoArrowForVisibleOrDisabledTargets) {
  GameObject* seen = world->create("In view");
  seen->transform().setPosition({0, 0, 10});
  seen->addComponent<OffscreenTarget>();
  EXPECT_TRUE(arrows().empty());

  GameObject* away = world->create("Away");
  away->transform().setPosition({40, 0, 10});
  auto* t = away->addComponent<OffscreenTarget>();
  EXPECT_EQ(arrows().size(), 1u);
  t->setEnabled(false);
  EXPECT_TRUE(arrows().empty());
}

}  // namespace

/*
 * Checks where OffscreenIndicator puts its arrows on a 540 by 960 screen, for single points
 * through arrowFor() and for OffscreenTarget components through arrows(). Screen y grows upward,
 * and angles are in degrees with 0 to the right and 90 up.
 */
#include "engine/fx/offscreen_indicator.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

TEST(Offscreen, ArrowsSitOnTheEdgeTowardTheTarget) {
  World world;
  Screen::setSize(540, 960);
  Camera* cam = world.create("Camera")->addComponent<Camera>();  // at the origin, looking along +z
  const float m = 40;
  struct Case {
    const char* what;
    Vec3 at;
    Vec2 screen;  // expected; -1 for "any"
    float angle;
  };
  // With a margin of 40 the arrows lie on x = 40 or 500, or on y = 40 or 920. A target level with
  // the camera keeps y at the middle, 960 / 2 = 480. One straight behind gives no side to choose,
  // and the arrow is expected at the bottom, pointing down.
  const Case cases[] = {
      {"behind and to the left", {-5, 0, -5}, {m, 480}, 180},
      {"in front, far left", {-100, 0, 10}, {m, 480}, 180},
      {"behind and to the right", {5, 0, -5}, {540 - m, 480}, 0},
      {"above, in front", {0, 100, 10}, {270, 960 - m}, 90},
      {"straight behind", {0, 0, -10}, {270, m}, -90},
  };
  for (const Case& c : cases) {
    OffscreenArrow a = OffscreenIndicator::arrowFor(*cam, c.at, m);
    EXPECT_FALSE(a.onScreen) << c.what;
    EXPECT_NEAR(a.screen.x, c.screen.x, 0.5f) << c.what;
    EXPECT_NEAR(a.screen.y, c.screen.y, 0.5f) << c.what;
    EXPECT_NEAR(a.angle, c.angle, 0.5f) << c.what;
  }
  // Behind-left and low: still the left edge, below the middle.
  OffscreenArrow low = OffscreenIndicator::arrowFor(*cam, {-10, -2, -3}, m);
  EXPECT_NEAR(low.screen.x, m, 0.5f);
  EXPECT_LT(low.screen.y, 480);
  EXPECT_TRUE(OffscreenIndicator::arrowFor(*cam, {1, 0, 10}, m).onScreen);
}

TEST(Offscreen, OnlyEnabledOffScreenTargetsGetArrows) {
  World world;
  Screen::setSize(540, 960);
  Camera* cam = world.create("Camera")->addComponent<Camera>();
  auto place = [&](const char* name, Vec3 p) {
    GameObject* g = world.create(name);
    g->transform().setPosition(p);
    return g->addComponent<OffscreenTarget>();
  };
  auto* left = place("left", {-5, 0, -5});
  auto* visible = place("visible", {0, 0, 10});
  auto* off = place("off", {5, 0, -5});
  off->setEnabled(false);
  auto arrows = OffscreenIndicator::arrows(*cam, 20);
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(arrows[0].target, left);
  // The last argument lets targets on screen in as well; the disabled one still stays out, so the
  // list grows from one to two.
  auto all = OffscreenIndicator::arrows(*cam, 20, true);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].target, visible);
  EXPECT_TRUE(all[1].onScreen);
  EXPECT_NEAR(all[1].screen.x, 270, 0.5f);
}

}  // namespace

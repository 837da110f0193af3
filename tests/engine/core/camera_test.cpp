// A camera that keeps the width of its view: on screens narrower than its shape the field's
// sides stay at the screen's sides; on wider ones the vertical field of view holds.
#include "engine/core/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"

using namespace engine;

namespace {

TEST(Camera, KeepsTheSidesOfTheViewOnNarrowerScreens) {
  World world;
  auto* cam = world.create("Camera")->addComponent<Camera>();
  cam->fieldOfView = 60;
  cam->keepWidthFromAspect = 9.0f / 16;
  // At 9:16 a point 10 units ahead and tan(30°) * 9/16 * 10 to the right is on the right edge.
  const float side = std::tan(30 * math::kDeg2Rad) * 9 / 16 * 10;
  struct Case {
    const char* shape;
    int w, h;
    float verticalFov;
    float edgeX;  // the point's screen x as a fraction of the width
  } cases[] = {
      {"9:16", 540, 960, 60, 1},
      {"9:19.5", 540, 1170, 70.2639f, 1},  // 2 atan(tan 30° * (9/16) / (9/19.5))
      {"3:4", 720, 960, 60, 0.75f},        // wider: more to see at the sides
      {"16:9", 960, 540, 60, 0.316406f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Screen::setSize(c.w, c.h);
    EXPECT_NEAR(cam->verticalFov(), c.verticalFov, 1e-3f);
    const Vec3 s = cam->worldToScreenPoint({side, 0, 10});
    EXPECT_NEAR(s.x / c.w, 0.5f + c.edgeX / 2, 1e-4f);
    const Vec3 back = cam->screenToWorldPoint(s);  // the pixel leads back to the same point
    EXPECT_NEAR(back.x, side, 1e-4f);
    EXPECT_NEAR(back.z, 10, 1e-4f);
  }
  cam->keepWidthFromAspect = 0;  // off: the vertical field of view always holds
  Screen::setSize(540, 1170);
  EXPECT_FLOAT_EQ(cam->verticalFov(), 60);
  Screen::setSize(540, 960);
}

}  // namespace

// Pointer events from the window become engine::Input in pixels, origin bottom-left.
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include "engine/core/input.h"

using namespace engine;

namespace {

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override { Input::reset(); }
  void TearDown() override { Input::reset(); }
};

TEST_F(Pointer, MouseFlipsYAndScalesToDrawablePixels) {
  struct Case {
    int winW, winH, drawW, drawH;
    float x, y;
    Vec2 expected;
  } cases[] = {
      {540, 960, 540, 960, 0, 0, {0, 959}},        // top-left corner
      {540, 960, 540, 960, 100, 959, {100, 0}},    // bottom row
      {270, 480, 540, 960, 135, 240, {270, 479}},  // high-DPI: twice the pixels
  };
  for (const Case& c : cases) {
    PointerTracker t;
    t.setSizes(c.winW, c.winH, c.drawW, c.drawH);
    t.mouseDown(c.x, c.y);
    Input::beginFrame();
    EXPECT_TRUE(Input::down());
    EXPECT_FLOAT_EQ(Input::position().x, c.expected.x);
    EXPECT_FLOAT_EQ(Input::position().y, c.expected.y);
    t.mouseUp(c.x, c.y);
    Input::beginFrame();
    EXPECT_TRUE(Input::released());
  }
}

TEST_F(Pointer, OnlyTheFirstFingerSteers) {
  PointerTracker t;
  t.setSizes(540, 960, 540, 960);
  t.fingerDown(7, 0.5f, 0.25f);
  t.fingerDown(8, 0.9f, 0.9f);  // a second finger is ignored
  Input::beginFrame();
  EXPECT_TRUE(Input::held());
  EXPECT_FLOAT_EQ(Input::position().x, 270);
  EXPECT_FLOAT_EQ(Input::position().y, 959 - 240);
  t.fingerMove(8, 0.1f, 0.1f);
  t.fingerUp(8, 0.1f, 0.1f);
  Input::beginFrame();
  EXPECT_TRUE(Input::held());
  EXPECT_FLOAT_EQ(Input::position().x, 270);
  t.fingerMove(7, 0.25f, 0.5f);
  t.fingerUp(7, 0.25f, 0.5f);
  Input::beginFrame();
  EXPECT_TRUE(Input::released());
  EXPECT_FLOAT_EQ(Input::position().x, 135);
}

TEST_F(Pointer, MouseIsIgnoredWhileAFingerIsDown) {
  PointerTracker t;
  t.setSizes(540, 960, 540, 960);
  t.fingerDown(1, 0.5f, 0.5f);
  Input::beginFrame();
  t.mouseMove(10, 10);
  t.mouseDown(10, 10);
  Input::beginFrame();
  EXPECT_FALSE(Input::down());
  EXPECT_FLOAT_EQ(Input::position().x, 270);
}

TEST(PlatformNullMode, PumpsAndSwapsWithoutAWindow) {
  Platform p;
  EXPECT_FALSE(p.hasWindow());
  EXPECT_TRUE(p.pumpEvents());
  p.swap();
}

}  // namespace

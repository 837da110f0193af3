/*
 * Drives a FrameHold around a world's frames and reads the clock and the paused flag to see what
 * holding, stepping and releasing do. Each test changes the hold or the world's pause between
 * calls to frame(), and checks after hold.after() has run, so it sees the state left between two
 * frames.
 */
#include "engine/devtools/frame_hold.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One frame as the program runs it: the hold before and after the world's frame.
void frame(World& w, FrameHold& hold) {
  hold.before();
  w.frame(kFrame);
  hold.after();
}

TEST(FrameHoldTest, HoldingStopsTheClockAndAStepLetsExactlyOneFrameThrough) {
  World w;
  FrameHold hold(w);
  frame(w, hold);
  const float running = Time::time();
  EXPECT_GT(running, 0.0f);

  hold.holding() = true;
  for (int i = 0; i < 3; ++i) frame(w, hold);
  EXPECT_FLOAT_EQ(Time::time(), running);
  EXPECT_TRUE(w.paused());

  hold.step();
  frame(w, hold);
  EXPECT_NEAR(Time::time(), running + kFrame, 1e-6);
  EXPECT_TRUE(w.paused());
  // The step was used up by the frame before, so with the hold still on the clock must stay at
  // running + 1/60.
  frame(w, hold);
  EXPECT_NEAR(Time::time(), running + kFrame, 1e-6);

  hold.holding() = false;
  frame(w, hold);
  EXPECT_FALSE(w.paused());
  EXPECT_NEAR(Time::time(), running + 2 * kFrame, 1e-6);
}

TEST(FrameHoldTest, ReleasingTheHoldKeepsAPauseSomeoneElseMade) {
  World w;
  FrameHold hold(w);
  w.setPaused(true);  // a full-screen ad, say
  hold.holding() = true;
  frame(w, hold);
  hold.holding() = false;
  frame(w, hold);
  EXPECT_TRUE(w.paused());
}

TEST(FrameHoldTest, AHoldOutlastsAPauseThatEndsUnderIt) {
  World w;
  FrameHold hold(w);
  w.setPaused(true);  // an ad shows
  hold.holding() = true;
  frame(w, hold);
  w.setPaused(false);  // the ad ends while the developer holds the frames
  // Read after the outside pause is lifted, so a frame slipping past the hold would show as a jump
  // of 1/60 s.
  const float held = Time::time();
  frame(w, hold);
  EXPECT_TRUE(w.paused());
  EXPECT_FLOAT_EQ(Time::time(), held);
}

TEST(FrameHoldTest, AStepAskedWithoutAHoldChangesNothing) {
  World w;
  FrameHold hold(w);
  hold.step();
  frame(w, hold);
  frame(w, hold);
  EXPECT_FALSE(w.paused());
  EXPECT_NEAR(Time::time(), 2 * kFrame, 1e-6);
}

}  // namespace

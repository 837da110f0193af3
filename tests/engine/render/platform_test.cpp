// Pointer events from the window become engine::Input in pixels, origin bottom-left.
#include "engine/platform/platform.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/input.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Feeds pointer and window events in and checks what the engine's static Input and the world's
// pause state make of them. The Pointer tests call a PointerTracker directly, while the
// PlatformEvents tests push SDL events through the queue of a real window. In both, an event shows
// in Input only after Input::beginFrame, so each test sends events, begins a frame and then reads.
// Input is shared by all tests in the process, so the fixtures reset it before and after each one.
class Pointer : public ::testing::Test {
 protected:
  void SetUp() override { Input::reset(); }
  void TearDown() override { Input::reset(); }
};

// Positions scale by drawable size over window size, then y is flipped from the last row. In the
// 270 x 480 window, (135, 240) becomes (270, 480) in pixels, and y ends at 959 - 480 = 479.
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
  // Finger coordinates are fractions of the window: 0.5 of 540 is x 270, and 0.25 of 960 is 240
  // from the top, so 959 - 240 from the bottom.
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
  // The move and the lift fall in the same frame, yet the release must be reported at the moved
  // place, 0.25 * 540 = 135.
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
  // The finger's own press was reported in the frame before, so a true value here could only come
  // from the mouse starting a second press.
  EXPECT_FALSE(Input::down());
  EXPECT_FLOAT_EQ(Input::position().x, 270);
}

// SDL's own events, pushed into a real offscreen window's queue.
class PlatformEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before the window opens, because SDL picks its video driver when video is
    // initialised.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(platform.openWindow(540, 960, "events", false, false)) << platform.error();
    platform.pumpEvents();  // whatever the driver sent while opening
    Input::reset();
  }
  void TearDown() override { Input::reset(); }
  // Takes the event by value so that it can fill in the window's id, which is known only once the
  // window is open. A failed ASSERT here leaves only this helper; the calling test carries on.
  void push(SDL_Event e) {
    if (e.type == SDL_WINDOWEVENT) e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Motion and button data are different members of SDL's event union, so the type decides which
  // one is filled. A which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
  static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which, e.motion.x = x, e.motion.y = y;
    } else {
      e.button.which = which, e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
    }
    return e;
  }
  static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1, e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
    return e;
  }
  static SDL_Event window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
  }
  static SDL_Event app(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  }
  // Pumps the queue and starts a frame of the pointer.
  void step() {
    // Pumping must come first, so that the events just pushed are part of the frame that begins
    // next.
    platform.pumpEvents();
    Input::beginFrame();
  }
  Platform platform;
};

// Runs one drag twice, first by mouse and then by finger, and records the pointer after each step
// so that the two paths can be compared point by point.
TEST_F(PlatformEvents, AFingerDragsThePointerAsTheMouseDoes) {
  struct Step {
    int x, y;  // window points, top-left origin
  } drag[] = {{270, 480}, {300, 400}, {108, 96}};
  std::vector<Vec2> byMouse, byFinger;
  push(mouse(SDL_MOUSEBUTTONDOWN, drag[0].x, drag[0].y));
  step();
  EXPECT_TRUE(Input::down());
  byMouse.push_back(Input::position());
  for (const Step& s : {drag[1], drag[2]}) {
    push(mouse(SDL_MOUSEMOTION, s.x, s.y));
    step();
    byMouse.push_back(Input::position());
  }
  push(mouse(SDL_MOUSEBUTTONUP, drag[2].x, drag[2].y));
  step();
  EXPECT_TRUE(Input::released());

  // Turns window points into the fractions a touch event carries, using the 540 x 960 size the
  // window was opened with.
  auto fx = [](int x) { return x / 540.0f; };
  auto fy = [](int y) { return y / 960.0f; };
  push(finger(SDL_FINGERDOWN, 5, fx(drag[0].x), fy(drag[0].y)));
  push(mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID));  // SDL's mouse copy of the touch
  step();
  EXPECT_TRUE(Input::down());
  byFinger.push_back(Input::position());
  // Each round surrounds the first finger's motion with a second finger's press, move and lift and
  // a mouse copy of the touch. If one of them got through, the recorded point would jump or the
  // hold would end.
  for (const Step& s : {drag[1], drag[2]}) {
    push(finger(SDL_FINGERDOWN, 6, 0.9f, 0.9f));  // a second finger: ignored
    push(finger(SDL_FINGERMOTION, 5, fx(s.x), fy(s.y)));
    push(finger(SDL_FINGERMOTION, 6, 0.1f, 0.1f));
    push(mouse(SDL_MOUSEMOTION, 2, 2, SDL_TOUCH_MOUSEID));
    push(finger(SDL_FINGERUP, 6, 0.1f, 0.1f));
    step();
    EXPECT_TRUE(Input::held());
    byFinger.push_back(Input::position());
  }
  push(finger(SDL_FINGERUP, 5, fx(drag[2].x), fy(drag[2].y)));
  step();
  EXPECT_TRUE(Input::released());
  ASSERT_EQ(byFinger.size(), byMouse.size());
  for (size_t i = 0; i < byMouse.size(); ++i) {
    EXPECT_NEAR(byFinger[i].x, byMouse[i].x, 1e-3f) << i;
    EXPECT_NEAR(byFinger[i].y, byMouse[i].y, 1e-3f) << i;
  }
  // Pins the last point to known values, since the two paths could also agree on a wrong one.
  EXPECT_FLOAT_EQ(byMouse[2].x, 108);
  EXPECT_FLOAT_EQ(byMouse[2].y, 959 - 96);
}

// Focus loss, minimising and the system's background notice pause the current world under
// their own reason; the app runs again only once none of them holds.
TEST_F(PlatformEvents, LeavingTheAppPausesTheWorldUntilItIsBack) {
  World world;
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    bool away;
  } cases[] = {
      {"focus lost", {window(SDL_WINDOWEVENT_FOCUS_LOST)}, true},
      {"focus back", {window(SDL_WINDOWEVENT_FOCUS_GAINED)}, false},
      {"minimised", {window(SDL_WINDOWEVENT_MINIMIZED), window(SDL_WINDOWEVENT_FOCUS_LOST)}, true},
      {"focus back, still minimised", {window(SDL_WINDOWEVENT_FOCUS_GAINED)}, true},
      {"restored", {window(SDL_WINDOWEVENT_RESTORED)}, false},
      {"sent to the background", {app(SDL_APP_WILLENTERBACKGROUND)}, true},
      {"in the foreground again", {app(SDL_APP_DIDENTERFOREGROUND)}, false},
  };
  // The cases build on each other and must stay in this order. After "minimised" both the
  // minimised and the focus reasons hold, so regaining focus clears one and the app is still away
  // until "restored" clears the other.
  for (const Case& c : cases) {
    for (const SDL_Event& e : c.events) push(e);
    platform.pumpEvents();
    EXPECT_EQ(platform.away(), c.away) << c.what;
    EXPECT_EQ(world.pausedBy(PauseReason::Background), c.away) << c.what;
  }
  world.setPaused(true, PauseReason::Overlay);  // an ad over the game outlasts the app's return
  push(window(SDL_WINDOWEVENT_FOCUS_LOST));
  push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
  platform.pumpEvents();
  // Losing and regaining focus within one pump leaves no background pause behind, and clearing
  // that reason must not touch the overlay's.
  EXPECT_TRUE(world.paused());
  EXPECT_FALSE(world.pausedBy(PauseReason::Background));
}

// No window is ever opened here: pumping must still return true, and swap only has to return.
TEST(PlatformNullMode, PumpsAndSwapsWithoutAWindow) {
  Platform p;
  EXPECT_FALSE(p.hasWindow());
  EXPECT_TRUE(p.pumpEvents());
  p.swap();
}

}  // namespace

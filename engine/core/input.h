#pragma once
// The primary pointer (mouse or first touch) as the frame sees it. Pixels,
// origin bottom-left, y up. The platform layer or a synthetic driver (tests,
// the test player) feeds it; interface elements can consume a press.
#include "engine/core/math.h"

namespace engine {

class Input {
 public:
  // State for the current frame.
  static bool down() { return s_.wentDown; }      // went down this frame
  static bool held() { return s_.held; }          // is down now
  static bool released() { return s_.wentUp; }    // went up this frame
  static Vec2 position() { return s_.position; }
  // True when an interface element took the current press (so gameplay ignores it).
  static bool consumed() { return s_.consumed; }
  static void consume() { s_.consumed = true; }

  // Raw pointer events, applied at the start of the next frame.
  static void feedPosition(Vec2 p) { s_.pendingPos = p; }
  static void feedDown(Vec2 p) {
    s_.pendingPos = p;
    s_.pendingDown = true;
  }
  static void feedUp(Vec2 p) {
    s_.pendingPos = p;
    s_.pendingUp = true;
  }
  // Called once per frame by the world before anything reads the pointer.
  static void beginFrame();
  static void reset();

 private:
  struct State {
    bool wentDown, held, wentUp, consumed;
    bool pendingDown, pendingUp;
    Vec2 position, pendingPos;
  };
  static State s_;
};

// A pointer driven by code: tests and the built-in test player steer with it.
class SyntheticPointer {
 public:
  static void press(Vec2 p) { Input::feedDown(p); }
  static void moveTo(Vec2 p) { Input::feedPosition(p); }
  static void release(Vec2 p) { Input::feedUp(p); }
};

}  // namespace engine

#pragma once
// The primary pointer (mouse or first touch) as the frame sees it. Pixels,
// origin bottom-left, y up. The platform layer or a synthetic driver (tests,
// the test player, a script, a replay) feeds it; interface elements can consume a press.
#include <functional>

#include "engine/core/math.h"

namespace engine {

// One raw pointer event as it is fed.
enum class PointerEvent { Down, Move, Up };

class Input {
 public:
  // State for the current frame.
  static bool down() { return s_.wentDown; }    // went down this frame
  static bool held() { return s_.held; }        // is down now
  static bool released() { return s_.wentUp; }  // went up this frame
  static Vec2 position() { return s_.position; }
  // Where the current (or the last) press went down.
  static Vec2 pressPosition() { return s_.pressPosition; }
  // True when an interface element took the current press (so gameplay ignores it).
  static bool consumed() { return s_.consumed; }
  static void consume() { s_.consumed = true; }

  // Raw pointer events, applied at the start of the next frame.
  static void feed(PointerEvent e, Vec2 p);
  static void feedPosition(Vec2 p) { feed(PointerEvent::Move, p); }
  static void feedDown(Vec2 p) { feed(PointerEvent::Down, p); }
  static void feedUp(Vec2 p) { feed(PointerEvent::Up, p); }
  // Sees every raw event as it is fed, whoever feeds it (a recorder writes them down).
  // An empty function stops listening.
  static void setFeedListener(std::function<void(PointerEvent, Vec2)> listener);

  // Called once per frame by the world before anything reads the pointer.
  static void beginFrame();
  static void reset();

 private:
  struct State {
    bool wentDown, held, wentUp, consumed;
    bool pendingDown, pendingUp;
    Vec2 position, pendingPos, pressPosition, pendingPress;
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

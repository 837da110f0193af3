/*
 * Collects raw pointer events between frames and turns them into one steady state per frame.
 * feed() writes just the pending fields and passes the event on to the listener at once;
 * beginFrame() copies them into what the getters read, then clears both pending edges.
 */
#include "engine/core/input.h"

#include <utility>

namespace engine {

namespace {
std::function<void(PointerEvent, Vec2)>& listener() {
  static std::function<void(PointerEvent, Vec2)> l;
  return l;
}
}  // namespace

Input::State Input::s_{false, false, false, false, false, false, Vec2(0), Vec2(0), Vec2(0), Vec2(0)};

void Input::reset() { s_ = State{false, false, false, false, false, false, Vec2(0), Vec2(0), Vec2(0), Vec2(0)}; }

void Input::setFeedListener(std::function<void(PointerEvent, Vec2)> l) { listener() = std::move(l); }

void Input::feed(PointerEvent e, Vec2 p) {
  s_.pendingPos = p;
  if (e == PointerEvent::Down) {
    s_.pendingDown = true;
    s_.pendingPress = p;
  }
  if (e == PointerEvent::Up) s_.pendingUp = true;
  if (auto& l = listener()) l(e, p);
}

void Input::beginFrame() {
  State& s = s_;
  s.wentDown = false;
  s.wentUp = false;
  s.position = s.pendingPos;
  if (s.pendingDown) {
    s.wentDown = true;
    s.held = true;
    s.consumed = false;
    s.pressPosition = s.pendingPress;
  }
  if (s.pendingUp) {
    // A tap that went down and up between two frames still shows both edges.
    s.wentUp = true;
    s.held = false;
  }
  // Keeps the consumed mark through the release frame, so code acting on released() can still tell
  // the press was taken.
  if (!s.held && !s.wentUp) s.consumed = false;
  s.pendingDown = s.pendingUp = false;
}

}  // namespace engine

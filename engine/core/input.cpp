#include "engine/core/input.h"

namespace engine {

Input::State Input::s_{false, false, false, false, false, false, Vec2(0), Vec2(0)};

void Input::reset() { s_ = State{false, false, false, false, false, false, Vec2(0), Vec2(0)}; }

void Input::beginFrame() {
  State& s = s_;
  s.wentDown = false;
  s.wentUp = false;
  s.position = s.pendingPos;
  if (s.pendingDown) {
    s.wentDown = true;
    s.held = true;
    s.consumed = false;
  }
  if (s.pendingUp) {
    // A tap that went down and up between two frames still shows both edges.
    s.wentUp = true;
    s.held = false;
  }
  if (!s.held && !s.wentUp) s.consumed = false;
  s.pendingDown = s.pendingUp = false;
}

}  // namespace engine

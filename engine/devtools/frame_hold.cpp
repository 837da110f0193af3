#include "engine/devtools/frame_hold.h"

#include "engine/core/world.h"

namespace engine {

FrameHold::~FrameHold() {
  if (heldByUs_) world_.setPaused(false);
}

void FrameHold::before() {
  stepping_ = hold_ && stepPending_;
  stepPending_ = false;
  const bool wantHeld = hold_ && !stepping_;
  if (wantHeld && !world_.paused()) {
    world_.setPaused(true);
    heldByUs_ = true;
  } else if (!wantHeld && heldByUs_) {
    world_.setPaused(false);
    heldByUs_ = false;
  }
}

void FrameHold::after() {
  if (stepping_ && !world_.paused()) {
    world_.setPaused(true);
    heldByUs_ = true;
  }
  stepping_ = false;
}

}  // namespace engine

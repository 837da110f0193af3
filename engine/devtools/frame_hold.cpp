/*
 * Sets or lifts the Hold pause around each frame; a step asked for while nothing is held is
 * dropped by the next before().
 */
#include "engine/devtools/frame_hold.h"

#include "engine/core/world.h"

namespace engine {

FrameHold::~FrameHold() { world_.setPaused(false, PauseReason::Hold); }

void FrameHold::before() {
  stepping_ = hold_ && stepPending_;
  stepPending_ = false;
  world_.setPaused(hold_ && !stepping_, PauseReason::Hold);
}

void FrameHold::after() {
  if (stepping_) world_.setPaused(true, PauseReason::Hold);
  stepping_ = false;
}

}  // namespace engine

#pragma once
// The test player's hand in the wash-the-pigs level. It drags the water spot onto
// the nearest pig that is still dirty, and once the water has hit it, off the pig
// again, so that the next sweep over it counts as a new hit. When the finger would
// leave the glass it lifts and presses again, as a person would.
#include "engine/core/math.h"
#include "engine/core/object.h"

class PigBehaviour;
class WashPigsLevelLogic;

class WashPlay {
 public:
  // Moves the finger for the next frame while a wash level is running; false when none is.
  bool play();
  // Lifts the finger if it is down.
  void release();

 private:
  enum class Phase { Approach, Leave };
  PigBehaviour* nearestDirtyPig(const engine::Vec3& spot) const;
  engine::Vec3 aimFor(const engine::Vec3& spot);
  // Where the finger has to be for the hose to head for `want`, from the current press.
  bool fingerFor(const engine::Vec3& want, engine::Vec2& at) const;
  engine::Vec2 toGlass(engine::Vec2 at) const;

  bool holding_ = false;
  engine::Vec2 anchor_{0};
  engine::Vec3 pressHose_{0};  // the hose's position when the finger went down
  Phase phase_ = Phase::Approach;
  engine::Handle<PigBehaviour> target_;
  int targetStage_ = 0;   // the target's wash count when the approach began
  float phaseSince_ = 0;  // game time
  int edgeFrames_ = 0;    // frames the finger has waited at the screen's edge
  engine::Vec3 lastSpot_{0};
  float stillSince_ = 0;  // real seconds: since when the hose has not moved
};

#pragma once
// The test player in the destroy-the-room level: it runs at the nearest piece of
// furniture still standing, then the next, until the room is wrecked.
#include "engine/core/math.h"

class RoomLevelLogic;

class DestroyRoomPlay {
 public:
  // Steers the leader while a room level runs; false when no room level runs, so the
  // caller plays on. `holding` is the test player's finger: down during a drag.
  bool play(bool& holding);

 private:
  bool target(const RoomLevelLogic& room, const engine::Vec3& here, engine::Vec3& out);
  engine::Vec3 lastPosition_{0};
  float lastProgressTime_ = 0;
  float detourUntil_ = 0;
  engine::Vec3 detour_{0};
};

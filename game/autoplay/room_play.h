#pragma once
// The test player's visits to the pigs' room. On a start screen it opens the room
// when it has never looked in, or when its coins reach the cheapest item it saw
// there unbought. In the room it steps the arrows to the cheapest item it can
// afford, waits for the camera to show it, buys it, looks at it a moment and
// leaves; with nothing affordable it tries the free-coins video once when 25 coins
// would be enough, and otherwise leaves at once.
#include <string>
#include <vector>

class RoomPlay {
 public:
  // Forgets what it saw (a new test player). A player who never visits leaves a room it
  // is sent to at once.
  static void reset(bool visits = true);
  // Whether the start screen's room button is worth a tap now.
  static bool wantsRoom(int coins);
  // In the room: the control methods it wants tapped, most wanted first (empty while
  // it waits). False when no room is running.
  static bool controls(std::vector<std::string>& out);
};

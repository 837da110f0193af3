#pragma once
// Writes a scene's save record when the app goes to the background, where it may be ended
// without a word: the record is on disk before the hook returns. The manager of every scene
// that changes the record arms one for it as the scene starts and disarms it as it ends:
//
//   saveWhenAway_.arm(playerSavesData);  // Awake
//   saveWhenAway_.disarm();              // OnDestroy
//
// One is armed at a time (arming another disarms it), so going away writes once.
#include <memory>

namespace engine {
class World;
}
struct PlayerSavesData;

class SaveWhenAway {
 public:
  SaveWhenAway() = default;
  SaveWhenAway(const SaveWhenAway&) = delete;
  SaveWhenAway& operator=(const SaveWhenAway&) = delete;

  // In the current world, for as long as the record lives.
  void arm(const std::shared_ptr<const PlayerSavesData>& record);
  void disarm();

 private:
  static inline SaveWhenAway* armed_ = nullptr;
  engine::World* world_ = nullptr;
  int hook_ = -1;
};

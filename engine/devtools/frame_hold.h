#pragma once
// Holds a world still for a developer and lets single frames through: around each
// frame, before() pauses or releases the world and after() pauses it again after a
// step. Its pause is the world's PauseReason::Hold, so it never lifts a pause that
// someone else holds (an ad, the app in the background).
namespace engine {

class World;

class FrameHold {
 public:
  explicit FrameHold(World& world) : world_(world) {}
  ~FrameHold();
  FrameHold(const FrameHold&) = delete;
  FrameHold& operator=(const FrameHold&) = delete;

  bool& holding() { return hold_; }
  void step() { stepPending_ = true; }

  void before();
  void after();

 private:
  World& world_;
  bool hold_ = false, stepPending_ = false, stepping_ = false;
};

}  // namespace engine

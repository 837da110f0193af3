#pragma once
// Holds a world still for a developer and lets single frames through: around each
// frame, before() pauses or releases the world and after() pauses it again after a
// step. It releases only a pause it made itself.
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
  bool hold_ = false, stepPending_ = false, stepping_ = false, heldByUs_ = false;
};

}  // namespace engine

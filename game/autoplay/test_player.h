#pragma once
// The built-in test player: it plays through the pointer alone. It taps the
// interface's controls and steers the leader with drags, choosing targets from
// what is on the field, as a bot would: the nearest free pig, then mud, then
// unpainted ground.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/autoplay/destroy_room_play.h"
#include "game/autoplay/wash_play.h"

namespace engine {
class World;
class GameObject;
class Canvas;
class UiButton;
class UiTouchArea;
}  // namespace engine
class PlayerBehaviour;
class StandardLevelLogic;
class CollectSheepsLevelLogic;

class TestPlayer {
 public:
  // idle: it taps the controls but never steers (a player who starts and walks away).
  explicit TestPlayer(engine::World& world, bool idle = false);
  ~TestPlayer();
  TestPlayer(const TestPlayer&) = delete;
  TestPlayer& operator=(const TestPlayer&) = delete;

  // Controls it taps, by the method they call, most wanted first.
  static const std::vector<std::string>& controls();
  // A control it taps once before any other, named by the method it calls (a test that turns
  // the sound off, say); empty once tapped.
  static inline std::string firstTap;

  // Where a steering drag starts, and the screen offset from there that steers along a
  // world direction (a unit vector runs at a little over full speed).
  static engine::Vec2 dragAnchor();
  static engine::Vec2 dragFor(const engine::Vec3& worldDirection);

  // What it is heading for (for tests and the log).
  enum class Goal { None, Pig, Mud, Paint, Unstick, Herd };
  Goal goal() const { return goal_; }

 private:
  void think();
  bool tapControl();
  void steer(StandardLevelLogic& level, PlayerBehaviour& leader);
  bool chooseTarget(StandardLevelLogic& level, PlayerBehaviour& leader, engine::Vec3& target);
  // Holds the finger down and drags it to steer along a world direction (shorter runs slower).
  void dragAlong(const engine::Vec3& worldDirection);
  void releaseHand();
  // The collect-the-sheep level: herds one sheep at a time from behind into the barn
  // (test_player_sheep.cpp).
  struct Herd;
  void herd(CollectSheepsLevelLogic& level);
  std::shared_ptr<Herd> herd_;

  struct Patch {
    engine::Vec2 sum{0};
    int count = 0;
  };
  std::vector<Patch> patches_;  // bare ground per cell, reused from frame to frame
  engine::World& world_;
  bool idle_ = false;
  int hook_ = -1;
  bool holding_ = false;  // a steering drag is in progress
  bool tapping_ = false;  // a tap went down last frame
  engine::Vec2 tapAt_{0};
  float nextTapTime_ = 0;                  // real seconds: one tap at a time, as a person would
  std::vector<engine::GameObject*> seen_;  // controls seen last frame (they must settle before a tap)
  float seenSince_ = 0;
  struct Scratch {  // lists of one look at the controls, kept for their capacity
    std::vector<engine::Canvas*> canvases;
    std::vector<engine::GameObject*> seen;
    std::vector<engine::UiButton*> buttons;
    std::vector<engine::UiTouchArea*> areas;
  } scratch_;
  Goal goal_ = Goal::None;
  engine::Vec3 lastPosition_{0};
  float lastProgressTime_ = 0;
  float unstickUntil_ = 0;
  engine::Vec3 unstickTarget_{0};
  WashPlay wash_;          // the hand in the wash-the-pigs level
  DestroyRoomPlay wreck_;  // steering in the destroy-the-room level
};

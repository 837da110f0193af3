// Fingers steer the leader through the same pointer as the mouse: the same drag, given as
// mouse events in window points or as touch events across the window, moves the leader
// along the same path to the bit, and a second finger on the screen changes nothing.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/input.h"
#include "engine/platform/platform.h"
#include "tests/game/level_fixture.h"

namespace {

enum class Hand { Mouse, Finger, FingerWithASecondOne };

class TouchSteering : public LevelTest {
 protected:
  // A high-DPI window: 256 x 512 points, 512 x 1024 pixels. Whole points and their
  // fractions of the window are exact in floats, so both hands reach the same pixels.
  static constexpr int kW = 256, kH = 512;

  // The leader's positions, frame by frame, while the hand drags a wavy line.
  std::vector<engine::Vec3> drive(Hand hand) {
    restart();
    startLevel();
    StandardLevelLogic::_instance->StartGameplayButtonPressed();
    frames(1);
    engine::PointerTracker t;
    t.setSizes(kW, kH, 2 * kW, 2 * kH);
    auto point = [](int i) {
      return engine::Vec2(static_cast<float>(128 + std::min(i, 110) + std::lround(20 * std::sin(i / 10.0))),
                          380.0f - i / 4);
    };
    auto down = [&](engine::Vec2 p) {
      hand == Hand::Mouse ? t.mouseDown(p.x, p.y) : t.fingerDown(1, p.x / kW, p.y / kH);
    };
    auto move = [&](engine::Vec2 p) {
      hand == Hand::Mouse ? t.mouseMove(p.x, p.y) : t.fingerMove(1, p.x / kW, p.y / kH);
    };
    auto up = [&](engine::Vec2 p) { hand == Hand::Mouse ? t.mouseUp(p.x, p.y) : t.fingerUp(1, p.x / kW, p.y / kH); };

    std::vector<engine::Vec3> path;
    down(point(0));
    for (int i = 1; i <= 240; ++i) {
      move(point(i));
      if (hand == Hand::FingerWithASecondOne) {
        const float f = static_cast<float>(i % 10) / 10;
        if (i % 10 == 1) t.fingerDown(2, 0.9f, 0.1f);
        t.fingerMove(2, 0.9f - f / 2, 0.1f + f);
        if (i % 10 == 6) t.fingerUp(2, 0.5f, 0.7f);
      }
      frames(1);
      path.push_back(leader()->transform().position());
    }
    up(point(240));
    frames(30);
    path.push_back(leader()->transform().position());
    return path;
  }

  // A fresh world, data folder and random generator, as a new test would have.
  void restart() {
    world_.reset();
    SaveSystem::ResetPath();  // waits for the last run's saves before their folder goes
    std::filesystem::remove_all(dir_);
    engine::Random::seed(1234);
    engine::Input::reset();
    engine::Screen::setSize(2 * kW, 2 * kH);
    world_ = std::make_unique<engine::World>();
  }
};

TEST_F(TouchSteering, FingersSteerTheLeaderExactlyAsTheMouseDoes) {
  const std::vector<engine::Vec3> mouse = drive(Hand::Mouse);
  ASSERT_GT(engine::math::distance(mouse.front(), mouse.back()), 1.0f) << "the drag moved the leader";
  for (Hand hand : {Hand::Finger, Hand::FingerWithASecondOne}) {
    const std::vector<engine::Vec3> touch = drive(hand);
    ASSERT_EQ(touch.size(), mouse.size());
    for (size_t i = 0; i < mouse.size(); ++i) {
      ASSERT_EQ(touch[i].x, mouse[i].x) << "frame " << i << " hand " << static_cast<int>(hand);
      ASSERT_EQ(touch[i].z, mouse[i].z) << "frame " << i << " hand " << static_cast<int>(hand);
    }
  }
}

}  // namespace

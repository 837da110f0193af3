// The chickens track, on a small fixture track (tests/fixtures/game/levels/chickens_track.json):
// the leader's run, coast and steering, mud and painting, the chickens' flight along
// the track and into the barn, and the finish decided once.
#include <cmath>

#include "engine/core/input.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "game/bonus/chicken_behaviour.h"
#include "game/bonus/collect_chickens_level_logic.h"
#include "game/level/mud_settings.h"
#include "tests/game/level_fixture.h"

using engine::Vec3;
using State = ChickenBehaviour::ChickenState;
using Level = CollectChickensLevelLogicv2;

namespace {

Vec3 onTrack(float bearing, float radius) {
  const float a = bearing * engine::math::kDeg2Rad;
  return Vec3(std::sin(a) * radius, 0, std::cos(a) * radius);
}

float radiusOf(const Vec3& p) { return std::hypot(p.x, p.z); }

}  // namespace

class ChickensTrackTest : public LevelTest {
 protected:
  Level* level_ = nullptr;
  ChickenBehaviour* chicken_ = nullptr;

  void SetUp() override {
    LevelTest::SetUp();
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/chickens_track.json");
    startScene("settings/gameplay_play.json");
    GameplayManager::debugLevelOverride = nullptr;
    level_ = Level::_instance.get();
    ASSERT_NE(level_, nullptr);
    ASSERT_EQ(level_->chickens.size(), 1u);
    chicken_ = level_->chickens[0].get();
  }
  engine::Transform& leaderT() { return Level::mainPlayer->transform(); }
  void placeLeader(const Vec3& at) {
    leaderT().setPosition(at);
    if (auto* a = level_->mainPlayerAgent.get()) a->warp(at);
  }
  void placeChicken(const Vec3& at) {
    chicken_->transform().setPosition(at);
    chicken_->agent->warp(at);
  }
  float leaderYaw() { return leaderT().eulerAngles().y; }
  int finishEvents() {
    int n = 0;
    for (auto& e : events()) n += e.name == "level_finish";
    return n;
  }
};

TEST_F(ChickensTrackTest, TheLevelSetsUpTheTrackTheChickensAndTheLeaderFromItsMarkers) {
  EXPECT_EQ(GameplayManager::currentLevelType, GameplayManager::LevelType::BonusCollectChickens);
  EXPECT_FLOAT_EQ(Level::trackRadius, 6);
  EXPECT_FLOAT_EQ(Level::_trackMinRadius, 4);
  EXPECT_FLOAT_EQ(Level::_trackMaxRadius, 8);
  EXPECT_EQ(Level::endDetectionPolygonVector2.size(), 4u);
  EXPECT_FLOAT_EQ(chicken_->transform().localScale().x, 4);
  EXPECT_FLOAT_EQ(chicken_->mainPlayerRadiusDetection, 5.5f);
  EXPECT_TRUE(ChickenBehaviour::IsPointInAmbarPolygon(Level::ambarPpolygonVector2, chicken_->ambarRandomPoint));
  // The leader's behaviour set it up and went; the drool shows, fading in.
  frames(2);
  EXPECT_EQ(Level::mainPlayer->getComponent<PlayerBehaviour>(), nullptr);
  EXPECT_EQ(Level::mainPlayerSettings.get(), Level::mainPlayer->getComponent<MainPlayerSettings>());
}

TEST_F(ChickensTrackTest, HoldingRunsClockwiseAndReleasingCoastsDownByPointThreeTimesTheStep) {
  const float startBearing = std::atan2(leaderT().position().x, leaderT().position().z);
  level_->tapDown = true;
  play(0.5f);
  EXPECT_NEAR(Level::forwardSpeed, level_->playersSpeed * 0.02f, 1e-6f);
  EXPECT_GT(std::atan2(leaderT().position().x, leaderT().position().z), startBearing + 0.2f);  // clockwise
  level_->tapDown = false;
  const float before = Level::forwardSpeed;
  play(0.2f);  // ten physics steps
  EXPECT_NEAR(Level::forwardSpeed, before - 10 * 0.3f * 0.02f, 1e-5f);
}

TEST_F(ChickensTrackTest, ASlideSteersByItsLengthUpToFortyFiveDegreesEitherWay) {
  struct Case {
    float slide;
    float steer;
  } cases[] = {{0.2f, 12}, {0.75f, 45}, {5.f, 45}, {-0.2f, -12}, {-5.f, -45}, {0, 0}};
  // At the spawn (due north of the centre) the track runs due east: yaw 90.
  for (const auto& c : cases) {
    level_->direction = Vec3(c.slide, 0, 0);
    play(1.f);
    EXPECT_NEAR(leaderYaw(), 90 + c.steer, 0.5f) << c.slide;
  }
}

TEST_F(ChickensTrackTest, MudDirtiesTheLeaderForOnePointFourSecondsAfterTheLastPoolAndItPaints) {
  auto muds = level_->gameObject().getComponentsInChildren<MudSettings>();
  ASSERT_EQ(muds.size(), 2u);
  const engine::Handle<MudSettings> first(muds[0]);
  engine::PaintTarget* paint = level_->groundPaintTarget.get();
  const auto painted = [&] {
    float sum = 0;
    for (int ch = 0; ch < 4; ++ch) sum += paint->coverage(ch, 0.1f);
    return sum;
  };
  level_->playersSpeed = 1;  // a short run, well before the end zone
  level_->tapDown = true;
  play(0.3f);
  EXPECT_EQ(painted(), 0);  // clean: no paint
  level_->MainPlayerTriggeredMud(muds[0]);
  EXPECT_TRUE(Level::mainPlayerIsDirty);
  EXPECT_FALSE(muds[0]->mudCollider->enabled());
  play(1.f);
  EXPECT_FALSE(first);                      // the pool shrank away and is gone
  level_->MainPlayerTriggeredMud(muds[1]);  // still dirty: the colour tweens start again
  play(1.3f);
  EXPECT_TRUE(Level::mainPlayerIsDirty);
  play(0.2f);
  EXPECT_FALSE(Level::mainPlayerIsDirty);
  const float total = painted();
  EXPECT_GT(total, 0);
  play(0.5f);
  EXPECT_FLOAT_EQ(painted(), total);  // clean again: painting has stopped
}

TEST_F(ChickensTrackTest, AFleeingChickenKeepsItsHeadingUntilItCrossesATrackEdge) {
  // Outside the middle line it heads 20 degrees in from the track's direction; running
  // straight on, it drifts out again across the outer edge, and only there turns back in.
  placeChicken(onTrack(270, 7.6f));
  placeLeader(onTrack(250, 6.5f));
  frames(2);
  ASSERT_EQ(chicken_->currentChickenState, State::Escaping);
  const Vec3 first = chicken_->currentChickenEscapeAngle;
  EXPECT_NEAR(first.y, 20, 0.5f);
  bool turned = false;
  float outermost = 0;
  for (int i = 0; i < 240 && !turned; ++i) {
    // The leader presses on close behind (near enough to be noticed again and again).
    const Vec3 p = chicken_->transform().position();
    placeLeader(onTrack(std::atan2(p.x, p.z) * engine::math::kRad2Deg - 25, 6));
    frames(1);
    outermost = std::max(outermost, radiusOf(chicken_->transform().position()));
    turned = chicken_->currentChickenEscapeAngle != first;
  }
  ASSERT_TRUE(turned) << outermost << " state " << static_cast<int>(chicken_->currentChickenState) << " y " << first.y;
  EXPECT_GT(outermost, 8.f);
  EXPECT_EQ(chicken_->currentChickenState, State::Escaping);
  // The new heading is again 20 degrees in from the track's direction where it crossed.
  EXPECT_NEAR(chicken_->currentChickenEscapeAngle.y, chicken_->GetCurrentDirectionAngle(20).y, 2.f);
}

TEST_F(ChickensTrackTest, AChickenAcrossTheEndZoneRunsIntoTheBarnAndATouchNeverKnocksItOver) {
  placeChicken(onTrack(75, 6));
  placeLeader(onTrack(40, 6));
  frames(2);
  ASSERT_EQ(chicken_->currentChickenState, State::IsGoingToBarn);
  placeLeader(chicken_->transform().position());  // a touch here does nothing
  play(3.f);
  EXPECT_EQ(chicken_->currentChickenState, State::IsGoingToBarn);
  EXPECT_TRUE(ChickenBehaviour::IsPointInAmbarPolygon(Level::ambarPpolygonVector2, chicken_->transform().position()));
}

TEST_F(ChickensTrackTest, ReachingTheEndZoneWinsOnceWithAChickenStillFleeing) {
  level_->chickensSpeed = 0.5f;  // slow enough to still be on the track when the leader arrives
  engine::SyntheticPointer::press(engine::Vec2(270, 400));
  for (int i = 0; i < 600 && level_->finishesStarted() == 0; ++i) frames(1);
  ASSERT_EQ(level_->finishesStarted(), 1);
  EXPECT_EQ(chicken_->currentChickenState, State::Escaping);
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOff);
  // Presses after the finish began change nothing.
  engine::SyntheticPointer::release(engine::Vec2(270, 400));
  frames(2);
  engine::SyntheticPointer::press(engine::Vec2(270, 400));
  frames(2);
  EXPECT_FALSE(level_->tapDown);
  play(1.3f);
  EXPECT_EQ(finishEvents(), 0);
  play(0.3f);
  EXPECT_EQ(finishEvents(), 1);
  EXPECT_TRUE(level_->finalFX->activeSelf());
  play(3.f);
  EXPECT_EQ(finishEvents(), 1);
  EXPECT_EQ(level_->finishesStarted(), 1);
  engine::SyntheticPointer::release(engine::Vec2(270, 400));
}

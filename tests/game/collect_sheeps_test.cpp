// The collect-the-sheep level, played on the shipped level: the joystick, the sheep's
// flight and waits, the barn line, each sheep counted once and the win decided once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/bonus/collect_sheeps_level_logic.h"
#include "game/bonus/sheep_behaviour.h"
#include "game/level/main_player_settings.h"
#include "game/level/player_behaviour.h"
#include "tests/game/game_flow_fixture.h"
#include "tests/support/source_paths.h"

namespace {

using engine::Vec3;
using State = SheepBehaviour::SheepState;
using Level = CollectSheepsLevelLogic;

class SheepLevelTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    engine::Assets::setRoot(source_paths::assets());
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/bonus/collect_sheeps.json");
    startScene("settings/gameplay.json");
    GameplayManager::debugLevelOverride = nullptr;
    level_ = Level::_instance.get();
    ASSERT_NE(level_, nullptr);
    ASSERT_EQ(level_->sheeps.size(), 8u);
    // Every sheep but the first goes to the far side of the pasture, out of the way.
    for (size_t i = 1; i < level_->sheeps.size(); ++i)
      place(sheep(i), Vec3(-6.f + static_cast<float>(i) * 1.6f, 0, -11.5f));
  }
  void TearDown() override {
    engine::Input::reset();
    GameFlowTest::TearDown();
  }

  SheepBehaviour* sheep(size_t i) { return level_->sheeps.at(i).get(); }
  engine::GameObject& leader() { return *Level::mainPlayer; }
  static void place(SheepBehaviour* s, const Vec3& at) {
    ASSERT_TRUE(s->agent->warp(at));
    s->agent->resetPath();
  }
  void placeLeader(const Vec3& at, float yaw) {
    ASSERT_TRUE(leader().getComponent<engine::NavMeshAgent>()->warp(at));
    leader().transform().setEulerAngles(Vec3(0, yaw, 0));
  }
  // The finger held with the joystick pushed along a world direction (or let go).
  void steer(const Vec3& dir) {
    level_->tapDown = dir != Vec3(0);
    level_->direction = dir;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_->frame(1.0f / 60.0f);
  }
  void play(float seconds) { frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
  int finishEvents() {
    engine::sdk::AnalyticsSdk::instance().sendEventsBuffer();
    int n = 0;
    for (auto& e : events()) n += e.name == "level_finish";
    return n;
  }

  Level* level_ = nullptr;
};

TEST_F(SheepLevelTest, SetUpMakesTheLeaderAndHandsTheSheepTheirSettings) {
  frames(1);
  const auto& tr = leader().transform();
  EXPECT_NEAR(tr.eulerAngles().y, 194.24f, 0.01f);
  EXPECT_FLOAT_EQ(tr.localScale().x, level_->mainPlayerScale);
  // The leader's own steering is gone; the level moves it and keeps its animator.
  EXPECT_EQ(leader().getComponent<PlayerBehaviour>(), nullptr);
  EXPECT_NE(level_->mainPlayerAnimator.get(), nullptr);
  EXPECT_EQ(Level::mainPlayerSettings.get(), leader().getComponent<MainPlayerSettings>());
  EXPECT_FLOAT_EQ(Level::levelRadius, 12.f);
  for (auto& s : level_->sheeps) {
    EXPECT_EQ(s->mainPlayer.get(), &leader());
    EXPECT_FLOAT_EQ(s->levelRadius, 12.f);
    EXPECT_FLOAT_EQ(s->mainPlayerRadiusDetection, level_->sheepsRadiusDetection);
    EXPECT_TRUE(s->agent->isOnNavMesh());
  }
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOn);
}

// A drag of 3/8 of a unit on the touch plane is full speed; shorter drags run slower.
TEST_F(SheepLevelTest, TheJoystickSpeedGrowsWithTheDragUpToThreeEighthsOfAUnit) {
  const float full = 3.f * GameplayManager::Instance->gameplaySettings->playerSpeed * 0.02f;
  const struct { float drag, share; } cases[] = {{0.1f, 0.8f / 3.f}, {0.375f, 1.f}, {2.f, 1.f}, {0.f, 0.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drag);
    steer(Vec3(c.drag, 0, 0));
    if (c.drag == 0) level_->tapDown = true;  // held without moving
    frames(2);
    EXPECT_NEAR(level_->targetSpeed, full * c.share, 1e-5f);
  }
}

TEST_F(SheepLevelTest, ADragSteersFromWhereThePressBeganAndHidesTheTips) {
  using engine::SyntheticPointer;
  camera_->transform().setEulerAngles(Vec3(52, 0, 0));  // looking down on the pasture
  const engine::Vec2 at(270, 400);
  SyntheticPointer::press(at);
  frames(1);
  EXPECT_TRUE(level_->tapDown);
  EXPECT_TRUE(ui_->mainTutorialWasHidden);
  EXPECT_TRUE(ui_->collectAllSheepsTipWasHidden);
  SyntheticPointer::moveTo(at + engine::Vec2(0, 120));  // up the screen: away from the camera
  frames(1);
  EXPECT_EQ(level_->direction.y, 0.f);
  EXPECT_GT(level_->direction.z, 0.05f);
  EXPECT_NEAR(level_->direction.x, 0.f, 1e-4f);
  SyntheticPointer::release(at);
  frames(1);
  EXPECT_FALSE(level_->tapDown);
  EXPECT_EQ(level_->direction, Vec3(0));
  // Once the level is over the finger moves nothing.
  GameplayManager::currentControlState = GameplayManager::ControlState::TapOff;
  SyntheticPointer::press(at);
  frames(1);
  EXPECT_FALSE(level_->tapDown);
}

// Only an escape step that ends beyond z 12.8 counts; a sheep that walks over on its own does not.
TEST_F(SheepLevelTest, TheBarnLineCountsOnlyAnEscapeThatEndsBeyondIt) {
  const struct {
    float z;
    bool leaderClose, counted;
    State state;
  } cases[] = {
      {12.7f, true, false, State::Escaping},
      {12.9f, true, true, State::IsGoingToBarn},
      {13.5f, false, false, State::Walking},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    TearDown();
    SetUp();
    SheepBehaviour* s = sheep(0);
    place(s, Vec3(0.4f, 0, c.z));
    s->lastPointChangeTime = engine::Time::time();
    s->changePointAfter = 100;  // it stands where it was put
    // The leader stands still beside it: the escape step pushes it nowhere.
    placeLeader(c.leaderClose ? Vec3(0.4f, 0, c.z - 1.5f) : Vec3(0, 0, -8), 0);
    Level::forwardSpeed = 0;
    frames(2);
    EXPECT_EQ(s->currentSheepState, c.state);
    EXPECT_EQ(level_->sheeps.size(), c.counted ? 7u : 8u);
  }
}

TEST_F(SheepLevelTest, ASheepPushedOverTheLineRunsIntoTheBarnAndStandsThere) {
  SheepBehaviour* s = sheep(0);
  place(s, Vec3(0.4f, 0, 9));
  s->transform().setEulerAngles(Vec3(0, 0, 0));
  placeLeader(Vec3(0.4f, 0, 7.5f), 0);
  steer(Vec3(0, 0, 1));
  for (int i = 0; i < 600 && s->currentSheepState != State::IsGoingToBarn; ++i) frames(1);
  ASSERT_EQ(s->currentSheepState, State::IsGoingToBarn);
  EXPECT_GT(s->transform().position().z, Level::kBarnLineZ);
  EXPECT_EQ(level_->sheeps.size(), 7u);
  const Vec3 goal = s->agent->destination();
  EXPECT_TRUE(Level::InBarnArea(goal)) << goal.x << ", " << goal.z;
  EXPECT_FLOAT_EQ(s->agent->stoppingDistance, 0.5f);
  steer(Vec3(0));
  play(1.f);
  EXPECT_TRUE(s->agent->enabled()) << "still running in";
  play(0.6f);
  EXPECT_FALSE(s->agent->enabled());
  EXPECT_EQ(s->_animator->getFloat(GameplayManager::HASH_ANIM_RunSpeed), 0.f);
  // The walkable floor reaches into the barn: it got well inside.
  EXPECT_GT(s->transform().position().z, 16.f);
  EXPECT_FALSE(GameplayManager::finishLevel);
}

TEST_F(SheepLevelTest, ASheepPushedBackOutAfterItCountedIsNotCountedAgain) {
  SheepBehaviour* s = sheep(0);
  place(s, Vec3(0.4f, 0, 12.9f));
  placeLeader(Vec3(0.4f, 0, 11.5f), 0);
  Level::forwardSpeed = 0;
  frames(2);
  ASSERT_EQ(s->currentSheepState, State::IsGoingToBarn);
  ASSERT_EQ(level_->sheeps.size(), 7u);
  // Back on the pasture, with the leader running at it and over the line again.
  place(s, Vec3(0.4f, 0, 6));
  placeLeader(Vec3(0.4f, 0, 5), 0);
  steer(Vec3(0, 0, 1));
  play(3);
  level_->SheepIsInBarn(s);
  EXPECT_EQ(s->currentSheepState, State::IsGoingToBarn);
  EXPECT_EQ(level_->sheeps.size(), 7u);
  EXPECT_FALSE(GameplayManager::finishLevel);
  EXPECT_EQ(finishEvents(), 0);
}

TEST_F(SheepLevelTest, TheLastSheepInWinsTheLevelOnce) {
  const int coins = GameplayManager::playerSavesData->coins;
  for (size_t i = level_->sheeps.size() - 1; i > 0; --i) level_->SheepIsInBarn(sheep(i));
  ASSERT_EQ(level_->sheeps.size(), 1u);
  EXPECT_FALSE(GameplayManager::finishLevel);
  SheepBehaviour* last = sheep(0);
  place(last, Vec3(0.4f, 0, 12.9f));
  last->transform().setEulerAngles(Vec3(0));  // facing the barn, as the leader does
  placeLeader(Vec3(0.4f, 0, 11.5f), 0);
  steer(Vec3(0, 0, 1));
  frames(2);
  EXPECT_TRUE(level_->sheeps.empty());
  EXPECT_TRUE(GameplayManager::finishLevel);
  EXPECT_FALSE(level_->tapDown);
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOff);
  level_->SheepIsInBarn(last);
  play(2);
  EXPECT_EQ(finishEvents(), 1);
  const auto& save = *GameplayManager::playerSavesData;
  EXPECT_TRUE(save.previousWasBonus);
  EXPECT_EQ(save.bonusLevelsComplete, 1);
  EXPECT_EQ(save.coins, coins + GameplayManager::CoinsForWin(save.levelsComplete));
  // After the finish the leader coasts to a stop.
  EXPECT_EQ(Level::forwardSpeed, 0.f);
}

// Escaping, then standing once the leader is gone, watching it, and wandering again.
TEST_F(SheepLevelTest, AFleeingSheepWaitsThenWatchesThenWanders) {
  SheepBehaviour* s = sheep(0);
  place(s, Vec3(0, 0, 0));
  const float r = level_->sheepsRadiusDetection;
  placeLeader(Vec3(0, 0, -(r - 0.5f)), 0);
  Level::forwardSpeed = 0;
  frames(2);
  ASSERT_EQ(s->currentSheepState, State::Escaping);
  // Between the radius and two units beyond it a fleeing sheep keeps fleeing.
  placeLeader(Vec3(0, 0, -(r + 1.5f)), 0);
  frames(2);
  EXPECT_EQ(s->currentSheepState, State::Escaping);
  placeLeader(Vec3(0, 0, -(r + 2.5f)), 0);
  frames(2);
  EXPECT_EQ(s->currentSheepState, State::WaitPigOut);
  play(1.8f);
  EXPECT_EQ(s->currentSheepState, State::WaitPigOut);
  play(0.4f);
  EXPECT_EQ(s->currentSheepState, State::WaitChasingEnd);
  // It turns to watch the leader, behind it along -z.
  play(1.f);
  EXPECT_LT(s->transform().forward().z, -0.9f);
  s->changePointAfter = 0;  // the next wander target is due at once
  play(4.2f);
  EXPECT_EQ(s->currentSheepState, State::Walking);
  EXPECT_TRUE(s->agent->hasPath()) << "it wanders off at once";
}

TEST_F(SheepLevelTest, ASheepThatSeesTheLeaderAgainWithinTwoSecondsFleesAtOnce) {
  SheepBehaviour* s = sheep(0);
  place(s, Vec3(0, 0, 0));
  const float r = level_->sheepsRadiusDetection;
  Level::forwardSpeed = 0;
  placeLeader(Vec3(0, 0, -(r - 0.5f)), 0);
  frames(2);
  placeLeader(Vec3(0, 0, -(r + 3.f)), 0);
  frames(2);
  ASSERT_EQ(s->currentSheepState, State::WaitPigOut);
  play(1.f);
  placeLeader(Vec3(0, 0, -(r - 0.5f)), 0);
  frames(1);
  EXPECT_EQ(s->currentSheepState, State::Escaping);
}

// A wander target never lies towards the leader, and is a short walk away.
TEST_F(SheepLevelTest, WanderTargetsLeadAwayFromTheLeader) {
  SheepBehaviour* s = sheep(0);
  place(s, Vec3(2, 0, 1));
  placeLeader(Vec3(-3, 0, -2), 0);
  const Vec3 here = s->transform().position();
  const Vec3 toLeader = leader().transform().position() - here;
  for (int i = 0; i < 200; ++i) {
    s->ChangeChickensTargetPosition();
    const Vec3 to = s->agent->destination() - here;
    const float len = engine::math::magnitude(Vec3(to.x, 0, to.z));
    ASSERT_GE(engine::math::angle(Vec3(to.x, 0, to.z), Vec3(toLeader.x, 0, toLeader.z)), 60.f - 0.5f) << i;
    ASSERT_GE(len, 1.5f - 0.05f);
    ASSERT_LE(len, 3.f + 0.05f);
    ASSERT_GE(s->changePointAfter, 5.f);
    ASSERT_LE(s->changePointAfter, 10.f);
  }
}

}  // namespace

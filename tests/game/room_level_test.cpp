// The destroy-the-room level over a small room of three tables (and one of a single
// table): set-up, the joystick, the hit and its throw, counting each piece once, the
// highlight of the last piece, the win, and thrown parts that rest or are removed.
#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui.h"
#include "game/bonus/room_level_logic.h"
#include "game/bonus/room_objects.h"
#include "game/level/main_player_settings.h"
#include "game/level/player_behaviour.h"
#include "game/level/player_trigger.h"
#include "tests/game/game_flow_fixture.h"

using engine::Vec3;
using LT = GameplayManager::LevelType;

class RoomLevelTest : public GameFlowTest {
 protected:
  RoomLevelLogic* startRoom(const std::string& level = "levels/room_small.json") {
    engine::Input::reset();
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(level);
    startScene("settings/gameplay_room.json");
    GameplayManager::debugLevelOverride = nullptr;
    // A bar to read the progress from.
    bar_ = world_->create("Bar")->addComponent<engine::UiImage>();
    bar_->fillAmount = 0;
    ui_->levelProgressBarImage = bar_;
    return RoomLevelLogic::_instance.get();
  }
  void TearDown() override {
    engine::Input::reset();
    GameFlowTest::TearDown();
  }
  RoomLevelLogic* room() { return RoomLevelLogic::_instance.get(); }
  engine::GameObject* leader() { return RoomLevelLogic::mainPlayer.get(); }
  RoomObjects* piece(const std::string& name) {
    for (auto* r : world_->findObjectsOfType<RoomObjects>())
      if (r->gameObject().name == name) return r;
    ADD_FAILURE() << "no piece " << name;
    return nullptr;
  }
  engine::Rigidbody* part(RoomObjects* r, int i) { return r->forceOnEnter.at(static_cast<size_t>(i)).get(); }
  // The hit as the leader's own trigger reports it.
  void runInto(RoomObjects* r) { leader()->getComponent<PlayerTrigger>()->OnTriggerEnter(*r->trigger); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_->frame(1.0f / 60.0f);
  }
  void play(float seconds) { frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
  int finishes() {
    return static_cast<int>(
        std::count_if(events().begin(), events().end(), [](auto& e) { return e.name == "level_finish"; }));
  }

  engine::UiImage* bar_ = nullptr;
};

TEST_F(RoomLevelTest, SetUpRegistersThePiecesAndHandsTheLeaderToTheLevel) {
  RoomLevelLogic::forwardSpeed = 0.5f;  // left over from an earlier room
  auto* level = startRoom();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(GameplayManager::currentLevelType, LT::Room);
  EXPECT_EQ(GameplayManager::Instance->level_name, "bonus_room_destroy");
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOn);
  EXPECT_EQ(level->maxRoomObjects, 3);
  const char* order[] = {"Table", "Chair", "Lamp"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(level->roomObjects[static_cast<size_t>(i)]->gameObject().name, order[i]);
    EXPECT_EQ(level->roomObjects[static_cast<size_t>(i)]->id, i);
  }
  ASSERT_NE(leader(), nullptr);
  EXPECT_EQ(leader()->transform().localScale(), Vec3(1.5f));
  EXPECT_NEAR(leader()->transform().position().z, -3, 1e-3);
  // The behaviour dressed the pig and is gone; the level steers through the agent.
  EXPECT_EQ(leader()->getComponent<PlayerBehaviour>(), nullptr);
  EXPECT_NE(level->mainPlayerAgent.get(), nullptr);
  EXPECT_NE(RoomLevelLogic::mainPlayerSettings.get(), nullptr);
  EXPECT_EQ(RoomLevelLogic::forwardSpeed, 0);
  for (auto& r : level->roomObjects) {
    EXPECT_TRUE(r->particleSystem->activeSelf());
    for (auto& b : r->forceOnEnter) EXPECT_TRUE(b->isKinematic);
  }
}

// The throw: each part flies away from the leader at forwardSpeed × forceMultiplier, and
// spins about that same vector; a standing leader frees the parts where they are.
TEST_F(RoomLevelTest, HitRemovesPartsAndThrowsTheOthersAwayFromTheLeader) {
  struct Case {
    const char* what;
    float forwardSpeed;
  } cases[] = {{"standing still", 0.f}, {"walking", 0.02f}, {"at full run", 0.12f}};
  for (const Case& c : cases) {
    auto* level = startRoom();
    auto* table = piece("Table");
    leader()->transform().setPosition(Vec3(0.3f, 0, 0.9f));
    RoomLevelLogic::forwardSpeed = c.forwardSpeed;
    auto cloth = table->destroyOnEnter[0];
    runInto(table);
    EXPECT_FALSE(table->trigger->enabled()) << c.what;
    EXPECT_FALSE(table->particleSystem->activeSelf()) << c.what;
    for (int i = 0; i < 2; ++i) {
      engine::Rigidbody* b = part(table, i);
      EXPECT_FALSE(b->isKinematic) << c.what;
      const Vec3 away = glm::normalize(b->transform().position() - leader()->transform().position());
      const Vec3 want = away * c.forwardSpeed * level->forceMultiplier;
      EXPECT_NEAR(glm::distance(b->velocity(), want), 0, 1e-4) << c.what << " part " << i;
      EXPECT_NEAR(glm::distance(b->angularVelocity(), want), 0, 1e-4) << c.what << " part " << i;
    }
    EXPECT_FLOAT_EQ(bar_->fillAmount, 1.f / 3.f) << c.what;
    EXPECT_EQ(level->roomObjects.size(), 2u) << c.what;
    frames(1);
    EXPECT_FALSE(cloth) << c.what << ": the removed part is gone at the frame's end";
    if (c.forwardSpeed == 0) {
      // Freed at rest, the top only drops onto its own leg and the floor.
      const Vec3 before = part(table, 0)->transform().position();
      play(1.f);
      const Vec3 after = part(table, 0)->transform().position();
      EXPECT_LT(std::hypot(after.x - before.x, after.z - before.z), 0.6f) << c.what;
    }
  }
}

TEST_F(RoomLevelTest, APieceRunIntoTwiceCountsOnce) {
  auto* level = startRoom();
  auto* chair = piece("Chair");
  RoomLevelLogic::forwardSpeed = 0.1f;
  runInto(chair);
  const Vec3 v = part(chair, 0)->velocity();
  RoomLevelLogic::forwardSpeed = 0.01f;
  runInto(chair);
  chair->PlayerTriggeredObects();
  level->RemoveRoomObjects(chair);
  EXPECT_EQ(level->roomObjects.size(), 2u);
  EXPECT_FLOAT_EQ(bar_->fillAmount, 1.f / 3.f);
  EXPECT_EQ(part(chair, 0)->velocity(), v);
}

// The leader's trigger meets two pieces in one physics step: both count, once each.
TEST_F(RoomLevelTest, TwoPiecesEnteredInOneStepBothCount) {
  auto* level = startRoom();
  auto* table = piece("Table");
  auto* chair = piece("Chair");
  table->transform().setPosition(Vec3(-0.8f, 0, 0));
  chair->transform().setPosition(Vec3(0.8f, 0, 0));
  leader()->transform().setPosition(Vec3(0, 0, 0));
  world_->frame(engine::Time::fixedDeltaTime());
  EXPECT_TRUE(table->wasHit());
  EXPECT_TRUE(chair->wasHit());
  EXPECT_EQ(level->roomObjects.size(), 1u);
  EXPECT_FLOAT_EQ(bar_->fillAmount, 2.f / 3.f);
  frames(10);
  EXPECT_EQ(level->roomObjects.size(), 1u);
}

TEST_F(RoomLevelTest, TheLastPieceHitTwiceInOneStepWinsOnce) {
  startRoom("levels/room_single.json");
  const int levelsBefore = GameplayManager::playerSavesData->bonusLevelsComplete;
  auto* table = piece("Table");
  runInto(table);
  runInto(table);
  table->PlayerTriggeredObects();
  EXPECT_FLOAT_EQ(bar_->fillAmount, 1.f);
  EXPECT_TRUE(GameplayManager::finishLevel);
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOff);
  EXPECT_EQ(finishes(), 1);
  EXPECT_EQ(GameplayManager::playerSavesData->bonusLevelsComplete, levelsBefore + 1);
  EXPECT_TRUE(GameplayManager::playerSavesData->previousWasBonus);
  for (auto& e : events())
    if (e.name == "level_finish") {
      EXPECT_EQ(strParam(e, "level_name"), "bonus_room_destroy");
      EXPECT_EQ(strParam(e, "level_type"), "bonus");
    }
  EXPECT_FALSE(room()->lastObjectFX->activeSelf());
}

// With two pieces left a hit starts the 3 s highlight; it shows on the last piece
// unless that piece is hit first.
TEST_F(RoomLevelTest, TheLastPieceIsHighlightedAfterThreeSeconds) {
  struct Case {
    const char* what;
    float lastHitAfter;  // seconds after the second hit; < 0: never
    float shownAt;       // when to look
    bool shown;
  } cases[] = {
      {"before the 3 s", -1, 2.8f, false},
      {"after the 3 s", -1, 3.1f, true},
      {"last piece hit within the 3 s", 2.f, 3.5f, false},
  };
  for (const Case& c : cases) {
    auto* level = startRoom();
    runInto(piece("Table"));
    EXPECT_FALSE(level->lastObjectFX->activeSelf()) << c.what;
    runInto(piece("Lamp"));
    if (c.lastHitAfter >= 0) {
      play(c.lastHitAfter);
      runInto(piece("Chair"));
      EXPECT_EQ(finishes(), 1) << c.what;
      play(c.shownAt - c.lastHitAfter);
    } else {
      play(c.shownAt);
    }
    EXPECT_EQ(level->lastObjectFX->activeSelf(), c.shown) << c.what;
    if (c.shown) {
      const Vec3 at = level->lastObjectFX->transform().position();
      EXPECT_NEAR(glm::distance(at, piece("Chair")->transform().position()), 0, 1e-4) << c.what;
    }
  }
}

TEST_F(RoomLevelTest, ARoomOfOnePieceIsWonAtTheFirstHit) {
  auto* level = startRoom("levels/room_single.json");
  EXPECT_EQ(level->maxRoomObjects, 1);
  runInto(piece("Table"));
  EXPECT_FLOAT_EQ(bar_->fillAmount, 1.f);
  EXPECT_EQ(finishes(), 1);
  play(4.f);
  EXPECT_FALSE(level->lastObjectFX->activeSelf());
}

// A drag from the press point is the joystick: the leader turns to it and speeds up by at
// most 0.3 a step; letting go slows it by 0.9 × dt a step; a press also hides the tips.
TEST_F(RoomLevelTest, TheLeaderRunsWhereTheDragPoints) {
  auto* level = startRoom();
  const Vec3 start = leader()->transform().position();
  const engine::Vec2 press(270, 300);
  engine::SyntheticPointer::press(press);
  frames(1);
  EXPECT_TRUE(level->tapDown);
  EXPECT_TRUE(ui_->mainTutorialWasHidden);
  EXPECT_TRUE(ui_->destroyAllfurnitureTipWasHidden);
  engine::SyntheticPointer::moveTo(press + engine::Vec2(400, 0));  // to the right on screen
  play(1.5f);
  const Vec3 moved = leader()->transform().position() - start;
  EXPECT_GT(moved.x, 0.3f);
  EXPECT_LT(std::abs(moved.z), moved.x);
  EXPECT_GT(level->direction.x, 0);
  EXPECT_EQ(level->direction.y, 0);
  const float dt = engine::Time::fixedDeltaTime();
  EXPECT_NEAR(RoomLevelLogic::forwardSpeed, 3 * 0.2f * dt, 1e-6);  // full drag: 3 × playerSpeed
  engine::SyntheticPointer::release(press + engine::Vec2(400, 0));
  frames(1);
  EXPECT_FALSE(level->tapDown);
  EXPECT_EQ(level->direction, Vec3(0));
  play(0.5f);
  EXPECT_EQ(RoomLevelLogic::forwardSpeed, 0);
}

TEST_F(RoomLevelTest, NoInputIsTakenWhileControlIsOff) {
  auto* level = startRoom();
  GameplayManager::currentControlState = GameplayManager::ControlState::TapOff;
  engine::SyntheticPointer::press(engine::Vec2(270, 300));
  frames(1);
  engine::SyntheticPointer::moveTo(engine::Vec2(470, 300));
  play(0.5f);
  EXPECT_FALSE(level->tapDown);
  EXPECT_EQ(RoomLevelLogic::forwardSpeed, 0);
  EXPECT_FALSE(ui_->mainTutorialWasHidden);
}

// Thrown parts come to rest and sleep; one that drops out of the room is removed; the
// next hit wakes the sleepers, so nothing stays hanging where a piece was knocked away.
TEST_F(RoomLevelTest, ThrownPartsRestOrAreRemoved) {
  auto* level = startRoom();
  auto* table = piece("Table");
  leader()->transform().setPosition(Vec3(0, 0, 1));
  RoomLevelLogic::forwardSpeed = 0.01f;
  runInto(table);
  EXPECT_EQ(level->flyingPieces(), 2);
  play(4.f);
  EXPECT_EQ(level->flyingPieces(), 0);
  EXPECT_EQ(level->restingPieces(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(part(table, i)->isKinematic);
    EXPECT_GT(part(table, i)->transform().position().y, 0.f);
  }
  // Off the floor's edge: it falls, and once below the room it is gone.
  engine::Rigidbody* top = part(table, 0);
  runInto(piece("Lamp"));
  EXPECT_EQ(level->restingPieces(), 0);
  top->transform().setPosition(Vec3(7, 1, 0));
  play(2.f);
  EXPECT_FALSE(table->forceOnEnter[0]);
  EXPECT_TRUE(table->forceOnEnter[1]);
  EXPECT_EQ(level->flyingPieces() + level->restingPieces(), 3);
}

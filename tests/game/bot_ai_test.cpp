// The rival bot: its two routines, target choice per phase, steering round obstacles,
// and the references it holds when pigs or the level go away.
#include "game/level/bot_ai.h"

#include "engine/nav/nav_mesh_agent.h"
#include "game/level/mud_settings.h"
#include "game/level/progress_detection.h"
#include "tests/game/level_fixture.h"

using engine::Vec3;
using Type = BotAI::BotType;
using Phase = BotAI::AIPhaze;

class BotAITest : public LevelTest {
 protected:
  StandardLevelLogic* level = nullptr;
  PlayerBehaviour* rival = nullptr;
  BotAI* ai = nullptr;

  void build(Type type = Type::Medium) {
    level = startLevel("levels/play_bots.json");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(StandardLevelLogic::bots.size(), 1u);
    rival = StandardLevelLogic::bots[0].get();
    ai = rival->botAI.get();
    ASSERT_NE(ai, nullptr);
    ai->botType = type;
  }
  void placeRival(const Vec3& at) {
    rival->transform().setPosition(at);
    rival->transform().setRotation(engine::Quat(1, 0, 0, 0));
    if (auto* a = rival->agent.get()) a->warp(at);
  }
  void collectAllButNone() {
    for (auto& p : StandardLevelLogic::pigs) p->pigIsCollected = true;
  }
};

TEST_F(BotAITest, ActivationDecidesFirstSoTheFirstVectorAlreadyAims) {
  build(Type::Aggressive);
  EXPECT_TRUE(rival->direction == Vec3(0));
  ai->ActivateBot();
  EXPECT_TRUE(rival->tapDown);
  EXPECT_EQ(ai->currentAIPhaze, Phase::CollectingPigs);
  EXPECT_TRUE(ai->botHasTarget);
  ASSERT_NE(ai->targetNeutralPig.get(), nullptr);
  EXPECT_NE(rival->direction, Vec3(0)) << "steered in the same frame it was activated";
  EXPECT_EQ(rival->direction.y, 0);
  EXPECT_LE(std::abs(rival->direction.x), 0.22f + 1e-6f);
  EXPECT_LE(std::abs(rival->direction.z), 0.22f + 1e-6f);
}

TEST_F(BotAITest, EachTypeSteersAtItsOwnPeriod) {
  struct Case {
    Type type;
    int framesUntilNewVector;  // 60 frames a second
  };
  for (const Case& c : {Case{Type::Easy, 36}, Case{Type::Medium, 24}, Case{Type::Aggressive, 1}}) {
    build(c.type);
    ai->ActivateBot();
    // Point the target somewhere new: only the next steering update sees it.
    ai->currentTargetPosition = rival->transform().position() + Vec3(-6, 0, 0);
    ai->targetNeutralPig = nullptr;
    const Vec3 before = rival->direction;
    ai->currentAIPhaze = Phase::RunningInMud;  // keeps the decision from moving the target
    level->bigMud->transform().setPosition(ai->currentTargetPosition);
    if (c.framesUntilNewVector > 1) {
      frames(c.framesUntilNewVector - 2);
      EXPECT_EQ(rival->direction, before) << static_cast<int>(c.type);
    }
    frames(2);
    EXPECT_LT(rival->direction.x, -0.1f) << static_cast<int>(c.type);
  }
}

TEST_F(BotAITest, WithEveryPigCollectedTheBotDropsItsTargetAndCoastsToAStop) {
  for (Type type : {Type::Easy, Type::Medium, Type::Aggressive}) {
    build(type);
    ai->ActivateBot();
    play(1.f);
    ASSERT_GT(rival->forwardSpeed, 0.f);
    collectAllButNone();
    ai->botHasTarget = false;  // a Medium bot keeps a target it has; start it without one
    ai->FindNextTarget();
    EXPECT_FALSE(ai->botHasTarget) << static_cast<int>(type);
    EXPECT_EQ(ai->targetNeutralPig.get(), nullptr);
    play(3.f);
    EXPECT_EQ(rival->direction, Vec3(0)) << static_cast<int>(type);
    EXPECT_EQ(rival->forwardSpeed, 0.f) << static_cast<int>(type);
    EXPECT_EQ(ai->currentAIPhaze, Phase::CollectingPigs) << "coasting until its phase changes";
  }
}

TEST_F(BotAITest, AMediumBotKeepsAPigsOldPositionUntilThatPigIsCollected) {
  build(Type::Medium);
  ai->ActivateBot();
  PigBehaviour* target = ai->targetNeutralPig.get();
  ASSERT_NE(target, nullptr);
  const Vec3 snapshot = ai->currentTargetPosition;
  target->transform().setPosition(snapshot + Vec3(0, 0, -3));
  play(2.1f);  // past a decision
  EXPECT_EQ(ai->targetNeutralPig.get(), target);
  EXPECT_EQ(ai->currentTargetPosition, snapshot);
  // Another pig collected changes nothing; this pig collected drops the target.
  PigBehaviour* other = target == pig(0) ? pig(1) : pig(0);
  leader()->MainPlayerCollectPig(other);
  EXPECT_EQ(ai->currentTargetPosition, snapshot);
  leader()->MainPlayerCollectPig(target);
  EXPECT_FALSE(ai->botHasTarget);
  play(2.f);  // the next decision chooses again
  EXPECT_TRUE(ai->botHasTarget);
  EXPECT_NE(ai->targetNeutralPig.get(), target);
}

TEST_F(BotAITest, AnAggressiveBotFollowsItsPigEveryFrame) {
  build(Type::Aggressive);
  ai->ActivateBot();
  PigBehaviour* target = ai->targetNeutralPig.get();
  ASSERT_NE(target, nullptr);
  // Keep the pig nearest (but out of reach) while it moves.
  const Vec3 moved = rival->transform().position() + Vec3(1.5f, 0, 1.5f);
  target->transform().setPosition(moved);
  frames(1);
  EXPECT_EQ(ai->targetNeutralPig.get(), target);
  EXPECT_NEAR(ai->currentTargetPosition.x, target->transform().position().x, 0.1f);
  EXPECT_NEAR(ai->currentTargetPosition.z, target->transform().position().z, 0.1f);
}

TEST_F(BotAITest, ACollectionSwitchesToThePoolOnlyInThePaintingPhaseAndOnlyWithATarget) {
  struct Case {
    Phase from;
    bool paintPhase;
    bool hasTarget;
    Phase to;
  };
  for (const Case& c : {Case{Phase::CollectingPigs, true, true, Phase::RunningInMud},
                        Case{Phase::CollectingPigs, true, false, Phase::CollectingPigs},
                        Case{Phase::CollectingPigs, false, true, Phase::CollectingPigs},
                        Case{Phase::PaitingFarm, true, true, Phase::RunningInMud},
                        Case{Phase::PaitingFarm, true, false, Phase::PaitingFarm}}) {
    build();
    level->allPigsCollected = c.paintPhase;
    ai->currentAIPhaze = c.from;
    ai->botHasTarget = c.hasTarget;
    ai->targetNeutralPig = nullptr;
    ai->SomePigsWasCollected(pig(3));
    EXPECT_EQ(ai->currentAIPhaze, c.to) << static_cast<int>(c.from) << c.paintPhase << c.hasTarget;
  }
}

TEST_F(BotAITest, ThePoolStartsPaintingAndAWashSendsTheBotBack) {
  build(Type::Aggressive);
  ai->currentAIPhaze = Phase::CollectingPigs;
  ai->BotTriggeredBigMud();
  EXPECT_EQ(ai->currentAIPhaze, Phase::CollectingPigs) << "the pool counts only on the way to it";
  ai->currentAIPhaze = Phase::RunningInMud;
  ai->FindNextTarget();
  EXPECT_TRUE(ai->botHasTarget);
  EXPECT_EQ(ai->currentTargetPosition, level->bigMud->transform().position());
  ai->BotTriggeredBigMud();
  EXPECT_EQ(ai->currentAIPhaze, Phase::PaitingFarm);
  EXPECT_FALSE(ai->botHasTarget);
  // Dirty: a free farm point. Clean (washed): back to the pool.
  rival->playerIsDirty = true;
  ai->FindNextTarget();
  EXPECT_TRUE(ai->botHasTarget);
  EXPECT_EQ(ai->currentTargetPosition.y, 0);
  rival->playerIsDirty = false;
  ai->FindNextTarget();
  EXPECT_EQ(ai->currentAIPhaze, Phase::RunningInMud);
  EXPECT_FALSE(ai->botHasTarget);
}

TEST_F(BotAITest, AMediumPainterTakesANewPointOnlyAfterItPainted) {
  build(Type::Medium);
  ai->currentAIPhaze = Phase::PaitingFarm;
  rival->playerIsDirty = true;
  ai->FindNextTarget();
  ASSERT_TRUE(ai->botHasTarget);
  const Vec3 first = ai->currentTargetPosition;
  // Someone else's paint takes the point; without painting itself the bot keeps it.
  ProgressDetection::CompletePoint(first, true);
  ai->FindNextTarget();
  EXPECT_EQ(ai->currentTargetPosition, first);
  ai->BotHasPaintedAPoint();
  ai->FindNextTarget();
  EXPECT_FALSE(ai->botHasPaintedAPoint);
  EXPECT_TRUE(ai->botHasTarget);
  EXPECT_NE(ai->currentTargetPosition, first);
}

TEST_F(BotAITest, ObstaclesOnTheNavigationLayerDeflectTheBotExceptOnItsWayToThePool) {
  struct Case {
    Phase phase;
    bool deflected;
  };
  for (const Case& c :
       {Case{Phase::CollectingPigs, true}, Case{Phase::PaitingFarm, true}, Case{Phase::RunningInMud, false}}) {
    build();
    // The wall stands at (-3, 0, 3), across the way from (-3, 0, 1) to (-3, 0, 5).
    placeRival(Vec3(-3, 0, 1));
    frames(1);
    ai->currentAIPhaze = c.phase;
    ai->botHasTarget = true;
    ai->currentTargetPosition = Vec3(-3, 0, 5);
    ai->SendDirectionToPlayer(0.19f);
    EXPECT_NEAR(rival->direction.z, 0.19f, 1e-5f) << static_cast<int>(c.phase);
    // The wall is dead ahead (local x 0, not left of the bot): the aim moves 5 units to the left.
    EXPECT_NEAR(rival->direction.x, c.deflected ? -0.19f : 0.f, 1e-5f) << static_cast<int>(c.phase);
    EXPECT_EQ(ai->AvoidObstacles(), true);
  }
}

TEST_F(BotAITest, OnlyTheNavigationLayerCountsAsAnObstacle) {
  build();
  auto* wall = world_->find("Wall");
  ASSERT_NE(wall, nullptr);
  placeRival(Vec3(-3, 0, 1));
  ai->currentTargetPosition = Vec3(-3, 0, 5);
  frames(1);
  EXPECT_TRUE(ai->AvoidObstacles());
  wall->layer = 0;
  frames(1);
  EXPECT_FALSE(ai->AvoidObstacles());
  // A target short of the wall: the ray is only as long as the way.
  wall->layer = 9;
  frames(1);
  ai->currentTargetPosition = Vec3(-3, 0, 2.5f);
  EXPECT_FALSE(ai->AvoidObstacles());
}

TEST_F(BotAITest, ATargetPigDestroyedOrTheLevelEndingLeavesNoStaleReference) {
  build(Type::Medium);
  ai->ActivateBot();
  PigBehaviour* target = ai->targetNeutralPig.get();
  ASSERT_NE(target, nullptr);
  world_->destroy(&target->gameObject());
  frames(1);
  EXPECT_EQ(ai->targetNeutralPig.get(), nullptr);
  play(2.5f);  // decisions and steering go on over the gap in the pig list
  EXPECT_TRUE(ai->botHasTarget);
  EXPECT_NE(ai->targetNeutralPig.get(), nullptr);
  // The level decided: both routines stop and the leader lets go.
  level->PlayerCompletePainting(true);
  EXPECT_FALSE(rival->tapDown);
  ai->currentTargetPosition = Vec3(9, 0, 9);
  const Vec3 last = rival->direction;
  play(1.f);
  EXPECT_EQ(rival->direction, last) << "no steering after the level's end";
  // The bot destroyed mid-routine: nothing runs on it afterwards.
  auto* rivalObject = &rival->gameObject();
  level->playerCompletePainting = false;
  ai->ActivateBot();
  world_->destroy(rivalObject);
  play(1.f);
  SUCCEED();
}

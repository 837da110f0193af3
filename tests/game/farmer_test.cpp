// The farmer: who knocks him down, the push aside, the chase and its sign and HUD
// arrow, the wash within 3 units of the player's leader, the wait after a throw,
// a chased leader that goes away, and the final fall at the level's end.
#include <cmath>

#include "engine/fx/offscreen_indicator.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/level/farmer_behaviour.h"
#include "tests/game/level_fixture.h"

using engine::Vec3;

namespace {

float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

class FarmerTest : public LevelTest {
 protected:
  StandardLevelLogic* level_ = nullptr;

  void SetUp() override {
    LevelTest::SetUp();
    level_ = startLevel();
    // The leader stands still at the centre, facing +z.
    leader()->transform().setPositionAndRotation(Vec3(0), engine::Quat(1, 0, 0, 0));
  }
  FarmerBehaviour* addFarmer(const Vec3& at) {
    auto* go = world_->instantiate(engine::Assets::loadTemplate("templates/farmer.json"), at, engine::Quat(1, 0, 0, 0));
    auto* f = go->getComponent<FarmerBehaviour>();
    StandardLevelLogic::farmers.emplace_back(f);
    return f;
  }
  void giveCrowd(int n) {
    for (int i = 0; i < n; ++i) leader()->MainPlayerCollectPig(pig(i));
  }
  // Straight into chase mode, as when he gets up (without the fall's push aside).
  void startChase(FarmerBehaviour* f, PlayerBehaviour* chased) {
    f->_nextTarget = chased;
    f->SetTarget();
    ASSERT_TRUE(f->isChasing());
  }
  static void placeAt(PlayerBehaviour* p, const Vec3& at) { p->transform().setPosition(at); }
  static bool washed(PlayerBehaviour* p) { return p->playerWasWashedByFarmerSpeed < 1.f; }
  static bool arrowOn(FarmerBehaviour* f) { return f->arrowIndicator && f->arrowIndicator->enabled(); }
  static float signAlpha(FarmerBehaviour* f) {
    return f->warningSprite->getComponent<engine::MeshRenderer>()->material().color.a;
  }
};

TEST_F(FarmerTest, KnockDownNeedsMoreThanFivePigsBeforeThePaintingPhase) {
  enum class Toucher { CrowdPig, NeutralPig, LeaderBody };
  struct Case {
    const char* name;
    int crowd;
    bool paintingPhase;
    Toucher toucher;
    bool falls;
  } cases[] = {
      {"five crowd pigs", 5, false, Toucher::CrowdPig, false},
      {"six crowd pigs", 6, false, Toucher::CrowdPig, true},
      {"the leader of six", 6, false, Toucher::LeaderBody, true},
      {"the leader of five", 5, false, Toucher::LeaderBody, false},
      {"a neutral pig", 6, false, Toucher::NeutralPig, false},
      {"a lone leader in the painting phase", 0, true, Toucher::LeaderBody, true},
      {"one crowd pig in the painting phase", 1, true, Toucher::CrowdPig, true},
  };
  for (const Case& c : cases) {
    level_ = startLevel();
    giveCrowd(c.crowd);
    if (c.paintingPhase) level_->PlayerCollectedAllThePigs();
    auto* f = addFarmer(Vec3(6, 0, -6));
    engine::Component* toucher = leader();
    if (c.toucher == Toucher::CrowdPig) toucher = pig(0);
    if (c.toucher == Toucher::NeutralPig) toucher = pig(6);
    f->OnTriggerEnter(*toucher->getComponent<engine::Collider>());
    EXPECT_EQ(f->farmerIsFalled, c.falls) << c.name;
    EXPECT_EQ(f->agent->isStopped, c.falls) << c.name;
    EXPECT_EQ(f->_nextTarget == leader(), c.falls) << c.name;
  }
}

TEST_F(FarmerTest, ACrowdRunningIntoHimKnocksHimDownThroughPhysics) {
  giveCrowd(6);
  play(1);
  // Standing right where a crowd pig is: the trigger reports the contact in the next physics step.
  auto* f = addFarmer(pig(0)->transform().position());
  play(0.1f);
  EXPECT_TRUE(f->farmerIsFalled);
  EXPECT_EQ(f->_nextTarget, leader());
}

TEST_F(FarmerTest, AFallPushesHimFiveUnitsForwardAndToHisSideOfThePlayersLeader) {
  struct Case {
    float side;  // +1: he stands on the leader's right
  } cases[] = {{1}, {-1}};
  for (const Case& c : cases) {
    level_ = startLevel();
    leader()->transform().setPositionAndRotation(Vec3(0, 0, -3), engine::Quat(1, 0, 0, 0));
    const Vec3 start(1.5f * c.side, 0, -2.5f);
    auto* f = addFarmer(start);
    frames(1);
    f->FarmerFalledDown(leader());
    play(0.25f);
    EXPECT_GT(flatDistance(f->transform().position(), start), 1.5f) << "10 units a second";
    play(1);
    const Vec3 moved = f->transform().position() - start;
    const Vec3 expected = engine::math::normalized(Vec3(3.5f * c.side, 0, 5));
    EXPECT_NEAR(flatDistance(moved, Vec3(0)), 5.f, 0.35f) << c.side;
    EXPECT_GT(glm::dot(engine::math::normalized(Vec3(moved.x, 0, moved.z)), expected), 0.97f) << c.side;
    EXPECT_TRUE(f->farmerIsFalled) << "still down until his animation says he is up";
  }
}

TEST_F(FarmerTest, GettingUpHeChasesFasterWithTheSignAndTheArrowAndCalmsAfterTheWash) {
  auto* f = addFarmer(Vec3(6, 0, 0));
  const float calmSpeed = f->agent->speed;
  EXPECT_FALSE(arrowOn(f)) << "the template holds the arrow off";
  EXPECT_FALSE(f->warningSprite->activeSelf());
  f->FarmerFalledDown(leader());
  f->FarmerStoodUp();
  EXPECT_TRUE(f->farmerIsAngry);
  EXPECT_EQ(f->targetPlayer, leader());
  EXPECT_FALSE(f->agent->isStopped);
  EXPECT_FLOAT_EQ(f->agent->speed, 4.f);
  EXPECT_FLOAT_EQ(f->agent->angularSpeed, 500.f);
  EXPECT_FLOAT_EQ(f->agent->acceleration, 12.f);
  EXPECT_TRUE(arrowOn(f));
  EXPECT_TRUE(f->warningSprite->activeSelf());
  play(0.4f);
  EXPECT_FLOAT_EQ(signAlpha(f), 1.f);
  // He runs to the leader, washes it and stops; he stays angry until his throw ends.
  play(4);
  EXPECT_TRUE(washed(leader()));
  EXPECT_FALSE(f->isChasing());
  EXPECT_TRUE(f->farmerIsAngry);
  EXPECT_TRUE(f->agent->isStopped);
  EXPECT_FALSE(arrowOn(f));
  EXPECT_FLOAT_EQ(f->agent->speed, calmSpeed);
  play(0.4f);
  EXPECT_FALSE(f->warningSprite->activeSelf()) << "faded out, then hidden";
  f->FarmerThrowWater();
  EXPECT_FALSE(f->farmerIsAngry);
  EXPECT_FALSE(f->agent->isStopped);
  EXPECT_FLOAT_EQ(f->lastFallDown, engine::Time::time());
}

TEST_F(FarmerTest, HeWashesTheChasedCrowdOnlyWithinThreeUnitsOfThePlayersLeader) {
  struct Case {
    const char* name;
    bool chasesBot;
    float playerDistance, botDistance;
    bool playerWashed, botWashed;
  } cases[] = {
      {"player just inside", false, 2.9f, 8, true, false},
      {"player just outside", false, 3.1f, 8, false, false},
      {"chased bot close, player away", true, 3.5f, 1, false, false},
      {"chased bot away, player inside", true, 2.9f, 7, false, true},
  };
  for (const Case& c : cases) {
    level_ = startLevel();
    auto* f = addFarmer(Vec3(0, 0, 0));
    auto* bot = addBot(Vec3(-c.botDistance, 0, 0));
    placeAt(leader(), Vec3(c.playerDistance, 0, 0));
    frames(1);
    f->angryFarmerSpeed = 0;  // he keeps his place while he chases
    startChase(f, c.chasesBot ? bot : leader());
    frames(2);
    EXPECT_EQ(washed(leader()), c.playerWashed) << c.name;
    EXPECT_EQ(washed(bot), c.botWashed) << c.name;
    EXPECT_EQ(f->isChasing(), !(c.playerWashed || c.botWashed)) << c.name;
  }
}

TEST_F(FarmerTest, AfterAThrowHeCannotBeKnockedDownForEightSeconds) {
  auto* f = addFarmer(Vec3(2, 0, 0));
  frames(1);
  ASSERT_LT(engine::Time::time(), 8.f) << "the very first knock-down comes early in the level";
  f->FarmerFalledDown(leader());
  EXPECT_TRUE(f->farmerIsFalled) << "no wait before the first knock-down";
  f->FarmerStoodUp();
  play(3);
  ASSERT_TRUE(washed(leader()));
  f->FarmerFalledDown(leader());
  EXPECT_FALSE(f->farmerIsFalled) << "angry until the throw ends";
  f->FarmerThrowWater();
  play(7.8f);
  f->FarmerFalledDown(leader());
  EXPECT_FALSE(f->farmerIsFalled) << "7.8 s after the throw";
  play(0.4f);
  f->FarmerFalledDown(leader());
  EXPECT_TRUE(f->farmerIsFalled) << "8.2 s after the throw";
}

TEST_F(FarmerTest, AChasedLeaderThatIsGoneEndsTheChase) {
  struct Case {
    const char* name;
    bool goneBeforeHeIsUp;
  } cases[] = {{"gone mid-chase", false}, {"gone while he is down", true}};
  for (const Case& c : cases) {
    level_ = startLevel();
    auto* f = addFarmer(Vec3(0, 0, 5));
    auto* bot = addBot(Vec3(-6, 0, 5));
    frames(1);
    f->FarmerFalledDown(bot);
    if (!c.goneBeforeHeIsUp) f->FarmerStoodUp();
    world_->destroy(&bot->gameObject());
    frames(2);
    if (c.goneBeforeHeIsUp) f->FarmerStoodUp();
    play(0.5f);
    EXPECT_FALSE(f->isChasing()) << c.name;
    EXPECT_FALSE(f->farmerIsAngry) << c.name;
    EXPECT_FALSE(f->farmerIsFalled) << c.name;
    EXPECT_FALSE(arrowOn(f)) << c.name;
    EXPECT_FALSE(f->warningSprite->activeSelf()) << c.name;
    EXPECT_FLOAT_EQ(f->agent->speed, 2.f) << c.name;
    const Vec3 at = f->transform().position();
    play(12);
    EXPECT_GT(flatDistance(f->transform().position(), at), 1.f) << c.name << ": strolls on";
    // He can be knocked down again, by someone who is still there.
    f->FarmerFalledDown(leader());
    EXPECT_TRUE(f->farmerIsFalled) << c.name;
  }
}

TEST_F(FarmerTest, AtTheLevelsEndHeFallsForGoodFromAnyState) {
  enum class Stage { Strolling, PushedAside, Chasing };
  struct Case {
    const char* name;
    Stage stage;
  } cases[] = {{"strolling", Stage::Strolling}, {"pushed aside", Stage::PushedAside}, {"chasing", Stage::Chasing}};
  for (const Case& c : cases) {
    level_ = startLevel();
    auto* f = addFarmer(Vec3(5, 0, 0));
    if (c.stage == Stage::Strolling) {
      play(8);
      ASSERT_TRUE(f->agent->hasPath()) << "strolling by now";
    }
    if (c.stage == Stage::PushedAside) f->FarmerFalledDown(leader());
    if (c.stage == Stage::Chasing) startChase(f, leader());
    play(0.05f);
    level_->PlayerCompletePainting(true);
    EXPECT_TRUE(f->finalFall) << c.name;
    EXPECT_FALSE(f->agent->hasPath()) << c.name;
    const Vec3 at = f->transform().position();
    play(0.5f);
    EXPECT_FALSE(arrowOn(f)) << c.name;
    EXPECT_FALSE(f->warningSprite->activeSelf()) << c.name;
    // Nothing moves him or wakes him any more: not time, not contacts, not the player close by.
    level_->PlayerCollectedAllThePigs();  // any leader would knock him down now
    placeAt(leader(), at + Vec3(1, 0, 0));
    f->OnTriggerEnter(*leader()->getComponent<engine::Collider>());
    EXPECT_FALSE(f->_nextTarget) << c.name << ": the contact is ignored";
    f->FarmerStoodUp();
    f->FarmerThrowWater();
    play(20);
    EXPECT_LT(flatDistance(f->transform().position(), at), 0.05f) << c.name;
    EXPECT_FALSE(washed(leader())) << c.name;
    EXPECT_FALSE(f->isChasing()) << c.name;
  }
}

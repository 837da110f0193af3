// Chickens in a standard level: the flee and its tiring, the rest after a chase,
// the fall when a leader touches one, the get-up and the flight away; and the
// pure helpers the track uses (the polygon test, the signed angle, the heading).
#include <cmath>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/bonus/chicken_behaviour.h"
#include "game/bonus/collect_chickens_level_logic.h"
#include "tests/game/level_fixture.h"

using engine::Vec2;
using engine::Vec3;
using State = ChickenBehaviour::ChickenState;

namespace {

// Spawns chickens from the shipped template in a running level, places the leader by hand relative
// to them and steps time to follow their states. A chase leads from Escaping through WaitPigOut
// and WaitChasingEnd to Walking, while a touch leads through Ragdoll to FlyingToHell and removal.
// tiedPercent links the two paths: it falls during a chase, is 1 again after the rest, and at 0
// the chicken can be caught. The geometry tests need no level and check plain numbers.
float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

class ChickenFieldTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    startLevel();
    // The chickens that flee are added at z = -3, three units in front of this spot.
    placeLeader(Vec3(0, 0, -6));
  }
  ChickenBehaviour* addChicken(const Vec3& at) {
    auto* go =
        world_->instantiate(engine::Assets::loadTemplate("templates/chicken.json"), at, engine::Quat(1, 0, 0, 0));
    return go->getComponent<ChickenBehaviour>();
  }
  // Moves the agent along with the transform, when there is one, so that both agree on where the
  // leader is.
  void placeLeader(const Vec3& at) {
    leader()->transform().setPositionAndRotation(at, engine::Quat(1, 0, 0, 0));
    if (auto* a = leader()->agent.get()) a->warp(at);
  }
  Vec3 leaderAt() { return leader()->transform().position(); }
};

TEST_F(ChickenFieldTest, ItFleesFromTheLeaderAndTiresOutAfterFiveSecondsOfChase) {
  ChickenBehaviour* c = addChicken(Vec3(0, 0, -3));
  frames(3);
  EXPECT_EQ(c->currentChickenState, State::Escaping);
  // The leader keeps 2.5 units behind it, along the line it flees on.
  float lastGap = 0;
  // 315 frames are 5.25 s, a quarter second past the five seconds of energy.
  for (int i = 0; i < 5 * 60 + 15; ++i) {
    const Vec3 p = c->transform().position();
    const Vec3 away = engine::math::normalized(Vec3(p.x - leaderAt().x, 0, p.z - leaderAt().z));
    // With the chicken at z = -3 and the leader at z = -6, away is (0, 0, 1) and the leader lands
    // at z = -5.5.
    placeLeader(p - away * 2.5f);
    frames(1);
    lastGap = flatDistance(c->transform().position(), leaderAt());
  }
  // Running out of energy is not a state change: it stays in Escaping but no longer moves.
  EXPECT_EQ(c->currentChickenState, State::Escaping);
  EXPECT_FLOAT_EQ(c->tiedPercent, 0);
  // Without energy it stands: the leader can walk up to it.
  const Vec3 still = c->transform().position();
  frames(30);
  EXPECT_LT(flatDistance(c->transform().position(), still), 0.01f);
  EXPECT_LT(lastGap, 4.5f);
}

TEST_F(ChickenFieldTest, OutOfReachItWaitsTwoSecondsThenRestsFiveThenWandersWithEnergyBack) {
  ChickenBehaviour* c = addChicken(Vec3(0, 0, -3));
  frames(3);
  ASSERT_EQ(c->currentChickenState, State::Escaping);
  // The first frames of flight have already cost energy, so the value of 1 at the end proves a
  // refill.
  EXPECT_LT(c->tiedPercent, 1);
  placeLeader(Vec3(0, 0, 9));  // far away
  frames(2);
  EXPECT_EQ(c->currentChickenState, State::WaitPigOut);
  // The checks at about 1.8 s and 2.2 s bracket the two-second wait.
  play(1.8f);
  EXPECT_EQ(c->currentChickenState, State::WaitPigOut);
  play(0.4f);
  EXPECT_EQ(c->currentChickenState, State::WaitChasingEnd);
  // The rest began up to 0.2 s before this point, so 4.7 s more stays just under five seconds and
  // the next 0.5 s goes past it.
  play(4.7f);
  EXPECT_EQ(c->currentChickenState, State::WaitChasingEnd);
  play(0.5f);
  EXPECT_EQ(c->currentChickenState, State::Walking);
  EXPECT_FLOAT_EQ(c->tiedPercent, 1);
}

TEST_F(ChickenFieldTest, ATouchKnocksItOverThenItGetsUpFliesAwayAndIsRemoved) {
  ChickenBehaviour* c = addChicken(Vec3(3, 0, 3));
  // The chicken is destroyed by the end of the test, when c must no longer be read; the handle
  // then tests false.
  engine::Handle<ChickenBehaviour> h(c);
  frames(2);
  c->tiedPercent = 0;  // chased out: it no longer gets away
  placeLeader(c->transform().position() + Vec3(0, 0, -0.6f));
  frames(3);
  ASSERT_EQ(c->currentChickenState, State::Ragdoll);
  EXPECT_FALSE(c->agent->enabled());
  EXPECT_FALSE(c->_trigger->enabled());
  auto* body = c->_rigidbodies.at(0).get();
  // While it is down physics moves the body, with agent and trigger off; for the flight the body
  // is kinematic again.
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FLOAT_EQ(body->maxAngularVelocity, 100);
  // Touched again while down: nothing changes.
  placeLeader(body->transform().position());
  // Still down after 10.3 s and flying by 10.7 s, so a touch on the ground neither restarts nor
  // prolongs the fall.
  play(10.3f);
  EXPECT_EQ(c->currentChickenState, State::Ragdoll);
  play(0.4f);
  EXPECT_EQ(c->currentChickenState, State::FlyingToHell);
  EXPECT_TRUE(body->isKinematic);
  // Flying, it rises and a leader in its way does not bring it down.
  const float y = c->transform().position().y;
  placeLeader(c->transform().position());
  play(1.f);
  EXPECT_EQ(c->currentChickenState, State::FlyingToHell);
  EXPECT_GT(c->transform().position().y, y + 1);
  // Some 10.2 s after flight was first seen, the object must be gone.
  play(9.2f);
  EXPECT_FALSE(h);
}

TEST(ChickenGeometry, PointInPolygonCountsEdgeCrossings) {
  // The polygon's second coordinate is world z and height is ignored, so (1, 5, 1) is inside.
  // Points on an edge depend on the side: x = 0 counts as inside, x = 2 as outside.
  const std::vector<Vec2> square = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  const std::vector<Vec2> ell = {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}};  // an L: the notch is outside
  struct Case {
    const std::vector<Vec2>* poly;
    Vec3 p;
    bool inside;
  } cases[] = {
      {&square, {1, 5, 1}, true},    {&square, {3, 0, 1}, false}, {&square, {1, 0, -0.5f}, false},
      {&square, {0, 0, 1}, true},    {&square, {2, 0, 1}, false}, {&ell, {0.5f, 0, 2.5f}, true},
      {&ell, {2.5f, 0, 0.5f}, true}, {&ell, {2, 0, 2}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChickenBehaviour::IsPointInAmbarPolygon(*c.poly, c.p), c.inside) << c.p.x << "," << c.p.z;
  // With no edges there is nothing to cross, so every point is outside.
  EXPECT_FALSE(ChickenBehaviour::IsPointInAmbarPolygon({}, Vec3(0)));
}

TEST(ChickenGeometry, SignedAngleTakesItsSignFromTheAxisAndCountsZeroAsPositive) {
  const Vec3 up(0, 1, 0), fwd(0, 0, 1);
  // Forward cross (1, 0, 0) points along up, hence +90. For parallel vectors the cross product is
  // zero and gives no sign, so 0 and 180 come out positive.
  struct Case {
    Vec3 b;
    float angle;
  } cases[] = {{{1, 0, 0}, 90}, {{-1, 0, 0}, -90}, {{0, 0, 1}, 0}, {{0, 0, -1}, 180}, {{1, 0, 1}, 45}};
  for (const auto& c : cases)
    EXPECT_NEAR(CollectChickensLevelLogicv2::SignedAngleBetween(fwd, c.b, up), c.angle, 1e-3f) << c.b.x;
}

TEST(ChickenGeometry, TheTrackHeadingRunsClockwiseTurnsInwardForPositiveAnglesAndWraps) {
  engine::World world;
  engine::GameObject* center = world.create("Center");
  auto* c = world.create("Chicken")->addComponent<ChickenBehaviour>();
  c->trackCenter = center;
  struct Case {
    Vec3 at;
    float plus;
    float yaw;
  } cases[] = {
      {{0, 0, 6}, 0, 90},     {{0, 0, 6}, 20, 110}, {{6, 0, 0}, 0, 180},
      {{-6, 0, 0}, -20, 340}, {{-6, 0, 0}, 20, 20}, {{0, 0, -6}, 100, 10},
  };
  for (const auto& k : cases) {
    c->transform().setPosition(k.at);
    // The yaw is the bearing from the centre plus 90 plus the extra angle, wrapped to 360. At (-6,
    // 0, 0) that is 270 + 90 - 20 = 340, and at (0, 0, -6) it is 180 + 90 + 100 = 370, giving 10.
    EXPECT_NEAR(c->GetCurrentDirectionAngle(k.plus).y, k.yaw, 1e-3f) << k.at.x << "," << k.at.z << " " << k.plus;
  }
}

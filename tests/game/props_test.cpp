// Props and cows: who moves which prop, the kick and its aim at a standing cow's head,
// the hit effect at most once a second per prop, the nearest paint bucket, and the cow
// that turns its head and backs away once.
#include <algorithm>
#include <string>

#include "engine/anim/clip_player.h"
#include "engine/fx/particles.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/flow/gameplay_settings.h"
#include "game/flow/particles_pool_system.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"
#include "game/level/mud_settings.h"
#include "tests/game/level_fixture.h"
#include "tests/support/log_capture.h"

using engine::Vec3;
using Type = DestroyablesLogic::Type;

namespace {

// Compares component by component, each within 1e-4, so a failure shows which axis is off and
// carries the caller's label.
void expectNear(const Vec3& got, const Vec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

}  // namespace

// Each test starts from restart(), and table-driven tests call it again for every case. Pointers
// to the leader, pigs and props are taken afresh after it, because it starts a new level.
class PropsTest : public LevelTest {
 protected:
  StandardLevelLogic* level_ = nullptr;

  void SetUp() override {
    LevelTest::SetUp();
    restart();
  }
  // A fresh level with the hit effect set and a particle pool, past its first second
  // (the effect clock starts at 0).
  void restart() {
    level_ = startLevel();
    auto* gm = GameplayManager::Instance.get();
    // The settings are copied and the copy is swapped in, so setting the effect leaves the
    // original settings object unchanged.
    auto settings = std::make_shared<GameplaySettings>(*gm->gameplaySettings);
    settings->pigHitZaborFX = engine::Assets::loadTemplate("templates/hit_fx.json");
    gm->gameplaySettings = settings;
    // restart() can run several times in one test, so a pool is created only when none exists.
    if (!ParticlesPoolSystem::Instance) world_->create("Pool")->addComponent<ParticlesPoolSystem>();
    // The expected kick directions are worked out from this spot, so moving it changes the numbers
    // written in the tests below.
    leader()->transform().setPositionAndRotation(Vec3(0, 0, -6), engine::Quat(1, 0, 0, 0));
    play(1.2f);
  }
  DestroyablesLogic* addProp(Type type, const Vec3& at) {
    auto* go = world_->create("Prop");
    // The object stays inactive until its body, collider and type are in place, so activation
    // happens with the prop fully set up.
    go->setActive(false);
    go->transform().setPosition(at);
    auto* rb = go->addComponent<engine::Rigidbody>();
    rb->useGravity = false;  // velocities stay as set while the test plays on
    go->addComponent<engine::SphereCollider>()->isTrigger = true;
    auto* p = go->addComponent<DestroyablesLogic>();
    p->_type = type;
    go->setActive(true);
    return p;
  }
  // A cow facing -x at `at`, its head (layer 14) 1.5 above its feet.
  CowBehaviour* addCow(const Vec3& at) {
    auto* go = world_->create("Cow");
    go->setActive(false);
    go->transform().setPositionAndRotation(at, engine::math::euler(0, -90, 0));
    auto* head = world_->create("Head", &go->transform());
    head->layer = 14;
    // With the cow turned to face -x, this local offset lands 0.8 towards -x: a cow at (8, 0, 0)
    // has its head at (7.2, 1.5, 0).
    head->transform().setLocalPosition(Vec3(0, 1.5f, 0.8f));
    auto* collider = head->addComponent<engine::SphereCollider>();
    collider->isTrigger = true;
    auto* cow = go->addComponent<CowBehaviour>();
    cow->headTransform = head;
    cow->headCollider = collider;
    go->setActive(true);
    return cow;
  }
  static engine::Rigidbody& body(DestroyablesLogic* p) { return *p->_rigidbody; }
  // Calls the trigger handler directly with the toucher's collider, so the reaction can be checked
  // at once, without a physics step or any real overlap.
  static void touch(DestroyablesLogic* p, engine::Component* by) {
    p->OnTriggerEnter(*by->getComponent<engine::Collider>());
  }
  // Checks isPlaying() as well as the name, so an effect that has finished but is still listed is
  // not counted.
  static int effectsPlaying() {
    const auto& all = engine::ParticleSystem::active();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](engine::ParticleSystem* ps) {
      return ps->gameObject().name == "Hit FX" && ps->isPlaying();
    }));
  }
  // The pig joins through the leader's own collecting call; a pig taken straight from pig(i)
  // counts as neutral in these tests.
  PigBehaviour* crowdPig(int i) {
    leader()->MainPlayerCollectPig(pig(i));
    return pig(i);
  }
};

// The table holds two rules. SimpleDestroy needs a dirty toucher, whoever it is, neutral pigs
// included. The other kinds need the leader or a crowd pig, and dirt does not make a neutral pig
// count.
TEST_F(PropsTest, OnlyTheRightTouchMovesEachKindOfProp) {
  enum class By { CleanLeader, DirtyLeader, CleanCrowdPig, DirtyCrowdPig, CleanNeutralPig, DirtyNeutralPig };
  struct Case {
    Type type;
    By by;
    bool reacts;
  } cases[] = {
      {Type::SimpleDestroy, By::CleanLeader, false},
      {Type::SimpleDestroy, By::DirtyLeader, true},
      {Type::SimpleDestroy, By::CleanCrowdPig, false},
      {Type::SimpleDestroy, By::DirtyCrowdPig, true},
      {Type::SimpleDestroy, By::DirtyNeutralPig, true},
      {Type::SimpleDestroy, By::CleanNeutralPig, false},
      {Type::Ball, By::CleanLeader, true},
      {Type::Ball, By::CleanCrowdPig, true},
      {Type::Ball, By::DirtyNeutralPig, false},
      {Type::Ball, By::CleanNeutralPig, false},
      {Type::Pumpkin, By::DirtyNeutralPig, false},
      {Type::PaintBucket, By::CleanNeutralPig, false},
      {Type::PaintBucket, By::CleanCrowdPig, true},
      {Type::UpAndZeroScale, By::CleanCrowdPig, true},
      {Type::UpAndZeroScale, By::DirtyNeutralPig, false},
  };
  for (const Case& c : cases) {
    restart();
    leader()->forwardSpeed = 0.1f;
    auto* prop = addProp(c.type, Vec3(3, 0, -6));
    engine::Component* by = leader();
    if (c.by == By::DirtyLeader) leader()->playerIsDirty = true;
    if (c.by == By::CleanCrowdPig || c.by == By::DirtyCrowdPig) by = crowdPig(0);
    if (c.by == By::CleanNeutralPig || c.by == By::DirtyNeutralPig) by = pig(1);
    // The cast holds because in both of these cases the toucher was set to a pig just above. The
    // dirt is set after a crowd pig has joined.
    if (c.by == By::DirtyCrowdPig || c.by == By::DirtyNeutralPig) static_cast<PigBehaviour*>(by)->pigIsDirty = true;
    touch(prop, by);
    const std::string what = std::string(engine::enumName(c.type)) + " by case " + std::to_string(int(c.by));
    // A SimpleDestroy prop reacts by being deactivated; the others react by their body ceasing to
    // be kinematic. Each kind therefore needs its own check.
    if (c.type == Type::SimpleDestroy) {
      EXPECT_EQ(prop->gameObject().activeSelf(), !c.reacts) << what;
    } else {
      EXPECT_EQ(body(prop).isKinematic, !c.reacts) << what;
      if (!c.reacts) expectNear(body(prop).velocity(), Vec3(0), what.c_str());
    }
  }
}

TEST_F(PropsTest, EachKindFliesAsItsLeaderRuns) {
  leader()->forwardSpeed = 0.1f;
  const Vec3 from = leader()->transform().position();  // near (0, 0, -6)
  auto* ball = addProp(Type::Ball, Vec3(3, 0, -2));
  touch(ball, leader());
  Vec3 d = Vec3(3, 0, -2) - from;
  d.y = 0.05f;  // half the leader's speed
  // From (0, 0, -6) the offset is (3, 0.05, 4), about 5 long, so the kick is close to (1.8, 0.03,
  // 2.4).
  const Vec3 kick = engine::math::normalized(d) * 3.f;
  expectNear(body(ball).velocity(), kick, "ball");
  expectNear(body(ball).angularVelocity(), kick, "ball spin");

  auto* pumpkin = addProp(Type::Pumpkin, Vec3(0, 0, -2));
  touch(pumpkin, leader());
  // The pumpkin gets no upward part: from straight behind, the result is (0, 0, 0.5).
  expectNear(body(pumpkin).velocity(), engine::math::normalized(Vec3(0, 0, -2) - from) * 0.5f, "pumpkin");

  auto* crate = addProp(Type::UpAndZeroScale, Vec3(-4, 0, -6));
  touch(crate, leader());
  expectNear(body(crate).velocity(), Vec3(0, 4, 0), "crate");
  d = Vec3(-4, 0, -6) - from;
  // A quarter of the leader's speed of 0.1, where the ball used half. The spin is the negated
  // direction times 3, here about (3, -0.02, 0).
  d.y = 0.025f;
  expectNear(body(crate).angularVelocity(), -engine::math::normalized(d) * 3.f, "crate spin");
  // The two waits fall on either side of the 1 s total: at 0.6 s the crate must still be active,
  // at 1.2 s it must be gone.
  play(0.6f);
  EXPECT_TRUE(crate->gameObject().activeSelf());
  play(0.6f);  // shrunk away after 0.7 + 0.3 s
  EXPECT_FALSE(crate->gameObject().activeSelf());
}

TEST_F(PropsTest, AStandingLeaderGivesABallNoSpeedButStillTheEffect) {
  leader()->forwardSpeed = 0;
  auto* ball = addProp(Type::Ball, Vec3(2, 0, -6));
  touch(ball, leader());
  // The ball is still released from its kinematic state, so zero velocity here does not mean that
  // the touch was ignored.
  EXPECT_FALSE(body(ball).isKinematic);
  expectNear(body(ball).velocity(), Vec3(0), "velocity");
  expectNear(body(ball).angularVelocity(), Vec3(0), "spin");
  world_->frame(1.0f / 60.0f);
  EXPECT_EQ(effectsPlaying(), 1);
}

TEST_F(PropsTest, TheHitEffectShowsAtMostOnceASecondPerProp) {
  leader()->forwardSpeed = 0.1f;
  auto* first = addProp(Type::Ball, Vec3(2, 0, -6));
  auto* second = addProp(Type::Ball, Vec3(-2, 0, -6));
  touch(first, leader());
  touch(second, leader());  // two balls in the same frame: one effect each
  world_->frame(1.0f / 60.0f);
  EXPECT_EQ(effectsPlaying(), 2);

  play(0.6f);  // the effects (0.5 s) are over
  // The counts below assume none are left over from the first touches, so the test stops here if
  // one still plays.
  ASSERT_EQ(effectsPlaying(), 0);
  touch(first, leader());  // 0.6 s after its last effect: none
  world_->frame(1.0f / 60.0f);
  EXPECT_EQ(effectsPlaying(), 0);
  // This touch comes about 1.1 s after the last shown effect but only about 0.5 s after the
  // refused one. It passes only if a refused touch does not restart the wait.
  play(0.5f);
  touch(first, leader());  // more than a second after it: shown again
  world_->frame(1.0f / 60.0f);
  EXPECT_EQ(effectsPlaying(), 1);
  // Pumpkins, buckets and flowers show none.
  play(0.6f);
  for (Type t : {Type::Pumpkin, Type::PaintBucket}) touch(addProp(t, Vec3(0, 0, -3)), leader());
  // A clean leader would not set off a SimpleDestroy prop at all, so without the dirt a count of
  // zero would prove nothing about its effect.
  leader()->playerIsDirty = true;
  touch(addProp(Type::SimpleDestroy, Vec3(0, 0, -3)), leader());
  world_->frame(1.0f / 60.0f);
  EXPECT_EQ(effectsPlaying(), 0);
}

TEST_F(PropsTest, ABallAimsAtTheLastCowOnlyWhileItStands) {
  enum class Cows { None, LastStanding, LastBackedFirstStanding, FirstBackedLastStanding };
  struct Case {
    const char* name;
    Cows cows;
    bool aims;
  } cases[] = {
      {"no cow", Cows::None, false},
      {"the last cow stands", Cows::LastStanding, true},
      {"the last cow backed away", Cows::LastBackedFirstStanding, false},
      {"an earlier cow backed away", Cows::FirstBackedLastStanding, true},
  };
  for (const Case& c : cases) {
    restart();
    leader()->forwardSpeed = 0.1f;
    CowBehaviour* last = nullptr;
    if (c.cows != Cows::None) {
      // The order of creation matters: the cow added second is the one the ball treats as last.
      CowBehaviour* first = addCow(Vec3(-8, 0, 0));
      last = addCow(Vec3(8, 0, 0));
      if (c.cows == Cows::LastBackedFirstStanding) last->CowBack();
      if (c.cows == Cows::FirstBackedLastStanding) first->CowBack();
    }
    auto* ball = addProp(Type::Ball, Vec3(3, 0, -2));
    touch(ball, leader());
    // With the last cow standing, the ball aims 2 above its head: (7.2, 3.5, 0) minus (3, 0, -2)
    // gives (4.2, 3.5, 2). Otherwise it flies away from the leader, along (3, 0.05, 4). A
    // backed-away last cow does not hand the aim to the earlier one.
    const Vec3 aim =
        c.aims ? last->headTransform->transform().position() + Vec3(0, 2, 0) - Vec3(3, 0, -2) : Vec3(3, 0.05f, 4);
    expectNear(body(ball).velocity(), engine::math::normalized(aim) * 3.f, c.name);
  }
}

TEST_F(PropsTest, ABallOnACowsHeadMakesItBackAwayOnce) {
  CowBehaviour* cow = addCow(Vec3(6, 0, 0));
  auto* clip = cow->gameObject().addComponent<engine::ClipPlayer>();
  clip->playOnEnable = false;
  clip->clip = std::make_shared<engine::AnimationClip>();
  // A looping clip does not end by itself, so finding it stopped later shows that the cow stopped
  // it.
  clip->clip->loop = true;
  cow->backAnimation = clip;
  auto* ball = addProp(Type::Ball, Vec3(4, 0, 0));
  const Vec3 start = cow->transform().position();
  // Worked out before the hit, while the cow is still in place: from (6, 0, 0) it should end at
  // (16, 0, 0).
  const Vec3 back = start - cow->transform().forward() * 10.f;  // the cow faces -x: it backs to +x

  ball->OnTriggerEnter(*cow->headCollider);
  EXPECT_TRUE(cow->cowWasMovedBack);
  EXPECT_TRUE(clip->isPlaying());
  play(1.1f);
  expectNear(cow->transform().position(), back, "backed 10 units");
  EXPECT_FALSE(clip->isPlaying());  // stopped after a second

  ball->OnTriggerEnter(*cow->headCollider);  // once per cow
  // Waits as long as the first move took, so a second retreat would have time to show as a
  // position near (26, 0, 0).
  play(1.1f);
  expectNear(cow->transform().position(), back, "still there");
  EXPECT_FALSE(clip->isPlaying());
}

TEST_F(PropsTest, AHeadColliderOfNoCowAndACowWithoutOneAreHarmless) {
  auto* stray = world_->create("Stray Head");
  stray->layer = 14;
  auto* collider = stray->addComponent<engine::SphereCollider>();
  // As the newest cow this is the one the ball considers for its aim, which exercises the case of
  // a null head.
  auto* lone = world_->create("Headless Cow")->addComponent<CowBehaviour>();  // no head, no collider, no clip
  auto* ball = addProp(Type::Ball, Vec3(4, 0, 0));
  ball->OnTriggerEnter(*collider);
  leader()->forwardSpeed = 0.1f;
  touch(ball, leader());  // the last cow has no head to aim at: away from the contact
  expectNear(body(ball).velocity(), engine::math::normalized(Vec3(4, 0.05f, 6)) * 3.f, "velocity");
  // Backing away must also work without a clip: the flag is still set.
  lone->CowBack();
  play(1.2f);
  EXPECT_TRUE(lone->cowWasMovedBack);
}

TEST_F(PropsTest, ACowsHeadFollowsThePlayersLeader) {
  CowBehaviour* cow = addCow(Vec3(6, 0, 0));
  for (const Vec3& at : {Vec3(0, 0, -6), Vec3(6, 0, 7)}) {
    leader()->transform().setPosition(at);
    world_->frame(1.0f / 60.0f);
    auto& head = cow->headTransform->transform();
    // The leader may shift a little during the frame, so the expected direction uses its position
    // afterwards; the next check keeps that shift under 0.2. The direction is not flattened, so
    // the head also tilts down towards the leader.
    const Vec3 target = leader()->transform().position();
    EXPECT_LT(engine::math::magnitude(target - at), 0.2f);
    expectNear(head.forward(), engine::math::normalized(target - head.position()), "head forward");
  }
}

TEST_F(PropsTest, TheNearestBucketToTheLeaderTiesKeepingTheEarlierOne) {
  // Must exist before the call below so that its warning is captured.
  LogCapture log;
  EXPECT_EQ(DestroyablesLogic::GetNearestBucket(), nullptr);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "warning: Error -> DestroyablesLogic , GetNearestBucket()"),
            1);

  auto* far = addProp(Type::PaintBucket, Vec3(0, 0, 6));
  EXPECT_EQ(DestroyablesLogic::GetNearestBucket(), &far->transform());  // the only one
  auto* left = addProp(Type::PaintBucket, Vec3(-3, 0, -6));
  auto* right = addProp(Type::PaintBucket, Vec3(3, 0, -6));  // as near as the left one
  addProp(Type::Ball, Vec3(0, 0, -5));                       // not a bucket
  // Left and right are both 3 away, and left wins because it was added first. The ball is only 1
  // away but does not count.
  EXPECT_EQ(DestroyablesLogic::GetNearestBucket(), &left->transform());
  // One step to the right breaks the tie: the right bucket is now 2 away and the left one 4.
  leader()->transform().setPosition(Vec3(1, 0, -6));
  EXPECT_EQ(DestroyablesLogic::GetNearestBucket(), &right->transform());
  EXPECT_EQ(DestroyablesLogic::allBucketsOnScene.size(), 3u);

  // A level without a big pool points the arrow at the nearest bucket; a new scene forgets the buckets.
  EXPECT_EQ(level_->GetTargetTransform(), &level_->bigMud->transform());
  // While the big pool exists it is the target, however near a bucket is; clearing it lets the
  // bucket take over.
  level_->bigMud.reset();
  EXPECT_EQ(level_->GetTargetTransform(), &right->transform());
  restart();
  EXPECT_TRUE(DestroyablesLogic::allBucketsOnScene.empty());
}

// Unlike the tests that call touch(), this one lets the leader run from z = -6 into the ball, so
// the contact has to come from the simulation itself.
TEST_F(PropsTest, ARunningLeaderKicksABallInItsWay) {
  auto* ball = addProp(Type::Ball, Vec3(0, 0.4f, -4.5f));
  // These three settings replace a real drag: finger down, heading +z, control on.
  leader()->tapDown = true;
  leader()->direction = Vec3(0, 0, 1);
  GameplayManager::currentControlState = GameplayManager::ControlState::TapOn;
  play(3.f);
  EXPECT_GT(leader()->transform().position().z, -4.5f) << "the leader reached the ball";
  EXPECT_FALSE(body(ball).isKinematic);
  // The ball began at z = -4.5, so it must have been pushed more than 0.5 ahead.
  EXPECT_GT(ball->transform().position().z, -4.f);
}

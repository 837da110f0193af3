/*
 * Runs particle systems in frames of an eighth of a second and checks their counts, lifetimes,
 * play state and loading from JSON. The fixture seeds Random before each test, make() fills in a
 * system while its object is inactive, and steps() advances the fixture's world. A replaced global
 * operator new feeds a counter that one test switches on to see that running systems allocate
 * nothing. The last two tests write data folders under the temporary directory, point Assets at
 * them and afterwards put the old root back.
 */
#include "engine/fx/particles.h"

#include <gtest/gtest.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "engine/core/assets.h"
#include "engine/core/image.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

using namespace engine;

// Counts heap allocations while switched on (for the steady-state check below).
namespace {
// Atomic because operator new can be called from whichever thread allocates.
std::atomic<bool> g_counting{false};
std::atomic<long> g_news{0};
}  // namespace
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer brings its own allocator
#define HW_COUNT_NEW 1
// GCC cannot see that this replacement new and delete belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (g_counting) ++g_news;
  // malloc(0) may return null, which would look like a failed allocation here, so at least one
  // byte is asked for.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

class Particles : public ::testing::Test {
 protected:
  void SetUp() override { Random::seed(7); }
  // A one-shot system: no steady rate, long-lived particles unless told.
  ParticleSystem* make(GameObject* go, std::vector<Burst> bursts, float lifetime = 10, float duration = 1) {
    // Activation starts a system that plays on awake, so the object is switched off until the
    // fields are set. Tests may still change fields after make() and before the first steps(), as
    // emission happens in the frames.
    go->setActive(false);
    auto* ps = go->addComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->bursts = std::move(bursts);
    ps->startLifetime = {lifetime, lifetime};
    ps->duration = duration;
    go->setActive(true);
    return ps;
  }
  void steps(int n) {
    // 0.125 is exact in binary, so ages and times add up without rounding. Particles emitted in
    // the first frame have age 0 at its end, and after n frames they are (n - 1) * 0.125 s old.
    for (int i = 0; i < n; ++i) world.frame(0.125f);
  }
  World world;
};

TEST_F(Particles, BurstsEmitTheirCountAtTheirTimeUpToTheCap) {
  struct Case {
    int maxParticles;
    int afterFirstFrame, afterHalfSecond;
  };
  // Both cases emit 12 at once and ask for 5 more at 0.5 s: a cap of 100 leaves room for all 17, a
  // cap of 15 lets only 3 of the 5 in.
  for (Case c : {Case{100, 12, 17}, Case{15, 12, 15}}) {
    GameObject* go = world.create("fx");
    go->setActive(false);
    auto* ps = make(go, {{0, 12}, {0.5f, 5}});
    ps->maxParticles = c.maxParticles;
    ps->play();
    steps(1);
    EXPECT_EQ(ps->particleCount(), c.afterFirstFrame);
    steps(3);  // 0.5 s
    EXPECT_EQ(ps->particleCount(), c.afterHalfSecond);
    world.destroyNow(go);
  }
}

TEST_F(Particles, ParticlesExpireAndTheSystemFinishes) {
  auto* ps = make(world.create("fx"), {{0, 10}}, 0.3f, 0.25f);
  EXPECT_TRUE(ps->isPlaying());
  steps(3);  // ages 0.25
  EXPECT_EQ(ps->particleCount(), 10);
  EXPECT_TRUE(ps->isPlaying());
  steps(1);  // ages 0.375 > 0.3
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, StopActionWaitsForChildSystems) {
  struct Case {
    StopAction action;
    bool existsAfter, activeAfter;
  };
  for (Case c : {Case{StopAction::Destroy, false, false}, Case{StopAction::Disable, true, false},
                 Case{StopAction::None, true, true}}) {
    GameObject* root = world.create("fx");
    // The root is inactive before the child gets its system, so the child cannot start before its
    // fields are set; make() then activates the root and both start together.
    root->setActive(false);
    GameObject* child = world.create("sparks", &root->transform());
    auto* kid = child->addComponent<ParticleSystem>();
    kid->rateOverTime = 0;
    kid->bursts = {{0, 3}};
    kid->startLifetime = {0.6f, 0.6f};
    kid->duration = 0.25f;
    auto* ps = make(root, {{0, 3}}, 0.3f, 0.25f);
    ps->stopAction = c.action;
    // With StopAction::Destroy the object goes away during a frame and the raw pointers dangle.
    // The handle turns false then, so root and ps may be used only after testing it.
    Handle<GameObject> h(root);
    // After four frames the particles are 0.375 s old: past the root's lifetime of 0.3, short of
    // the child's 0.6.
    steps(4);  // own particles gone, the child's still live
    ASSERT_TRUE(h);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    steps(3);  // child particles gone at 0.625; the parent sees it on its next update
    EXPECT_EQ(static_cast<bool>(h), c.existsAfter) << enumName(c.action);
    if (h) {
      EXPECT_EQ(root->activeSelf(), c.activeAfter) << enumName(c.action);
      EXPECT_FALSE(ps->isPlaying());
      world.destroyNow(root);
    }
  }
}

TEST_F(Particles, LoopKeepsEmittingAndRepeatsBursts) {
  auto* ps = make(world.create("fx"), {{0, 3}}, 10, 0.5f);
  ps->loop = true;
  steps(7);  // 0.875 s: bursts at 0 and 0.5
  EXPECT_EQ(ps->particleCount(), 6);
  steps(1);  // 1.0 s starts the third cycle
  EXPECT_EQ(ps->particleCount(), 9);

  auto* rate = make(world.create("rate"), {}, 0.5f, 1);
  rate->loop = true;
  rate->rateOverTime = 8;
  // A rate of 8 gives 8 * 0.125 = 1 particle a frame, and a life of 0.5 s spans four frames, so
  // the count settles at 4 however long the loop runs.
  steps(40);  // five seconds
  EXPECT_TRUE(rate->isEmitting());
  EXPECT_EQ(rate->particleCount(), 4);  // one per 0.125 s frame, each living 0.5 s
}

TEST_F(Particles, ReactivationRestartsAPlayOnAwakeSystem) {
  GameObject* go = world.create("fx");
  auto* ps = make(go, {{0, 5}}, 0.2f, 0.1f);
  ps->stopAction = StopAction::Disable;
  // The particles outlive their 0.2 s in the third frame, at age 0.25, which leaves a frame for
  // the stop action to switch the object off.
  steps(4);
  ASSERT_FALSE(go->activeSelf());
  EXPECT_FALSE(ps->isPlaying());
  go->setActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->time(), 0);
  steps(1);
  EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(Particles, ChildrenPlayAndStopWithTheParent) {
  GameObject* root = world.create("fx");
  root->setActive(false);
  GameObject* child = world.create("child", &root->transform());
  auto* kid = child->addComponent<ParticleSystem>();
  // Neither system plays on awake, so activating the root starts nothing and only the parent's
  // play() can have started the child.
  kid->playOnAwake = false;
  auto* ps = root->addComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->loop = kid->loop = true;
  root->setActive(true);
  EXPECT_FALSE(kid->isPlaying());
  ps->play();
  EXPECT_TRUE(kid->isPlaying());
  steps(2);
  EXPECT_GT(kid->particleCount(), 0);
  ps->stop();
  EXPECT_FALSE(kid->isEmitting());
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isAlive());  // the particles already out fade on
  ps->stopAndClear();
  EXPECT_FALSE(ps->isAlive());
}

TEST_F(Particles, WorldSpaceParticlesStayBehindAMovingEmitter) {
  GameObject* w = world.create("world");
  GameObject* l = world.create("local");
  auto* pw = make(w, {{0, 1}});
  auto* pl = make(l, {{0, 1}});
  // Without speed, only the emitter's move of 10 can shift a particle far. The bounds of 1 and 9
  // leave room for where the shape places it at birth.
  for (auto* ps : {pw, pl}) ps->startSpeed = {0, 0};
  pl->simulationSpace = SimulationSpace::Local;
  pw->simulationSpace = SimulationSpace::World;
  steps(1);
  w->transform().setPosition({10, 0, 0});
  l->transform().setPosition({10, 0, 0});
  steps(1);
  EXPECT_LT(pw->worldPosition(pw->particles()[0]).x, 1);
  EXPECT_GT(pl->worldPosition(pl->particles()[0]).x, 9);
}

TEST_F(Particles, SameSeedSameParticles) {
  auto run = [&] {
    // Seeding again inside the helper gives both runs the same random sequence; the fixture's seed
    // alone would let the second run continue where the first stopped.
    Random::seed(42);
    GameObject* go = world.create("fx");
    auto* ps = make(go, {{0, 20}});
    ps->shape.type = EmitShapeType::Sphere;
    ps->startSpeed = {1, 4};
    steps(3);
    std::vector<Vec3> out;
    // Positions are copied out because the system goes with its object below.
    for (auto& p : ps->particles()) out.push_back(p.position);
    world.destroyNow(go);
    return out;
  };
  auto a = run();
  EXPECT_EQ(a, run());
  // Rules out two runs that match only because the particles all sit at one point.
  EXPECT_NE(a[0], a[1]);
}

TEST_F(Particles, ColourAndSizeFollowTheLife) {
  auto* ps = make(world.create("fx"), {{0, 1}}, 1);
  ps->startColor = {1, 0.5f, 1, 1};
  ps->colorOverLifetime = {{0, {1, 1, 1, 1}}, {1, {1, 1, 0, 0}}};
  ps->sizeOverLifetime = {1, 0};
  ps->startSize = {2, 2};
  steps(5);  // emitted in the first frame: age 0.5
  const Particle& p = ps->particles()[0];
  // Half of the 1 s life is over, so each curve is at its midpoint: size 2 * 0.5 = 1, green 0.5 *
  // 1, blue 1 * 0.5 and alpha 1 * 0.5.
  EXPECT_NEAR(p.size, 1, 1e-5f);
  EXPECT_NEAR(p.color.g, 0.5f, 1e-5f);
  EXPECT_NEAR(p.color.b, 0.5f, 1e-5f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-5f);
}

TEST_F(Particles, ActiveListTracksEnabledSystems) {
  GameObject* go = world.create("fx");
  auto* ps = make(go, {});
  auto listed = [&] {
    auto& a = ParticleSystem::active();
    return std::find(a.begin(), a.end(), ps) != a.end();
  };
  EXPECT_TRUE(listed());
  go->setActive(false);
  EXPECT_FALSE(listed());
}

TEST_F(Particles, RunningSystemsDoNotAllocate) {
#ifndef HW_COUNT_NEW
  GTEST_SKIP() << "allocation counting is off in sanitizer builds";
#endif
  for (int i = 0; i < 3; ++i) {
    auto* ps = make(world.create("fx"), {{0, 50}}, 0.7f, 1);
    ps->loop = true;
    ps->rateOverTime = 200;
    ps->maxParticles = 300;
    ps->gravityModifier = 1;
    ps->colorOverLifetime = {{0, {1, 1, 1, 1}}, {0.5f, {1, 0, 0, 1}}, {1, {1, 1, 1, 0}}};
  }
  // 30 frames are 3.75 s, so each system has been through three full cycles and the burst of a
  // fourth before counting starts.
  steps(30);  // warm up: storage made, lists settled
  g_news = 0;
  g_counting = true;
  // The volatile pointer keeps the compiler from dropping the new and delete as a pair without
  // effect, which would leave the count at 0.
  int* volatile probe = new int(1);  // the counter itself works
  delete probe;
  ASSERT_EQ(g_news.load(), 1);
  g_news = 0;
  steps(120);
  // Switched off before the check, so that allocations made by the test framework are not counted.
  g_counting = false;
  EXPECT_EQ(g_news.load(), 0);
}

}  // namespace

TEST_F(Particles, APictureFromAFileIsOneTextureUnderItsPath) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-particle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "fx");
  const uint8_t px[] = {255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255};
  // The last argument is the length of a row in bytes: 2 pixels * 4 channels = 8.
  ASSERT_TRUE(stbi_write_png((dir / "fx/dot.png").c_str(), 2, 2, 4, px, 8));
  std::ofstream(dir / "puff.json") << R"({ "name": "Puff", "components": [
      { "type": "ParticleSystem", "image": "fx/dot.png", "maxParticles": 4 } ] })";
  const std::string previous = Assets::root();
  Assets::setRoot(dir.string());
  // Cleared after the root changes, and again when it is put back, so that nothing cached under
  // one root answers for the same relative path under the other.
  Assets::clearCache();
  {
    // This world hides the fixture's and ends with the block, before the root is restored and the
    // folder removed.
    World world;
    const Template puff = Assets::loadTemplate("puff.json");
    auto* a = world.instantiate(puff)->getComponent<ParticleSystem>();
    auto* b = world.instantiate(puff)->getComponent<ParticleSystem>();
    EXPECT_EQ(a->texture.name, "fx/dot.png");
    EXPECT_EQ(b->texture.name, "fx/dot.png");
    const int id = TextureStore::find("fx/dot.png");
    ASSERT_GE(id, 0);
    EXPECT_EQ(TextureStore::get(id)->width, 2);
  }
  Assets::setRoot(previous);
  Assets::clearCache();
  std::filesystem::remove_all(dir);
}

// Later instances copy the first clean reading, records and lists of records included; an
// override of one member of a record leaves the nested template's other members.
TEST_F(Particles, LaterInstancesCopyTheDataValuesOfRecordsAndLists) {
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-particle-kept-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "smoke.json") << R"({ "name": "Smoke", "components": [
      { "type": "ParticleSystem", "startSize": [0.2, 0.4], "shape": { "radius": 2 },
        "sizeOverLifetime": { "end": 0 }, "colorOverLifetime": [ { "time": 1, "color": "#FF0000" } ],
        "bursts": [ { "count": 3 } ] } ] })";
  // The nested entry overrides only the angle, so the chimney's smoke must keep the radius of 2
  // and the one burst from smoke.json.
  std::ofstream(dir / "chimney.json") << R"({ "name": "Chimney", "children": [
      { "template": "smoke.json", "components": [ { "type": "ParticleSystem", "shape": { "angle": 10 } } ] } ] })";
  const std::string previous = Assets::root();
  Assets::setRoot(dir.string());
  {
    World world;
    const Template smoke = Assets::loadTemplate("smoke.json");
    const Template chimney = Assets::loadTemplate("chimney.json");
    // Each round ends by spoiling the values of its own instances, so the next round's checks
    // would fail if instances shared data with each other or with the template.
    for (int i = 0; i < 3; ++i) {
      auto* s = world.instantiate(smoke)->getComponent<ParticleSystem>();
      auto* c = world.instantiate(chimney)->getComponentInChildren<ParticleSystem>();
      ASSERT_TRUE(s && c);
      EXPECT_FLOAT_EQ(s->startSize.min, 0.2f);
      EXPECT_FLOAT_EQ(s->startSize.max, 0.4f);
      EXPECT_FLOAT_EQ(s->shape.radius, 2);
      EXPECT_FLOAT_EQ(s->shape.angle, 25);  // not in the data: the default
      EXPECT_EQ(s->shape.type, EmitShapeType::Cone);
      EXPECT_FLOAT_EQ(s->sizeOverLifetime.start, 1);
      EXPECT_FLOAT_EQ(s->sizeOverLifetime.end, 0);
      ASSERT_EQ(s->colorOverLifetime.size(), 1u);
      EXPECT_FLOAT_EQ(s->colorOverLifetime[0].time, 1);
      EXPECT_FLOAT_EQ(s->colorOverLifetime[0].color.g, 0);
      ASSERT_EQ(s->bursts.size(), 1u);
      EXPECT_EQ(s->bursts[0].count, 3);
      EXPECT_FLOAT_EQ(s->bursts[0].time, 0);
      EXPECT_FLOAT_EQ(c->shape.radius, 2);
      EXPECT_FLOAT_EQ(c->shape.angle, 10);
      EXPECT_EQ(c->bursts.size(), 1u);
      // What an instance does to its values stays its own.
      s->shape.radius = c->shape.angle = -1;
      s->bursts.clear();
      s->colorOverLifetime[0].time = -1;
    }
    // Read once, then copied.
    ASSERT_TRUE(smoke->root.components[0].compiled);
    EXPECT_TRUE(smoke->root.components[0].compiled->usable);
  }
  Assets::setRoot(previous);
  std::filesystem::remove_all(dir);
}

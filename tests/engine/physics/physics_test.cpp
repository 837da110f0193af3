/*
 * Drives the physics layer through a World stepped in frames of 1/60 s and checks trigger reports,
 * layer filtering, queries, rigid bodies, field loading and heap use. A typical test builds
 * objects with make(), lets frames() run the simulation, and compares the names gathered by
 * Recorder components, or the resulting positions, with values worked out from the shapes' sizes.
 * Physics settings and the Assets root and cache are shared by the whole process, so the fixtures
 * set them before a test and restore what they changed. The replaced global new and delete serve
 * every test in the binary but count only while a flag is up, which the last test uses around its
 * measured stretch.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

// Counts heap allocations while `g_counting` is set.
namespace {
// Atomic because any thread may allocate while the flag is up; relaxed order is enough, since the
// counter guards no other data.
std::atomic<bool> g_counting{false};
std::atomic<long> g_news{0};
}  // namespace
// GCC cannot see that this replacement new and delete belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_news.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which here would look like a failure, so a request for zero bytes
  // asks for one. operator new must hand out a non-null pointer or throw.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized form instead of the plain one; both must end in free, because
// the memory came from malloc.
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace engine;

namespace {

constexpr float kFrame = 1 / 60.f;

// Keeps the name of the other object for each report, in the order the reports arrive. The names
// are copies, so they can still be read after the other object is destroyed, and a repeated report
// shows up as a repeated name.
struct Recorder : Component {
  std::vector<std::string> entered;
  void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name); }
};

struct PhysicsTest : ::testing::Test {
  // The settings are static and outlive a test, so each one begins by putting back the defaults,
  // whatever ran before it.
  void SetUp() override {
    Log::setQuiet(true);
    Physics::applySettings(PhysicsSettings{});
  }
  // googletest builds a new fixture for each test, so objects never carry over from one test to
  // the next. Tests that loop over cases must clean up between cases themselves.
  World w;
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.frame(kFrame);
  }
  // Creates an object with one collider. The layer and position are set before the collider is
  // added, and isTrigger before the next frame runs. The world holds the object; callers remove it
  // with destroyNow or leave it to the fixture.
  template <class C>
  C* make(const std::string& name, const Vec3& pos, int layer = 0, bool trigger = false) {
    GameObject* go = w.create(name);
    go->layer = layer;
    go->transform().setPosition(pos);
    C* c = go->addComponent<C>();
    c->isTrigger = trigger;
    return c;
  }
};

// ---- trigger reports ----

enum class Mover { Static, Kinematic, Dynamic };

struct TriggerCase : PhysicsTest, ::testing::WithParamInterface<Mover> {};

// Runs the same path for a ball with no Rigidbody, a kinematic one and a dynamic one. The zone
// spans -1 to 1, so the ball is clear of it at x = 10 and inside at 0.5 and -0.5.
TEST_P(TriggerCase, ReportsOncePerNewOverlapToBothObjects) {
  auto* zone = make<BoxCollider>("Zone", {0, 0, 0}, 0, true);
  zone->size = Vec3(2);
  auto* zoneLog = zone->gameObject().addComponent<Recorder>();
  auto* ball = make<SphereCollider>("Ball", {10, 0, 0});
  GameObject& b = ball->gameObject();
  if (GetParam() != Mover::Static) {
    auto* rb = b.addComponent<Rigidbody>();
    rb->isKinematic = GetParam() == Mover::Kinematic;
    // Without gravity the dynamic ball stays where setPosition puts it, so all three variants
    // follow one path.
    rb->useGravity = false;
  }
  auto* ballLog = b.addComponent<Recorder>();
  frames(5);
  EXPECT_TRUE(zoneLog->entered.empty());

  b.transform().setPosition({0.5f, 0, 0});  // moved by code into the zone
  frames(10);
  // Comparing the whole list, not just looking for the name, also proves that ten frames of
  // staying inside add no second report.
  EXPECT_EQ(zoneLog->entered, std::vector<std::string>{"Ball"});
  EXPECT_EQ(ballLog->entered, std::vector<std::string>{"Zone"});

  // The frames spent outside let the overlap end. Jumping straight from 0.5 to -0.5 would stay
  // within the zone and count as the same overlap.
  b.transform().setPosition({10, 0, 0});
  frames(3);
  b.transform().setPosition({-0.5f, 0, 0});
  frames(3);
  EXPECT_EQ(zoneLog->entered.size(), 2u);
  EXPECT_EQ(ballLog->entered.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerCase, ::testing::Values(Mover::Static, Mover::Kinematic, Mover::Dynamic));

// The ball never moves here; only its enabled and active states change. Each switch back on counts
// as a new overlap, so the total goes 1, 2, 3, while switching off adds nothing.
TEST_F(PhysicsTest, DisabledColliderReportsAgainWhenEnabledWhileOverlapping) {
  auto* zone = make<BoxCollider>("Zone", {0, 0, 0}, 0, true);
  auto* log = zone->gameObject().addComponent<Recorder>();
  auto* ball = make<SphereCollider>("Ball", {0.2f, 0, 0});
  frames(3);
  ASSERT_EQ(log->entered.size(), 1u);
  ball->setEnabled(false);
  frames(3);
  EXPECT_EQ(log->entered.size(), 1u);
  ball->setEnabled(true);
  frames(3);
  EXPECT_EQ(log->entered.size(), 2u);
  // The same check through the whole object instead of the collider alone.
  ball->gameObject().setActive(false);
  frames(3);
  ball->gameObject().setActive(true);
  frames(3);
  EXPECT_EQ(log->entered.size(), 3u);
}

// The boxes overlap by 0.7 on x, so a missing report can only come from neither of them being a
// trigger.
TEST_F(PhysicsTest, TwoSolidCollidersNeverReport) {
  auto* a = make<BoxCollider>("A", {0, 0, 0});
  auto* log = a->gameObject().addComponent<Recorder>();
  make<BoxCollider>("B", {0.3f, 0, 0});
  frames(3);
  EXPECT_TRUE(log->entered.empty());
}

// All three spheres start to overlap the zone in the same move, so the order seen is the order of
// reporting and not of arrival. Pairs follow the creation of the spheres, and within a pair the
// zone, made first, hears first.
TEST_F(PhysicsTest, ReportsComeInCreationOrder) {
  std::vector<std::string> order;
  struct Probe : Component {
    // Every probe writes to the same list, which is what makes the order across different objects
    // visible.
    std::vector<std::string>* out = nullptr;
    void OnTriggerEnter(Collider& other) override { out->push_back(name() + "<" + other.name()); }
  };
  // The zone is created first but waits at x = 50. The spheres already overlap one another at the
  // origin, but being solid they add nothing to the list.
  auto* zone = make<BoxCollider>("Zone", {50, 0, 0}, 0, true);
  zone->size = Vec3(4);
  zone->gameObject().addComponent<Probe>()->out = &order;
  for (const char* n : {"P1", "P2", "P3"})
    make<SphereCollider>(n, {0, 0, 0})->gameObject().addComponent<Probe>()->out = &order;
  frames(2);
  zone->transform().setPosition({0, 0, 0});
  frames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"Zone<P1", "P1<Zone", "Zone<P2", "P2<Zone", "Zone<P3", "P3<Zone"}));
}

// The body has two child colliders, Near at the origin and Far at x = 5, and the zone touches only
// the second. The report must name the child that was touched, not the object holding the
// Rigidbody.
TEST_F(PhysicsTest, CompoundChildIsTheReportedCollider) {
  GameObject* body = w.create("Body");
  body->transform().setPosition({0, 0, 0});
  auto* rb = body->addComponent<Rigidbody>();
  rb->isKinematic = true;
  GameObject* near = w.create("Near", &body->transform());
  near->addComponent<BoxCollider>();
  GameObject* far = w.create("Far", &body->transform());
  far->transform().setLocalPosition({5, 0, 0});
  auto* farBox = far->addComponent<BoxCollider>();
  // The Rigidbody sits on the parent, so the collider has to find it up the hierarchy.
  EXPECT_EQ(farBox->attachedRigidbody(), rb);

  auto* zone = make<SphereCollider>("Zone", {5, 0, 0}, 0, true);
  auto* log = zone->gameObject().addComponent<Recorder>();
  frames(3);
  EXPECT_EQ(log->entered, std::vector<std::string>{"Far"});
}

// A sphere and a box with a trigger between them report on the touch itself, whatever the
// box's turn, whichever came first and whether the box stands alone or in a body.
struct SphereBoxCase {
  const char* what;
  // Exactly one of the two is the trigger: false makes the box the trigger and leaves the sphere
  // solid.
  bool triggerIsSphere;
  bool boxInBody;  // one of a kinematic body's two colliders
  bool boxFirst;
  Vec3 turn;
};

TEST_F(PhysicsTest, SphereAndBoxReportOnTheTouch) {
  const SphereBoxCase cases[] = {
      {"trigger sphere, box turned", true, false, false, {0, 30, 0}},
      {"trigger sphere, box turned, box made first", true, false, true, {0, 30, 0}},
      {"trigger box tilted, solid sphere", false, false, false, {20, 30, 10}},
      {"trigger box tilted, solid sphere, box made first", false, false, true, {20, 30, 10}},
      {"trigger sphere, box in a body", true, true, false, {20, 30, 10}},
      {"trigger sphere, box in a body made first", true, true, true, {20, 30, 10}},
  };
  for (const SphereBoxCase& c : cases) {
    World& world = w;
    GameObject* body = nullptr;
    // Called either before or after the ball is made, which is how a case picks the creation
    // order. It sets the outer body pointer when the case wants one, and the clean-up below relies
    // on that.
    auto makeBox = [&] {
      GameObject* go = world.create("Box");
      if (c.boxInBody) {
        body = world.create("Body");
        body->addComponent<Rigidbody>()->isKinematic = true;
        // Gives the body a second collider. It starts at x = 8.5 and the ball gets no further than
        // 5 plus its radius of 0.5, so it is never touched and never adds a report.
        world.create("Far", &body->transform())->transform().setLocalPosition({9, 0, 0});
        world.find("Far")->addComponent<BoxCollider>();
        go->transform().setParent(&body->transform());
      }
      go->transform().setRotation(math::euler(c.turn));
      auto* box = go->addComponent<BoxCollider>();
      box->size = Vec3(2, 1, 3);
      box->isTrigger = !c.triggerIsSphere;
      return box;
    };
    BoxCollider* box = c.boxFirst ? makeBox() : nullptr;
    GameObject* ball = world.create("Ball");
    auto* sphere = ball->addComponent<SphereCollider>();
    sphere->isTrigger = c.triggerIsSphere;
    if (!box) box = makeBox();
    auto* boxLog = box->gameObject().addComponent<Recorder>();
    auto* ballLog = ball->addComponent<Recorder>();
    // Out along the box's own x: its face is 1 from the centre, the ball's reach 0.5.
    const Vec3 out = box->transform().rotation() * Vec3(1, 0, 0);
    // Each entry is a distance and the total number of reports expected by then. Contact is at 1 +
    // 0.5 = 1.5, so 1.52 misses by 0.02 and 1.48 overlaps by 0.02. Moving on to 0 stays inside and
    // keeps the total at 1; backing out to 1.52 ends the overlap, so the next 1.48 makes it 2.
    const std::vector<std::pair<float, size_t>> path = {{5, 0}, {1.52f, 0}, {1.48f, 1}, {0, 1}, {1.52f, 1}, {1.48f, 2}};
    for (const auto& [from, reports] : path) {
      ball->transform().setPosition(out * from);
      // One frame need not contain a physics step, so each position is held for several.
      for (int i = 0; i < 3; ++i) world.frame(kFrame);
      EXPECT_EQ(boxLog->entered.size(), reports) << c.what << ", ball " << from << " from the centre";
      EXPECT_EQ(ballLog->entered.size(), reports) << c.what << ", ball " << from << " from the centre";
    }
    EXPECT_EQ(ballLog->entered.back(), "Box") << c.what;
    world.destroyNow(ball);
    // When there is a body the box is its child, so the body is the object to destroy. Leftovers
    // would stand at the origin in the next case, and find("Far") could return the old collider.
    world.destroyNow(body ? body : &box->gameObject());
  }
}

// A packed, shuffling crowd of small triggers on a layer that ignores itself reports to a zone
// sweeping past it each trigger the zone reaches, once and in order, and never one another.
TEST_F(PhysicsTest, CrowdOnASelfIgnoringLayerMeetsOnlyTheZone) {
  PhysicsSettings settings;
  // A pair naming the same layer twice makes that layer ignore itself.
  settings.ignoredLayerPairs = {{11, 11}};
  Physics::applySettings(settings);
  std::vector<SphereCollider*> crowd;
  std::vector<Recorder*> logs;
  for (int i = 0; i < 60; ++i) {  // rows half a unit apart, each member 0.6 across
    auto* c =
        make<SphereCollider>("Pig " + std::to_string(i), {float(i % 10) * 0.5f, 0, float(i / 10) * 0.5f}, 11, true);
    c->radius = 0.3f;
    crowd.push_back(c);
    logs.push_back(c->gameObject().addComponent<Recorder>());
  }
  // Two centres must be within 0.5 + 0.3 = 0.8 to touch. The first row is 0.6 away on z and can be
  // reached; the second is 1.1 away and cannot.
  auto* zone = make<SphereCollider>("Zone", {-5, 0, -0.6f}, 0, true);  // reaches the first row only
  auto* zoneLog = zone->gameObject().addComponent<Recorder>();
  for (int f = 0; f < 150; ++f) {
    // Sweeps x from -5 to 9.9, past the whole row, which runs from 0 to 4.5.
    zone->transform().setPosition({-5 + 0.1f * float(f), 0, -0.6f});
    for (size_t i = 0; i < crowd.size(); ++i) {
      const Vec3 home{float(i % 10) * 0.5f, 0, float(i / 10) * 0.5f};
      // The sway changes by at most about 0.03 a frame against the zone's 0.1, so the zone never
      // loses a member and meets it again. It shifts a member by at most 0.1 while neighbours
      // stand 0.5 apart, so they are also reached in index order.
      crowd[i]->transform().setPosition(home + Vec3(0.1f * std::sin(0.3f * float(f) + float(i)), 0, 0));
    }
    w.frame(kFrame);
  }
  std::vector<std::string> firstRow;
  for (int i = 0; i < 10; ++i) firstRow.push_back("Pig " + std::to_string(i));
  EXPECT_EQ(zoneLog->entered, firstRow);
  // First-row members heard only the zone and the rest heard nothing. A name beginning with Pig in
  // any list would mean the layer met itself.
  for (size_t i = 0; i < logs.size(); ++i)
    EXPECT_EQ(logs[i]->entered, i < 10 ? std::vector<std::string>{"Zone"} : std::vector<std::string>{}) << i;
}

// A trigger sphere dropped at random near spheres, turned boxes and the colliders of bodies
// reports exactly what the library's own sphere tests find there (the overlap query runs them),
// the trigger's pairs being decided by closed-form tests instead.
TEST_F(PhysicsTest, TriggerSphereReportsWhatTheLibraryFindsThere) {
  auto* ball = make<SphereCollider>("Ball", {0, 0, 0});
  ball->radius = 0.4f;
  auto* still = make<SphereCollider>("Still zone", {3, 0, 0}, 0, true);
  still->radius = 0.7f;
  auto* crate = make<BoxCollider>("Crate", {0, 0, 3});
  crate->size = Vec3(1.6f, 0.8f, 1.2f);
  crate->transform().setRotation(math::euler({20, 35, 10}));
  GameObject* fence = w.create("Fence");  // a kinematic body of two turned boxes
  fence->transform().setPosition({3, 0, 3});
  fence->transform().setRotation(math::euler({0, 25, 0}));
  fence->addComponent<Rigidbody>()->isKinematic = true;
  fence->addComponent<BoxCollider>()->size = Vec3(0.25f, 1, 0.25f);
  GameObject* rail = w.create("Rail", &fence->transform());
  rail->transform().setLocalPosition({1, 0.3f, 0});
  rail->transform().setLocalRotation(math::euler({0, 0, 15}));
  rail->addComponent<BoxCollider>()->size = Vec3(2, 0.1f, 0.12f);
  GameObject* roller = w.create("Roller");  // a kinematic body whose one sphere is its shape
  roller->transform().setPosition({1.5f, 0, 1.5f});
  roller->addComponent<Rigidbody>()->isKinematic = true;
  roller->addComponent<SphereCollider>()->radius = 0.3f;

  auto* probe = make<SphereCollider>("Probe", {50, 0, 0}, 0, true);
  auto* log = probe->gameObject().addComponent<Recorder>();
  frames(2);
  // A fixed seed makes the sequence repeat from run to run, so a failing case number can be
  // reproduced.
  uint32_t seed = 20261225;
  auto uniform = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly and are scaled to a fraction from 0 to just under 1.
    // For example, a shifted value of 2^23 gives 0.5, the middle of the range.
    return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
  };
  auto query = [&](const Vec3& at, float r) {  // names the library's tests find, sorted
    Collider* found[8];
    // Six shapes and the probe itself make at most seven results, so a buffer of eight cannot cut
    // the list short.
    const int n = Physics::overlapSphere(at, r, kAllLayers, found, 8, QueryTriggers::Collide);
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k)
      if (found[k] != probe) names.push_back(found[k]->gameObject().name);
    // Both this list and the reported one are sorted, so the comparison is about which shapes are
    // found and not in what order.
    std::sort(names.begin(), names.end());
    return names;
  };
  // Counts how often each shape was expected, so the final check can tell that the random drops
  // really exercised all of them.
  std::map<std::string, int> reached;
  for (int i = 0; i < 200; ++i) {
    // The drops cycle through these points, 40 around each, so every group of shapes gets its
    // share.
    const Vec3 around[] = {{0, 0, 0}, {3, 0, 0}, {0, 0, 3}, {3.5f, 0, 3}, {1.5f, 0, 1.5f}};
    const Vec3 at = around[i % 5] + Vec3(uniform(-1.2f, 1.2f), uniform(-0.8f, 0.8f), uniform(-1.2f, 1.2f));
    // The radius at which the first shape is touched, then a hair either side of it, and one at random.
    float lo = 0.01f, hi = 2.5f;
    // Bisection: lo is a radius that finds nothing and hi one that finds something, and each turn
    // moves one of them to the middle. After 24 turns the gap of 2.49 has shrunk below a
    // millionth. If even the starting lo finds something, the point is already in or at a shape
    // and the loop ends at once.
    for (int k = 0; k < 24 && query(at, lo).empty(); ++k) (query(at, (lo + hi) / 2).empty() ? lo : hi) = (lo + hi) / 2;
    for (const float r : {lo - 0.0005f, hi + 0.0005f, uniform(0.1f, 0.6f)}) {
      if (r <= 0) continue;
      probe->radius = r;
      probe->transform().setPosition(at);
      // Drops what earlier positions reported, so the list holds only this drop.
      log->entered.clear();
      frames(2);  // at least one step
      std::vector<std::string> reported = log->entered;
      std::sort(reported.begin(), reported.end());
      const std::vector<std::string> expected = query(at, r);
      EXPECT_EQ(reported, expected) << "case " << i << " radius " << r << " at " << at.x << ", " << at.y << ", "
                                    << at.z;
      for (const std::string& name : expected) ++reached[name];
      // Parks the probe away from everything and lets the overlaps end. Otherwise a shape touched
      // by two drops in a row would count as one lasting overlap and the second drop would report
      // nothing.
      probe->transform().setPosition({50, 0, 0});
      frames(2);
    }
  }
  // The set reaches each kind of shape often, not just empty space.
  for (const char* name : {"Ball", "Still zone", "Crate", "Fence", "Rail", "Roller"})
    EXPECT_GE(reached[name], 10) << name;
}

// Two overlapping triggers left still both sleep; their overlap holds while they do, so a
// nudge that keeps them overlapping reports nothing new, and one that parts them and brings
// them back reports again.
TEST_F(PhysicsTest, OverlapOfTwoSleepersHoldsUntilTheyPart) {
  auto* zone = make<BoxCollider>("Zone", {0, 0, 0}, 0, true);
  zone->size = Vec3(2);
  auto* log = zone->gameObject().addComponent<Recorder>();
  auto* ball = make<SphereCollider>("Ball", {0.5f, 0, 0}, 0, true);
  frames(30);
  EXPECT_EQ(log->entered.size(), 1u);
  // The ball now spans 0.1 to 1.1 and the zone ends at 1, so they still overlap after the nudge.
  ball->transform().setPosition({0.6f, 0, 0});
  frames(3);
  EXPECT_EQ(log->entered.size(), 1u);
  ball->transform().setPosition({5, 0, 0});
  frames(3);
  ball->transform().setPosition({0.6f, 0, 0});
  frames(3);
  EXPECT_EQ(log->entered.size(), 2u);
}

// ---- changes made from inside trigger reports ----

enum class Mischief { DestroyOtherNow, DestroySelfNow, DestroyOtherLater, DisableOther };

struct CallbackCase : PhysicsTest, ::testing::WithParamInterface<Mischief> {};

// The zone carries two listeners: the Vandal, which makes the change during its report, and a
// Recorder added after it, which shows what is still delivered afterwards.
TEST_P(CallbackCase, ChangesInsideAReportAreSafe) {
  struct Vandal : Component {
    Mischief what{};
    int calls = 0;
    void OnTriggerEnter(Collider& other) override {
      ++calls;
      // A local struct cannot reach the fixture's world member, so it asks for the current world.
      World& w = World::current();
      switch (what) {
        case Mischief::DestroyOtherNow:
          w.destroyNow(&other.gameObject());
          break;
        case Mischief::DestroySelfNow:
          w.destroyNow(&gameObject());
          break;
        case Mischief::DestroyOtherLater:
          w.destroy(&other.gameObject());
          break;
        case Mischief::DisableOther:
          other.setEnabled(false);
          break;
      }
    }
  };
  auto* zone = make<BoxCollider>("Zone", {0, 0, 0}, 0, true);
  zone->size = Vec3(3);
  auto* vandal = zone->gameObject().addComponent<Vandal>();
  vandal->what = GetParam();
  // Handles are used because some cases destroy these objects: a handle then tests false, while
  // the raw pointer would dangle.
  Handle<Vandal> vh(vandal);
  // Added after the Vandal, so for each report its turn comes second.
  auto* after = zone->gameObject().addComponent<Recorder>();
  Handle<Recorder> ah(after);
  // Two visitors so that the second report in the same step sees the aftermath of the first.
  auto* v1 = make<SphereCollider>("V1", {0, 0, 0});
  auto* v2 = make<SphereCollider>("V2", {0.5f, 0, 0});
  Handle<Recorder> r1(v1->gameObject().addComponent<Recorder>());
  v2->gameObject().addComponent<Recorder>();
  frames(5);
  switch (GetParam()) {
    case Mischief::DestroyOtherNow:
      // Both visitors were reported to the Vandal, so destroying the first one did not stop the
      // second report.
      EXPECT_EQ(vh->calls, 2);
      EXPECT_TRUE(ah->entered.empty());  // the visitor was gone before the next component's turn
      EXPECT_FALSE(r1);
      break;
    case Mischief::DestroySelfNow:
      // Both components went with the zone, so there is nothing left to read and only the handles
      // are checked.
      EXPECT_FALSE(vh);
      EXPECT_FALSE(ah);
      break;
    case Mischief::DestroyOtherLater:
      // A deferred destroy leaves the visitor alive for the rest of the report, so the second
      // listener still hears both names. By the end of the frames the visitor is gone.
      EXPECT_EQ(ah->entered, (std::vector<std::string>{"V1", "V2"}));
      EXPECT_FALSE(r1);
      break;
    case Mischief::DisableOther:
      EXPECT_EQ(ah->entered, (std::vector<std::string>{"V1", "V2"}));
      // Disabling a collider in the middle of a report does not withdraw it: the visitor still
      // hears its own half of the pair.
      EXPECT_EQ(r1->entered, std::vector<std::string>{"Zone"});
      break;
  }
  // Runs on after the change, so a stale reference to a destroyed or disabled collider has the
  // chance to show itself.
  frames(3);
}

INSTANTIATE_TEST_SUITE_P(Mischiefs, CallbackCase,
                         ::testing::Values(Mischief::DestroyOtherNow, Mischief::DestroySelfNow,
                                           Mischief::DestroyOtherLater, Mischief::DisableOther));

// ---- layers ----

struct LayerMatrixTest : PhysicsTest {
  // The asset root is global, so the old value is kept here for TearDown to put back.
  std::string savedRoot;
  std::filesystem::path dir;
  void SetUp() override {
    PhysicsTest::SetUp();
    savedRoot = Assets::root();
    // The process id keeps test processes running at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("hw_physics_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "settings");
    Assets::setRoot(dir.string());
  }
  void TearDown() override {
    Assets::setRoot(savedRoot);
    // Without this, later tests could be served the settings file cached from the temporary
    // directory.
    Assets::clearCache();
    Physics::applySettings(PhysicsSettings{});
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything reloads it. Clearing the cache then makes the next reload read the new text.
    std::ofstream(dir / "settings/physics.json") << text;
    Assets::clearCache();
  }
};

TEST_F(LayerMatrixTest, IgnoredPairsNeitherTriggerNorCollide) {
  write(R"({"type": "PhysicsSettings", "gravity": [0, -9.81, 0], "ignoredLayerPairs": [[10, 11]]})");
  Physics::reloadSettings();
  // The file lists the pair as 10, 11 and the query asks for 11, 10: the rule holds both ways
  // round.
  EXPECT_FALSE(Physics::layersCollide(11, 10));
  EXPECT_TRUE(Physics::layersCollide(10, 0));

  auto* leader = make<BoxCollider>("Leader", {0, 0, 0}, 10, true);
  leader->size = Vec3(3);
  auto* log = leader->gameObject().addComponent<Recorder>();
  make<SphereCollider>("Pig", {0.5f, 0, 0}, 11);
  make<SphereCollider>("Prop", {-0.5f, 0, 0}, 0);

  // A floor on layer 10 holds a layer-0 box and lets a layer-11 box fall through.
  auto* floor = make<BoxCollider>("Floor", {0, -10, 0}, 10);
  floor->size = Vec3(20, 1, 20);
  auto* held = make<BoxCollider>("Held", {-3, -8, 0}, 0);
  held->gameObject().addComponent<Rigidbody>();
  auto* fell = make<BoxCollider>("Fell", {3, -8, 0}, 11);
  fell->gameObject().addComponent<Rigidbody>();
  frames(90);
  EXPECT_EQ(log->entered, std::vector<std::string>{"Prop"});
  // The floor's top is at -10 + 0.5 = -9.5 and the box is half a unit from centre to base, so it
  // rests at -9. The other box has 1.5 seconds to fall and ends far below the floor.
  EXPECT_NEAR(held->transform().position().y, -9.0f, 0.1f);
  EXPECT_LT(fell->transform().position().y, -11.0f);
}

// The layer decides which pairs the broadphase makes: a collider that changes layer meets
// what its new layer meets.
TEST_F(LayerMatrixTest, LayerChangedAtRunTimeMeetsWhatTheNewLayerMeets) {
  write(R"({"type": "PhysicsSettings", "gravity": [0, -9.81, 0], "ignoredLayerPairs": [[10, 11]]})");
  Physics::reloadSettings();
  auto* leader = make<BoxCollider>("Leader", {0, 0, 0}, 10, true);
  leader->size = Vec3(2);
  auto* log = leader->gameObject().addComponent<Recorder>();
  auto* pig = make<SphereCollider>("Pig", {0, 0, 0}, 11);
  frames(2);
  EXPECT_TRUE(log->entered.empty());

  // Each entry is a layer and the total of reports after moving in on it: layer 0 adds one, layer
  // 11 is ignored and adds none, and layer 0 again makes two.
  const std::vector<std::pair<int, size_t>> steps = {{0, 1}, {11, 1}, {0, 2}};
  for (const auto& [layer, reports] : steps) {
    // The pig leaves before its layer changes, so each return is a new overlap judged by the new
    // layer.
    pig->transform().setPosition({10, 0, 0});
    frames(2);
    pig->gameObject().layer = layer;
    pig->transform().setPosition({0, 0, 0});
    frames(2);
    EXPECT_EQ(log->entered.size(), reports) << "after moving in on layer " << layer;
  }
}

TEST_F(LayerMatrixTest, BadLayerNumberNamesTheFile) {
  // Layer 40 does not fit a 32-bit layer mask. The error must name both the file and the position
  // of the bad pair, so that whoever edits the data can find it.
  write(R"({"type": "PhysicsSettings", "ignoredLayerPairs": [[3, 40]]})");
  try {
    Physics::reloadSettings();
    FAIL() << "bad layer accepted";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("settings/physics.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("/ignoredLayerPairs/0"), std::string::npos) << e.what();
  }
}

// ---- ray casts and overlaps ----

TEST_F(PhysicsTest, RaycastTakesNearestHitOnTheMaskedLayers) {
  make<BoxCollider>("Trigger9", {0, 0, 1}, 9, true);
  make<BoxCollider>("Wall9", {0, 0, 3}, 9);
  make<BoxCollider>("Wall0", {0, 0, 2}, 0);
  make<BoxCollider>("Far9", {0, 0, 6}, 9);
  frames(1);
  struct Case {
    uint32_t mask;
    QueryTriggers triggers;
    float maxDistance;
    // Null means that nothing should be hit.
    const char* expect;
    float distance;
  };
  // Boxes are one unit deep, so a hit comes half a unit before the centre: Wall9 at z = 3 is hit
  // at 2.5. With a range of 2.0 the ray stops short of it, and layer 5 has no objects.
  const Case cases[] = {
      {1u << 9, QueryTriggers::Ignore, 100, "Wall9", 2.5f},    {1u << 0, QueryTriggers::Ignore, 100, "Wall0", 1.5f},
      {kAllLayers, QueryTriggers::Ignore, 100, "Wall0", 1.5f}, {1u << 9, QueryTriggers::Collide, 100, "Trigger9", 0.5f},
      {1u << 9, QueryTriggers::Ignore, 2.0f, nullptr, 0},      {1u << 5, QueryTriggers::Collide, 100, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Room for a single hit, so raycastAll must keep the nearest one and not just the first it
    // comes across.
    RaycastHit buffer[1];
    // The direction has length 2 on purpose while the expected distances stay in world units, so
    // it must be normalised before use.
    int n = Physics::raycastAll({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask, buffer, 1, c.triggers);
    RaycastHit one;
    bool hit = Physics::raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, one, c.triggers);
    if (!c.expect) {
      EXPECT_EQ(n, 0) << c.mask;
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_EQ(n, 1) << c.expect;
    ASSERT_TRUE(hit);
    EXPECT_EQ(buffer[0].collider->name(), c.expect);
    EXPECT_EQ(one.collider->name(), c.expect);
    EXPECT_NEAR(buffer[0].distance, c.distance, 1e-3f);
    EXPECT_NEAR(buffer[0].point.z, c.distance, 1e-3f);
    EXPECT_NEAR(buffer[0].normal.z, -1.0f, 1e-3f);
  }
  RaycastHit all[8];
  int n = Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, all, 8, QueryTriggers::Collide);
  // With triggers included all four boxes are hit, and the loop below checks that they come sorted
  // from near to far.
  ASSERT_EQ(n, 4);
  for (int i = 0; i + 1 < n; ++i) EXPECT_LT(all[i].distance, all[i + 1].distance);
}

TEST_F(PhysicsTest, ShapesFollowScaleAndCentre) {
  GameObject* parent = w.create("Parent");
  parent->transform().setLocalScale(Vec3(2));
  GameObject* child = w.create("Ball", &parent->transform());
  // This is a world position; under a parent of scale 2 it becomes a local z of 5, which is why
  // changing the parent's scale later moves the ball.
  child->transform().setPosition({0, 0, 10});
  auto* s = child->addComponent<SphereCollider>();
  s->radius = 1;
  s->center = {0, 0, -1};  // local: world offset -2 after scale
  auto* mesh = make<MeshCollider>("Ground", {0, -3, 0});
  mesh->mesh = "quad";
  // Stretches the quad to reach 5 units from its centre on x and z, so the ray at 4, 4 hits it and
  // the one at x = 6 misses.
  mesh->transform().setLocalScale(Vec3(10, 1, 10));
  frames(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 10 - 2 - 2, 1e-3f);
  ASSERT_TRUE(Physics::raycast({4, 0, 4}, {0, -1, 0}, 100, kAllLayers, hit));
  EXPECT_EQ(hit.collider->name(), "Ground");
  EXPECT_NEAR(hit.distance, 3, 1e-3f);
  EXPECT_FALSE(Physics::raycast({6, 0, 0}, {0, -1, 0}, 100, kAllLayers, hit));  // off the quad

  parent->transform().setLocalScale(Vec3(1));  // the ball now sits at z = 5, radius 1, centre -1
  frames(1);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 5 - 1 - 1, 1e-3f);
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingCollidersOnTheMask) {
  make<BoxCollider>("Near", {1, 0, 0});
  make<SphereCollider>("Other", {-1, 0, 0}, 9);
  make<BoxCollider>("Far", {5, 0, 0});
  make<BoxCollider>("Zone", {0, 1, 0}, 0, true);
  frames(1);
  Collider* found[4] = {};
  // Near spans 0.5 to 1.5 on x and so reaches into the unit sphere. Other is left out by the mask,
  // Zone because triggers are ignored by default, and Far by distance.
  ASSERT_EQ(Physics::overlapSphere({0, 0, 0}, 1, 1u << 0, found, 4), 1);
  EXPECT_EQ(found[0]->name(), "Near");
  EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 1, kAllLayers, found, 4), 2);
  EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 1, kAllLayers, found, 4, QueryTriggers::Collide), 3);
  // Three colliders qualify but the buffer holds one: the result is the number written, never more
  // than the capacity.
  EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 1, kAllLayers, found, 1, QueryTriggers::Collide), 1);
}

// ---- bodies ----

TEST_F(PhysicsTest, ReleasedKinematicBodyFallsAndLandsOnTheFloor) {
  auto* floor = make<BoxCollider>("Floor", {0, -0.5f, 0});
  floor->size = Vec3(20, 1, 20);
  auto* box = make<BoxCollider>("Crate", {0, 5, 0});
  auto* rb = box->gameObject().addComponent<Rigidbody>();
  rb->isKinematic = true;
  frames(30);
  // While kinematic the crate hangs in the air, since gravity does not move it.
  EXPECT_FLOAT_EQ(box->transform().position().y, 5.0f);

  rb->isKinematic = false;
  frames(30);  // half a second: about 1.2 m under standard gravity
  // Free fall gives 0.5 * 9.81 * 0.25, about 1.23 m, so y should be near 3.77 and the speed near
  // 4.9 m/s. The bounds leave room for the step size.
  float y = box->transform().position().y;
  EXPECT_LT(y, 4.0f);
  EXPECT_GT(y, 3.5f);
  EXPECT_LT(rb->velocity().y, -4.0f);
  frames(120);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 0.1f);
}

TEST_F(PhysicsTest, VelocitySetWhenReleasedCarriesTheBody) {
  auto* box = make<SphereCollider>("Ball", {0, 0, 0});
  auto* rb = box->gameObject().addComponent<Rigidbody>();
  rb->isKinematic = true;
  rb->useGravity = false;
  frames(3);
  rb->isKinematic = false;
  rb->setVelocity({3, 0, 0});
  // The spin asked for is 10 and the cap is 2, so the body must turn at 2. With no angular drag it
  // still does so a second later.
  rb->maxAngularVelocity = 2;
  rb->angularDrag = 0;
  rb->setAngularVelocity({0, 10, 0});
  frames(60);  // one second
  EXPECT_NEAR(box->transform().position().x, 3.0f, 0.1f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 2.0f, 1e-3f);
  rb->addForce({0, 0, 2}, ForceMode::Impulse);  // mass 1: 2 m/s
  frames(60);
  EXPECT_NEAR(box->transform().position().z, 2.0f, 0.1f);
}

TEST_F(PhysicsTest, KinematicBodyPushesDynamicBody) {
  auto* pusher = make<BoxCollider>("Pusher", {-2, 0, 0});
  auto* prb = pusher->gameObject().addComponent<Rigidbody>();
  prb->isKinematic = true;
  auto* crate = make<BoxCollider>("Crate", {0, 0, 0});
  crate->gameObject().addComponent<Rigidbody>()->useGravity = false;
  for (int i = 0; i < 60; ++i) {
    // Goes from -2 to 1 in even steps over one second, which puts the pusher's front face at 1.5.
    // A crate pushed ahead of it must have its centre beyond that.
    prb->MovePosition({-2 + 3.0f * (i + 1) / 60, 0, 0});
    w.frame(kFrame);
  }
  EXPECT_GT(crate->transform().position().x, 1.5f);
}

// A body at rest on the floor may sleep, and so may what code has long left where it is;
// whatever happens afterwards must act on them as it would on bodies awake.
TEST_F(PhysicsTest, BodyLongAtRestStillAnswersToEverything) {
  struct Scene {
    Collider* floor;
    Rigidbody* crate;
    Rigidbody* pusher;  // kinematic, a few metres to the left
  };
  struct Case {
    const char* what;
    std::function<void(Scene&, int frame)> act;  // every frame after the rest
    // Judged once, after all sixty frames have run.
    std::function<bool(const Rigidbody& crate, const Recorder& zone)> happened;
  };
  auto falls = [](const Rigidbody& c, const Recorder&) { return c.transform().position().y < 0; };
  auto slid = [](const Rigidbody& c, const Recorder&) { return c.transform().position().x > 0.3f; };
  const Case cases[] = {
      {"the floor switched off: it falls", [](Scene& s, int) { s.floor->setEnabled(false); }, falls},
      {"the floor moved away: it falls",
       [](Scene& s, int) {
         s.floor->transform().setPosition({0, -9, 0});
       },
       falls},
      {"a velocity set by code carries it",
       [](Scene& s, int i) {
         // Set only on the first frame, so the later movement comes from the body itself.
         if (i == 0) s.crate->setVelocity({2, 0, 0});
       },
       slid},
      {"a kinematic body moved into it pushes it",
       [](Scene& s, int i) {
         // Reaches x = -0.5 after 40 frames and stays there. Its front face is then at 0, and the
         // crate, whose near face began at -0.5, has been pushed to about 0.5, past the 0.3 that
         // counts as slid.
         s.pusher->MovePosition({-3 + 2.5f * std::min(i + 1, 40) / 40, 0.5f, 0});
       },
       slid},
      {"a trigger moved onto it reports", [](Scene&, int) {},
       [](const Rigidbody&, const Recorder& z) { return z.entered == std::vector<std::string>{"Crate"}; }},
  };
  for (const Case& c : cases) {
    auto* floor = make<BoxCollider>("Floor", {0, -0.5f, 0});
    floor->size = Vec3(20, 1, 20);
    Scene scene{floor, make<BoxCollider>("Crate", {0, 0.5f, 0})->gameObject().addComponent<Rigidbody>(),
                make<BoxCollider>("Pusher", {-3, 0.5f, 0})->gameObject().addComponent<Rigidbody>()};
    scene.pusher->isKinematic = true;
    // At this height the sphere reaches down to 0.7: low enough to overlap the crate, whose top is
    // at 1, and high enough to miss the floor at 0. It waits at x = 6, clear of the crate.
    auto* zone = make<SphereCollider>("Zone", {6, 1.2f, 0}, 0, true);
    auto* zoneLog = zone->gameObject().addComponent<Recorder>();
    frames(300);  // five seconds without a touch
    // A crate that had drifted or sunk during the rest would make the result below meaningless, so
    // the test stops here.
    ASSERT_NEAR(scene.crate->transform().position().y, 0.5f, 0.01f) << c.what;
    // Done in every case, though only the last one judges the report.
    zone->transform().setPosition({0, 1.2f, 0});
    for (int i = 0; i < 60; ++i) {
      c.act(scene, i);
      w.frame(kFrame);
    }
    EXPECT_TRUE(c.happened(*scene.crate, *zoneLog)) << c.what;
    // The next case builds the same scene in the same place, so nothing of this one may remain.
    for (GameObject* go :
         {&floor->gameObject(), &scene.crate->gameObject(), &scene.pusher->gameObject(), &zone->gameObject()})
      w.destroyNow(go);
  }
}

// A trigger whose scale changes reports what its new size reaches, as a trigger placed anew
// would: once on reaching, nothing more while it pulses over, again after shrinking away (to
// where the boxes still overlap: contacts made with the larger shape must not linger).
std::string kindName(Collider::Kind k) {
  // Also used as the suffix of the test's name, so each kind needs its own plain word.
  return k == Collider::Kind::Box ? "Box" : k == Collider::Kind::Sphere ? "Sphere" : "Capsule";
}

struct ResizedTrigger : PhysicsTest, ::testing::WithParamInterface<Collider::Kind> {
  // Hides the fixture's make template, which is why calls to that one are written with
  // PhysicsTest:: in front.
  Collider* make(Collider::Kind k) {
    switch (k) {
      case Collider::Kind::Box:
        return PhysicsTest::make<BoxCollider>("Zone", {0, 0, 0}, 0, true);
      case Collider::Kind::Capsule:
        return PhysicsTest::make<CapsuleCollider>("Zone", {0, 0, 0}, 0, true);
      default:
        return PhysicsTest::make<SphereCollider>("Zone", {0, 0, 0}, 0, true);
    }
  }
};

// The post's centre is about 2.12 from the origin and its radius is 0.5. For a sphere, scale 4
// gives a reach of 2 + 0.5 = 2.5 and touches it; scale 2.2 gives 1.1 + 0.5 = 1.6 and does not,
// though the bounding boxes still overlap from 1 to 1.1.
TEST_P(ResizedTrigger, ReportsWhatItsNewSizeReaches) {
  Collider* zone = make(GetParam());  // half a unit across at scale 1
  auto* log = zone->gameObject().addComponent<Recorder>();
  PhysicsTest::make<SphereCollider>("Post", {1.5f, 0, 1.5f});  // its box from 1 to 2 on x and z
  Transform& t = zone->transform();
  RaycastHit hit;
  // Checks that ray casts see the new size as well. The ray starts at x = -10, so distance minus
  // 10 is the x of the near face: -2 at scale 4. A miss gives 0, which none of the expected values
  // is near.
  auto edge = [&] {  // where a ray along +x meets the zone
    return Physics::raycast({-10, 0, 0}, {1, 0, 0}, 20, kAllLayers, hit, QueryTriggers::Collide) ? hit.distance - 10
                                                                                                 : 0.0f;
  };
  frames(3);
  EXPECT_TRUE(log->entered.empty());
  t.setLocalScale(Vec3(4));
  frames(1);
  EXPECT_EQ(log->entered, std::vector<std::string>{"Post"});
  EXPECT_NEAR(edge(), -2, 0.05f);
  for (int i = 0; i < 10; ++i) {
    // Even the smaller size keeps the post in reach, 1.8 + 0.5 = 2.3 for a sphere, so the pulsing
    // never ends the overlap.
    t.setLocalScale(Vec3(i % 2 ? 3.6f : 4.4f));
    frames(1);
  }
  EXPECT_EQ(log->entered.size(), 1u);
  t.setLocalScale(Vec3(2.2f));  // boxes overlap, shapes apart
  frames(3);
  EXPECT_NEAR(edge(), -1.1f, 0.05f);
  t.setLocalScale(Vec3(4));
  frames(1);
  EXPECT_EQ(log->entered, (std::vector<std::string>{"Post", "Post"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResizedTrigger,
                         ::testing::Values(Collider::Kind::Box, Collider::Kind::Sphere, Collider::Kind::Capsule),
                         [](const auto& info) { return kindName(info.param); });

// A trigger left still for long still reports a solid that code moves into it.
TEST_F(PhysicsTest, StillTriggerReportsASolidMovedIntoIt) {
  auto* zone = make<BoxCollider>("Zone", {0, 0, 0}, 0, true);
  auto* log = zone->gameObject().addComponent<Recorder>();
  auto* wall = make<BoxCollider>("Wall", {6, 0, 0});
  // Five seconds without movement give the trigger time to go to sleep before the wall arrives.
  frames(300);
  EXPECT_TRUE(log->entered.empty());
  wall->transform().setPosition({0.5f, 0, 0});
  frames(2);
  EXPECT_EQ(log->entered, std::vector<std::string>{"Wall"});
}

// ---- loading from designer data ----

TEST(PhysicsComponents, FieldsReadFromDesignerData) {
  const ComponentType* t = Registry::component("CapsuleCollider");
  ASSERT_NE(t, nullptr);
  auto c = t->create();
  LoadContext ctx;
  Json j = Json::parse(R"({"radius": 0.3, "height": 1.5, "direction": 2, "isTrigger": true, "center": [0, 1, 0]})");
  FieldReader r(j, ctx, "");
  t->read(*c, r);
  // The reader is finished before the errors are looked at, so whatever it adds at the end is
  // included.
  r.finish();
  EXPECT_TRUE(ctx.errors.empty());
  // The cast is valid because the object was created by the type registered as CapsuleCollider.
  auto& cap = static_cast<CapsuleCollider&>(*c);
  EXPECT_EQ(cap.direction, 2);
  EXPECT_TRUE(cap.isTrigger);
  EXPECT_FLOAT_EQ(cap.center.y, 1);
  for (const char* n : {"BoxCollider", "SphereCollider", "MeshCollider", "Rigidbody"})
    EXPECT_NE(Registry::component(n), nullptr) << n;
}

// ---- memory ----

TEST_F(PhysicsTest, SteadyStepsAndQueriesAllocateNothing) {
  const uint64_t atStart = Physics::libraryAllocations();
  auto* floor = make<BoxCollider>("Floor", {0, -0.5f, 0});
  floor->size = Vec3(40, 1, 40);
  std::vector<Rigidbody*> bodies;
  // Five columns and four rows of dynamic crates, two units apart so that they do not touch each
  // other.
  for (int i = 0; i < 20; ++i) {
    auto* c = make<BoxCollider>("Crate", {float(i % 5) * 2, 0.5f, float(i / 5) * 2});
    bodies.push_back(c->gameObject().addComponent<Rigidbody>());
  }
  // Kinematic triggers along the row at z = 0. The first five start right on top of crates, so
  // there are overlapping pairs from the beginning.
  for (int i = 0; i < 10; ++i) {
    auto* k = make<BoxCollider>("Zone", {float(i) * 2, 0.5f, 0}, 0, true);
    auto* rb = k->gameObject().addComponent<Rigidbody>();
    rb->isKinematic = true;
  }
  auto* pulsing = make<SphereCollider>("Pulse", {4, 0.5f, 2}, 0, true);
  frames(120);
  GameObject* mover = w.find("Zone");
  RaycastHit hits[4];
  int found = 0;
  auto cycle = [&] {  // one back-and-forth sweep of a trigger through the others, stopping and going
    // 63 frames at 0.1 each is about 2π, one full period of the sine, so the sweep ends close to
    // where it began and the second cycle repeats the first.
    for (int i = 0; i < 63; ++i) {
      // Moves for six frames, then rests for six, so the measured stretch covers starting and
      // stopping as well as steady motion.
      if ((i / 6) % 2 == 0) mover->transform().setPosition({std::sin(i * 0.1f) * 3, 0.5f, 0});
      pulsing->transform().setLocalScale(Vec3(1 + 0.3f * std::sin(i * 0.5f)));  // a punch on the scale
      w.frame(kFrame);
      found += Physics::raycastAll({0, 10, 0}, {0, -1, 0}, 20, kAllLayers, hits, 4);
    }
  };
  cycle();  // the first sweep grows the pair tables to their working size
  // Guards against an empty result: if the library's counter did not move at all, the zero
  // expected at the end would prove nothing.
  ASSERT_GT(Physics::libraryAllocations(), atStart) << "a new world's tables come from the heap: the count sees them";
  long before = g_news;
  uint64_t libBefore = Physics::libraryAllocations();
  // The flag covers only the cycle itself. The checks may allocate for their own messages, so it
  // is lowered before they run.
  g_counting = true;
  cycle();
  g_counting = false;
  EXPECT_GT(found, 0);
  EXPECT_EQ(g_news - before, 0);
  EXPECT_EQ(Physics::libraryAllocations() - libBefore, 0u);
}

}  // namespace

// Once a small world has warmed up, its frames allocate nothing: bodies and
// triggers stepping, agents walking their paths, an animator switching states,
// a looping particle system and a line strip being rewritten.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/fx/line_renderer.h"
#include "engine/fx/particles.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "tests/engine/alloc/alloc_counter.h"
#include "tests/support/source_paths.h"

using namespace engine;

namespace {

constexpr float kFrame = 1 / 60.f;
// The ground's layer and the surface's mask both use this number: 1 << 9 is 512, the single bit
// for layer 9, so a change here moves both together.
constexpr int kNavLayer = 9;

struct TriggerCount : Component {
  int entered = 0;
  void OnTriggerEnter(Collider&) override { ++entered; }
};

// Adds a component to an inactive object so its fields are set before it wakes.
template <class C>
C* inactiveWith(World& w, const char* name, GameObject*& go) {
  // The component is the result and its object comes back through go. The caller sets the fields
  // and then has to call setActive(true), or the object stays inactive.
  go = w.create(name);
  go->setActive(false);
  return go->addComponent<C>();
}

// The constructor builds the scene and frame() drives it from frameNo alone, so each run follows
// the same script. The pointers refer to components made through world and are not deleted here;
// they are good while world lives.
struct SmallWorld {
  World world;
  std::vector<Rigidbody*> balls;
  Rigidbody* sweeper = nullptr;
  TriggerCount* gate = nullptr;
  std::vector<NavMeshAgent*> walkers;
  Animator* animator = nullptr;
  ParticleSystem* smoke = nullptr;
  LineRenderer* trail = nullptr;
  int frameNo = 0;
  int stateChanges = 0;
  // No state has been seen yet, so the first frame normally counts as a change. The test compares
  // stateChanges before and after for its result.
  int lastState = 0;

  SmallWorld() {
    // Ground: solid for the bodies, walkable for the agents.
    GameObject* ground = world.create("Ground");
    ground->layer = kNavLayer;
    // A centre at -0.1 and a height of 0.2 put the top face at y = 0, the height the walkers start
    // at.
    ground->transform().setPosition(Vec3(0, -0.1f, 0));
    ground->addComponent<BoxCollider>()->size = Vec3(40, 0.2f, 40);
    auto* geo = ground->addComponent<NavGeometry>();
    geo->shape = NavShape::Box;
    geo->size = Vec3(40, 0.2f, 40);
    auto* surface = world.create("Surface")->addComponent<NavMeshSurface>();
    surface->layerMask = 1 << kNavLayer;
    for (int i = 0; i < 3; ++i) {
      GameObject* o = world.create("Obstacle");
      // Centres at x = -6, 0 and 6, each 2 wide, cover -7 to -5, -1 to 1 and 5 to 7. The walkers'
      // columns at x = -15, -9, -3, 3, 9 and 15 lie between and beside them.
      o->transform().setPosition(Vec3(-6.0f + 6 * i, 0.5f, 0));
      o->addComponent<NavMeshObstacle>()->size = Vec3(2, 1, 2);
    }
    // Runs after the ground's shape and layer and the surface's mask are set, because the build
    // works from them.
    surface->build();

    // Balls rolling under a steady push; a kinematic sweeper through a trigger gate.
    for (int i = 0; i < 4; ++i) {
      GameObject* b = world.create("Ball");
      b->transform().setPosition(Vec3(-12.0f + 2 * i, 0.5f, 10));
      b->addComponent<SphereCollider>();
      balls.push_back(b->addComponent<Rigidbody>());
    }
    GameObject* gateGo = world.create("Gate");
    gateGo->transform().setPosition(Vec3(0, 1, -10));
    auto* gateBox = gateGo->addComponent<BoxCollider>();
    gateBox->isTrigger = true;
    gateBox->size = Vec3(1, 2, 4);
    gate = gateGo->addComponent<TriggerCount>();
    GameObject* sweep = world.create("Sweeper");
    sweep->transform().setPosition(Vec3(-5, 1, -10));
    sweep->addComponent<BoxCollider>();
    sweeper = sweep->addComponent<Rigidbody>();
    sweeper->isKinematic = true;

    for (int i = 0; i < 6; ++i) {
      GameObject* a = world.create("Walker");
      a->transform().setPosition(Vec3(-15.0f + 6 * i, 0, -15));
      auto* agent = a->addComponent<NavMeshAgent>();
      agent->speed = 4;
      agent->acceleration = 10;
      agent->angularSpeed = 360;
      walkers.push_back(agent);
    }

    GameObject* figure;
    animator = inactiveWith<Animator>(world, "Figure", figure);
    // Clips address parts by child name, so these names have to match the paths in the figure's
    // clips.
    for (const char* part : {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"}) world.create(part, &figure->transform());
    animator->controller = Assets::load<AnimatorController>("anim/figure.json");
    figure->setActive(true);

    GameObject* fx;
    smoke = inactiveWith<ParticleSystem>(world, "Smoke", fx);
    smoke->loop = true;
    smoke->duration = 0.5f;
    smoke->rateOverTime = 120;
    smoke->bursts = {Burst{0, 10}};
    smoke->startLifetime = {0.3f, 0.6f};
    smoke->maxParticles = 100;
    fx->setActive(true);

    GameObject* line;
    trail = inactiveWith<LineRenderer>(world, "Trail", line);
    line->setActive(true);
    // The count is fixed once here; each frame then rewrites the same 64 points.
    trail->setPositionCount(64);
  }

  // One frame of play: everything keeps moving and changing state.
  void frame() {
    const float t = static_cast<float>(frameNo) * kFrame;
    // The push turns with t, one radian further on for each ball, and keeps a strength of 3.
    for (size_t i = 0; i < balls.size(); ++i)
      balls[i]->addForce(Vec3(std::cos(t + static_cast<float>(i)), 0, std::sin(t + static_cast<float>(i))) * 3.0f);
    // The sine has a period of about 2.1 s, or 126 frames, and crosses x = 0, the middle of the
    // gate, twice in each. The 5-unit swing carries the sweeper well clear of the gate in between,
    // so it can enter again.
    sweeper->MovePosition(Vec3(5 * std::sin(t * 3), 1, -10));
    if (frameNo % 90 == 0)
      for (size_t i = 0; i < walkers.size(); ++i) {
        // Frames 0 to 89 aim at z = -15, where the walkers already stand; frame 90 sends them to
        // +15 and frame 180 back. At speed 4 they cover at most 6 units in 90 frames, so they turn
        // round on the way.
        const float side = (frameNo / 90) % 2 ? 1.0f : -1.0f;
        walkers[i]->setDestination(Vec3(-15.0f + 6 * static_cast<float>(i), 0, 15 * side));
      }
    if (frameNo % 40 == 0) animator->setBool(Animator::stringToHash("Run"), (frameNo / 40) % 2 == 0);
    if (frameNo % 150 == 75) animator->setTrigger(Animator::stringToHash("Jump"));
    animator->setFloat(Animator::stringToHash("RunSpeed"), 1 + 0.5f * std::sin(t));
    smoke->transform().setPosition(Vec3(std::sin(t), 1, std::cos(t)));
    for (int i = 0; i < trail->positionCount(); ++i)
      trail->setPosition(i, Vec3(static_cast<float>(i) * 0.2f, 0, std::sin(t + static_cast<float>(i) * 0.1f)));
    world.frame(kFrame);
    // Read after the world's frame, so a state entered during this frame is counted now.
    if (animator->currentStateHash() != lastState) ++stateChanges, lastState = animator->currentStateHash();
    ++frameNo;
  }
};

// Guards the zero-allocation check below: a counter that saw nothing would pass it. Filling an
// unreserved vector has to allocate at least once.
TEST(SteadyState, CounterSeesAllocations) {
  alloctest::startCounting();
  std::vector<int> v;
  for (int i = 0; i < 100; ++i) v.push_back(i);
  const long n = alloctest::stopCounting();
  EXPECT_GE(n, 1);
  EXPECT_EQ(v.back(), 99);
}

TEST(SteadyState, FramesAllocateNothing) {
  Log::setQuiet(true);
  const std::string previousRoot = Assets::root();
  // Set before SmallWorld is made, since its constructor loads anim/figure.json from this root.
  // The checks below are EXPECTs, so a failed one still reaches the lines that restore the root
  // and the log.
  Assets::setRoot(source_paths::fixtures());
  Physics::applySettings(PhysicsSettings{});
  SmallWorld s;
  for (int i = 0; i < 400; ++i) s.frame();  // every path, state and trigger pair met once
  const int gateBefore = s.gate->entered;
  const int particlesSeen = s.smoke->particleCount();
  const int statesBefore = s.stateChanges;

  // The counter sees operator new alone, so memory the physics and navigation libraries get in
  // other ways is compared through their own totals.
  const uint64_t physicsBefore = Physics::libraryAllocations();
  const long navBefore = Navigation::libraryAllocations();
  alloctest::startCounting();
  // Frames 400 to 999 set Run 15 times, fire Jump at 525, 675, 825 and 975 and give new
  // destinations seven times, which leaves room above the 10 state changes asked for below.
  for (int i = 0; i < 600; ++i) s.frame();
  // Stops before the first check, so nothing the test framework allocates is counted.
  const long allocs = alloctest::stopCounting();
  EXPECT_EQ(allocs, 0);
  EXPECT_EQ(Physics::libraryAllocations(), physicsBefore);
  EXPECT_EQ(Navigation::libraryAllocations(), navBefore);

  // The frames did real work.
  EXPECT_GT(s.gate->entered, gateBefore);
  EXPECT_GT(particlesSeen, 0);
  EXPECT_GT(s.smoke->particleCount(), 0);
  EXPECT_GE(s.stateChanges - statesBefore, 10);  // Idle, Run and Jump in turn
  int walking = 0;
  for (auto* a : s.walkers) walking += glm::length(a->velocity()) > 0.5f ? 1 : 0;
  EXPECT_GT(walking, 0);
  float rolling = 0;
  for (auto* b : s.balls) rolling += glm::length(b->velocity());
  EXPECT_GT(rolling, 0.5f);
  Assets::setRoot(previousRoot);
  Log::setQuiet(false);
}

}  // namespace

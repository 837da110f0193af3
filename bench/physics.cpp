// Physics step and ray cast costs on a scene of the size of a busy level:
// 200 bodies (dynamic crates and balls, kinematic movers) and 100 triggers.
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

struct Scene {
  World w;
  std::vector<Rigidbody*> movers;
  int tick = 0;

  Scene() {
    Log::setQuiet(true);
    GameObject* ground = w.create("Ground");
    ground->layer = 9;
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(80, 1, 80);
    for (int i = 0; i < 200; ++i) {
      GameObject* go = w.create("Body");
      go->layer = i % 2 ? 11 : 0;
      go->transform().setPosition({float(i % 20) * 3 - 30, 0.5f + float(i % 3), float(i / 20) * 3 - 15});
      if (i % 2)
        go->addComponent<SphereCollider>();
      else
        go->addComponent<BoxCollider>();
      auto* rb = go->addComponent<Rigidbody>();
      if (i % 4 == 0) {
        rb->isKinematic = true;
        movers.push_back(rb);
      }
    }
    for (int i = 0; i < 100; ++i) {
      GameObject* go = w.create("Trigger");
      go->layer = 14;
      go->transform().setPosition({float(i % 10) * 6 - 30, 0.5f, float(i / 10) * 3 - 15});
      auto* t = go->addComponent<BoxCollider>();
      t->isTrigger = true;
      t->size = Vec3(1.5f);
    }
    for (int i = 0; i < 120; ++i) step();  // let the dynamic bodies settle
  }

  void step() {
    // The kinematic movers sweep back and forth through the triggers, as leaders do.
    ++tick;
    for (size_t k = 0; k < movers.size(); ++k) {
      Transform& t = movers[k]->transform();
      Vec3 p = t.position();
      p.x += std::sin(tick * 0.05f + float(k)) * 0.1f;
      t.setPosition(p);
    }
    w.frame(0.02f);  // one fixed step of 0.02 s per frame
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Scene s;
  uint64_t libBefore = Physics::libraryAllocations();
  for (auto _ : state) s.step();
  state.counters["libAllocsPerStep"] =
      double(Physics::libraryAllocations() - libBefore) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
  Scene s;
  RaycastHit hit;
  int hits = 0;
  float x = -30;
  for (auto _ : state) {
    x = x > 30 ? -30 : x + 0.37f;
    hits += Physics::raycast({x, 5, 0}, {0.1f, -1, 0.05f}, 20, (1u << 9) | (1u << 11), hit);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hitRate"] = double(hits) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_Raycast);

void BM_RaycastAllFour(benchmark::State& state) {
  Scene s;
  RaycastHit hits[4];
  float x = -30;
  for (auto _ : state) {
    x = x > 30 ? -30 : x + 0.37f;
    benchmark::DoNotOptimize(Physics::raycastAll({x, 0.5f, -20}, {0, 0, 1}, 40, kAllLayers, hits, 4));
  }
}
BENCHMARK(BM_RaycastAllFour);

}  // namespace

BENCHMARK_MAIN();

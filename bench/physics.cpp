// Physics step and ray cast costs on a scene of the size of a busy level:
// 200 bodies (dynamic crates and balls, kinematic movers) and 100 triggers; and the step's
// cost against the number of small moving triggers on a field (a level's pigs).
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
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

// A field as a level lays it out: ground, mud pools, fences (a trigger box over posts and rails,
// each a kinematic body of two boxes, one on the ground layer), props (kinematic bodies with a
// solid and a trigger shape), a leader running circles and `count` small triggers on the layers
// the game gives them (they meet neither each other nor the ground), wandering by code in spells
// of going and standing, now and then punched in scale.
struct Field {
  World w;
  std::vector<Transform*> pigs;
  Transform* leader = nullptr;
  int tick = 0;

  explicit Field(int count) {
    PhysicsSettings settings;
    settings.ignoredLayerPairs = {{9, 10}, {9, 11}, {11, 11}};
    Physics::applySettings(settings);
    GameObject* ground = w.create("Ground");
    ground->layer = 9;
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(30, 1, 30);
    for (int i = 0; i < 6; ++i) {
      GameObject* mud = w.create("Mud");
      mud->transform().setPosition({7 * std::cos(float(i)), 0, 7 * std::sin(float(i))});
      auto* c = mud->addComponent<SphereCollider>();
      c->isTrigger = true;
      c->radius = i % 2 ? 2.4f : 1.2f;
    }
    for (int i = 0; i < 3; ++i) fence({-6 + 6 * float(i), 0, 4 - 4 * float(i)}, 60 * float(i));
    for (int i = 0; i < 4; ++i) prop({-3 + 2 * float(i), 0.45f, -5 + 3 * float(i % 2)}, i % 2 == 0);
    leader = &trigger("Leader", 10, 0.75f, Vec3(0));
    constexpr float kGolden = 2.39996323f;
    for (int i = 0; i < count; ++i) {
      const float r = 11 * std::sqrt((float(i) + 0.5f) / float(count));
      pigs.push_back(
          &trigger("Pig", 11, 0.5f, {r * std::cos(float(i) * kGolden), 0, r * std::sin(float(i) * kGolden)}));
    }
  }
  void fence(const Vec3& at, float yaw) {
    GameObject* f = w.create("Fence");
    f->transform().setPosition(at);
    f->transform().setEulerAngles({0, yaw, 0});
    auto* zone = f->addComponent<BoxCollider>();
    zone->isTrigger = true;
    zone->center = Vec3(0, 0.5f, 0);
    zone->size = Vec3(5, 1, 2);
    const std::array<std::pair<Vec3, Vec3>, 6> parts = {{{{-2, 0.45f, 0}, {0.25f, 0.9f, 0.25f}},
                                                         {{-0.67f, 0.45f, 0}, {0.25f, 0.9f, 0.25f}},
                                                         {{0.67f, 0.45f, 0}, {0.25f, 0.9f, 0.25f}},
                                                         {{2, 0.45f, 0}, {0.25f, 0.9f, 0.25f}},
                                                         {{0, 0.68f, 0.06f}, {4.2f, 0.1f, 0.12f}},
                                                         {{0, 0.32f, 0.06f}, {4.2f, 0.1f, 0.12f}}}};
    for (const auto& [place, size] : parts) {
      GameObject* part = w.create("Section", &f->transform());
      part->transform().setLocalPosition(place);
      part->addComponent<BoxCollider>()->size = size;
      part->addComponent<Rigidbody>()->isKinematic = true;
      GameObject* mesh = w.create("Mesh", &part->transform());
      mesh->layer = 9;
      mesh->addComponent<BoxCollider>()->size = size;
    }
  }
  void prop(const Vec3& at, bool round) {
    GameObject* go = w.create("Prop");
    go->transform().setPosition(at);
    go->addComponent<Rigidbody>()->isKinematic = true;
    if (round) {
      go->addComponent<SphereCollider>()->radius = 0.45f;
      auto* zone = go->addComponent<SphereCollider>();
      zone->isTrigger = true;
      zone->radius = 0.6f;
    } else {
      go->addComponent<BoxCollider>()->size = Vec3(0.9f);
      auto* zone = go->addComponent<BoxCollider>();
      zone->isTrigger = true;
      zone->size = Vec3(1.2f, 1, 1.2f);
    }
  }
  Transform& trigger(const char* name, int layer, float radius, const Vec3& at) {
    GameObject* go = w.create(name);
    go->layer = layer;
    go->transform().setPosition(at);
    auto* c = go->addComponent<SphereCollider>();
    c->isTrigger = true;
    c->radius = radius;
    return go->transform();
  }
  void step() {
    ++tick;
    const float t = float(tick) * 0.02f;
    leader->setPosition({6 * std::cos(t * 0.5f), 0, 6 * std::sin(t * 0.5f)});
    for (size_t i = 0; i < pigs.size(); ++i) {
      const int phase = tick + int(i) * 7;
      if (phase % 60 < 40) {  // going for 0.8 s, standing for 0.4 s
        const float a = float(i) + t * 0.7f;
        pigs[i]->setPosition(pigs[i]->position() + Vec3(std::cos(a), 0, std::sin(a)) * 0.04f);
      }
      const int punch = phase % 150;
      pigs[i]->setLocalScale(Vec3(punch < 30 ? 1 + 0.3f * std::sin(float(punch) * 0.6f) * (1 - float(punch) / 30) : 1));
    }
    w.frame(0.02f);
  }
};

double threadCpuMs() {
  std::timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return 1e3 * double(ts.tv_sec) + 1e-6 * double(ts.tv_nsec);
}

// "step_ms_N" is one step's CPU time with N triggers; "per_trigger_us_N" the added cost of one
// more from the count before N; "slope_ratio_300_30" compares that cost at 300 with that at 30.
void BM_PhysicsByTriggerCount(benchmark::State& state) {
  constexpr std::array<int, 4> kCounts = {10, 30, 100, 300};
  constexpr int kSteps = 1500;
  std::array<double, kCounts.size()> ms{};
  uint64_t libAllocs = 0;
  for (auto _ : state)
    for (size_t i = 0; i < kCounts.size(); ++i) {
      Field f(kCounts[i]);
      for (int k = 0; k < 300; ++k) f.step();  // every spell and punch met once
      const uint64_t before = Physics::libraryAllocations();
      const double t0 = threadCpuMs();
      for (int k = 0; k < kSteps; ++k) f.step();
      ms[i] += (threadCpuMs() - t0) / kSteps;
      libAllocs += Physics::libraryAllocations() - before;
    }
  std::array<double, kCounts.size()> slope{};
  for (size_t i = 0; i < kCounts.size(); ++i) {
    ms[i] /= double(state.iterations());
    const std::string n = std::to_string(kCounts[i]);
    state.counters["step_ms_" + n] = ms[i];
    if (i == 0) continue;
    slope[i] = 1000.0 * (ms[i] - ms[i - 1]) / (kCounts[i] - kCounts[i - 1]);
    state.counters["per_trigger_us_" + n] = slope[i];
  }
  state.counters["slope_ratio_300_30"] = slope[1] > 0 ? slope[3] / slope[1] : 0;
  state.counters["libAllocsPerStep"] = double(libAllocs) / (double(state.iterations()) * kSteps * kCounts.size());
  Physics::applySettings(PhysicsSettings{});
}
BENCHMARK(BM_PhysicsByTriggerCount)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

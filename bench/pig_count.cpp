// Frame cost against the number of pigs: the heaviest level with its own pigs replaced by
// 10, 30, 100 and 300 pigs spread over the field, played headless by the test player, all
// timed in one run. The cost of one more pig should stay flat as the field fills:
// "per_pig_us_N" is the added frame cost per added pig from the count before N, and
// "slope_ratio_300_30" compares that cost at 300 pigs with the cost at 30.
// "x_realtime_N" is game seconds simulated per CPU second with N pigs; "physics_ms_N" is the
// physics steps' share of a frame (trigger reports included). No per-pig physics ratio: at 10
// and 30 pigs the measured stretch holds a fence break and at 100 it does not, so the step
// from 10 to 30 pigs is no measure of what a pig costs.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/level_frame.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace {

constexpr const char* kLevel = "levels/main/level_10.json";
constexpr const char* kPig = "templates/pig.json";
constexpr float kWarmUp = 4.f;     // past the start countdown: the leader is gathering pigs
constexpr float kMeasured = 10.f;  // game seconds timed per count
constexpr float kFieldRadius = 11.f;
constexpr std::array<int, 4> kCounts = {10, 30, 100, 300};

// CPU time of the measured stretch's physics steps: a component added after the level's own
// starts the clock in the last FixedUpdate, and a hook after the physics world's stops it.
struct PhysicsClock : engine::Component {
  inline static double seconds = 0;
  std::timespec start{};
  static double now() {
    std::timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  }
  double startedAt = -1;
  void FixedUpdate() override { startedAt = engine::Time::time() >= kWarmUp ? now() : -1; }
  static void install(engine::World& w) {
    auto* clock = w.create("Physics clock")->addComponent<PhysicsClock>();
    w.addHook(engine::Phase::PhysicsStep, [clock] {
      if (clock->startedAt >= 0) seconds += now() - clock->startedAt;
    });
  }
};

bool isPig(const engine::TemplateNode& n) { return n.nested && n.nested->file == kPig; }

// The level's tree with its pigs replaced by `count` pigs on a sunflower spiral (even cover).
engine::Template levelWithPigs(int count) {
  const engine::Template source = engine::Assets::loadTemplate(kLevel);
  auto level = std::make_shared<engine::TemplateAsset>();
  level->file = source->file;
  level->root = source->root;
  auto& children = level->root.children;
  const auto pig = std::find_if(children.begin(), children.end(), isPig);
  if (pig == children.end()) throw std::runtime_error(std::string(kLevel) + " should place pigs");
  const engine::TemplateNode prototype = *pig;
  std::erase_if(children, isPig);
  constexpr float kGolden = 2.39996323f;  // radians between neighbours of the spiral
  for (int i = 0; i < count; ++i) {
    engine::TemplateNode n = prototype;
    const float r = kFieldRadius * std::sqrt((i + 0.5f) / static_cast<float>(count));
    n.name = "Pig " + std::to_string(i + 1);
    n.position = engine::Vec3(r * std::cos(i * kGolden), 0, r * std::sin(i * kGolden));
    children.push_back(std::move(n));
  }
  return level;
}

void BM_FrameCostByPigCount(benchmark::State& state) {
  engine::Log::setQuiet(true);
  std::array<double, kCounts.size()> ms{}, physicsMs{};
  for (auto _ : state)
    for (size_t i = 0; i < kCounts.size(); ++i) {
      PhysicsClock::seconds = 0;
      ms[i] += benchlevel::frameMs(levelWithPigs(kCounts[i]), kWarmUp, kMeasured, PhysicsClock::install);
      physicsMs[i] += 1000.0 * PhysicsClock::seconds / (kMeasured / benchlevel::kFrame);
    }
  std::array<double, kCounts.size()> slope{};
  for (size_t i = 0; i < kCounts.size(); ++i) {
    ms[i] /= static_cast<double>(state.iterations());
    physicsMs[i] /= static_cast<double>(state.iterations());
    const std::string n = std::to_string(kCounts[i]);
    state.counters["frame_ms_" + n] = ms[i];
    state.counters["physics_ms_" + n] = physicsMs[i];
    state.counters["x_realtime_" + n] = 1000.0 * benchlevel::kFrame / ms[i];
    if (i == 0) continue;
    slope[i] = 1000.0 * (ms[i] - ms[i - 1]) / (kCounts[i] - kCounts[i - 1]);
    state.counters["per_pig_us_" + n] = slope[i];
  }
  state.counters["slope_ratio_300_30"] = slope[1] > 0 ? slope[3] / slope[1] : 0;
}
BENCHMARK(BM_FrameCostByPigCount)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// Engine core costs: instantiating a small template many times, and the frame
// loop's overhead per object.
#include <benchmark/benchmark.h>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "tests/support/source_paths.h"

namespace {

class BenchPart : public engine::Component {
 public:
  float width = 1;
  engine::Color color;
  template <class V>
  void reflect(V& v) {
    v("width", width);
    v("color", color);
  }
};
HW_COMPONENT(BenchPart);

class BenchUpdater : public engine::Component {
 public:
  // Counting gives Update a result to keep while doing almost no work, so the time measured is
  // mostly the cost of the call.
  int n = 0;
  void Update() override { ++n; }
};

void BM_Instantiate2000(benchmark::State& state) {
  engine::Assets::setRoot(source_paths::benchFixtures());
  // Loaded once before the loop, so reading the file is not timed.
  engine::Template t = engine::Assets::loadTemplate("small.json");
  for (auto _ : state) {
    // Building and destroying the world happen with the clock stopped; only the 2000 instantiate
    // calls count. A fresh world each round keeps objects from piling up between iterations.
    state.PauseTiming();
    auto world = std::make_unique<engine::World>();
    state.ResumeTiming();
    for (int i = 0; i < 2000; ++i) benchmark::DoNotOptimize(world->instantiate(t));
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  // Makes the reported rate one of instantiated templates, not of whole rounds of 2000.
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Instantiate2000)->Unit(benchmark::kMillisecond);

// One frame over N objects: with no per-frame callbacks, and each with an Update.
void BM_FrameEmptyObjects(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < state.range(0); ++i) world.create("O");
  for (auto _ : state) world.frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The run with 0 objects shows the fixed cost of a frame, a baseline for the other two.
BENCHMARK(BM_FrameEmptyObjects)->Arg(0)->Arg(2000)->Arg(20000);

void BM_FrameUpdatingObjects(benchmark::State& state) {
  engine::World world;
  // Objects are created before the timed loop, so only frames are measured.
  for (int i = 0; i < state.range(0); ++i) world.create("O")->addComponent<BenchUpdater>();
  for (auto _ : state) world.frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameUpdatingObjects)->Arg(2000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();

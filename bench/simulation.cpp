// Headless play of the heaviest shipped level with the test player at the wheel:
// how long the level takes to set up (template, navigation mesh, 2000 trail
// renderers) and how many game seconds one wall second simulates.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_bake_ahead.h"
#include "engine/nav/nav_mesh_surface.h"
#include "game/autoplay/test_player.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/levels_ahead.h"
#include "game/level/standard_level_logic.h"
#include "game/ui/ui_logic.h"

namespace {

constexpr const char* kHeaviest = "levels/main/level_10.json";  // the largest field and crowd
constexpr float kFrame = 1.0f / 60.0f;

struct Session {
  Session() {
    dir = std::filesystem::temp_directory_path() / ("hogwash-bench-sim-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::DataFolder::set(dir.string());
    engine::Log::setQuiet(true);
    engine::Random::seed(1);
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(kHeaviest);
    build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  }
  ~Session() {
    GameplayManager::debugLevelOverride = nullptr;
    SaveSystem::Flush();  // saves still being written go first
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::shared_ptr<engine::BuildSettings> build;
};

// Loads the gameplay scene (which builds the level) and runs its first frame.
void startLevel(engine::World& world, const Session& s) {
  world.setScenes(s.build->scenes);
  world.loadSceneNow(1);
  world.frame(kFrame);
}

// The level's set-up frame: the gameplay scene loaded (which builds the level) and its
// first frame, in three cases (the argument):
// - cold (0): the program's first level: nothing parsed and no navigation mesh built
//   before, except what the program does on workers while its launch scene runs: it reads
//   ahead the scenes of the build list and every file they name, then bakes the first
//   level's navigation mesh. The launch scene lasts far longer than that, so the clock
//   stops while it runs; its own time is the counter read_ahead_ms, of which the bake is
//   bake_ahead_ms.
// - next (1): a later level as the game plays it: the main list's level after the
//   heaviest, with every template already read, its navigation mesh never built but baked
//   ahead while the finish screen of the level before shows (the clock stops; the bake's
//   time is bake_ahead_ms).
// - retry (2): the heaviest level played again, whose navigation mesh is reused.
enum class SetUp { cold, next, retry };
constexpr const char* kNextLevel = "levels/main/level_11.json";  // after kHeaviest in the main list

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LevelSetUp(benchmark::State& state) {
  Session s;
  const auto kind = static_cast<SetUp>(state.range(0));
  const char* level = kind == SetUp::next ? kNextLevel : kHeaviest;
  LevelsAhead::gameplayScene = s.build->scenes[1];
  if (kind != SetUp::cold) {  // every template read and instantiated once before
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(level);
    engine::World world;
    startLevel(world, s);
  }
  double readAheadMs = 0, bakeAheadMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The last level's saves have landed, as they have during a finish screen's seconds.
    SaveSystem::Flush();
    if (kind != SetUp::retry) engine::NavMeshSurface::forgetRecentBuilds();
    if (kind == SetUp::cold) {
      GameplayManager::debugLevelOverride = nullptr;
      engine::Assets::clearCache();
      const auto t0 = std::chrono::steady_clock::now();
      // As the program does with --debug-level: the level is the override from the start.
      GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(level);
      engine::Assets::readAhead(s.build->scenes, [save = SaveSystem::Path()] { LevelsAhead::BakeFirst(save); });
      UILogic::PrepareSkinIcons();  // as the program does beside the read-ahead (painted once a run)
      engine::Assets::waitForReadAhead();
      const auto t1 = std::chrono::steady_clock::now();
      engine::NavBakeAhead::wait();
      bakeAheadMs += msSince(t1);
      readAheadMs += msSince(t0);
    } else if (kind == SetUp::next) {
      const auto t0 = std::chrono::steady_clock::now();
      LevelsAhead::Bake(*engine::Assets::load<GameplaySettings>("settings/gameplay.json"),
                        *GameplayManager::playerSavesData);
      engine::NavBakeAhead::wait();
      bakeAheadMs += msSince(t0);
    }
    auto world = std::make_unique<engine::World>();
    state.ResumeTiming();
    startLevel(*world, s);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  static const char* const kLabels[] = {"cold", "next level", "retry"};
  state.SetLabel(kLabels[state.range(0)]);
  if (kind == SetUp::cold)
    state.counters["read_ahead_ms"] = benchmark::Counter(readAheadMs, benchmark::Counter::kAvgIterations);
  if (kind != SetUp::retry)
    state.counters["bake_ahead_ms"] = benchmark::Counter(bakeAheadMs, benchmark::Counter::kAvgIterations);
  LevelsAhead::gameplayScene.clear();
}
BENCHMARK(BM_LevelSetUp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The rebuild a broken fence asks for, on the heaviest level's field.
void BM_LevelNavigationRebuild(benchmark::State& state) {
  Session s;
  engine::World world;
  startLevel(world, s);
  auto* surface = StandardLevelLogic::_instance->surfaceAwake.get();
  for (auto _ : state) {
    engine::NavMeshSurface::forgetRecentBuilds();  // a broken fence changes the layout: no earlier mesh fits
    surface->RebuildNavigationSurface();
  }
}
BENCHMARK(BM_LevelNavigationRebuild)->Unit(benchmark::kMillisecond);

// Plays 20 game seconds per iteration from a fresh level; reports game seconds per second of
// the process's CPU time (x_realtime: the headless aim is 300, at best 500). CPU time, since
// the machine is shared and wall time carries other programs' load; x_realtime_wall is beside it.
void BM_PlayHeaviestLevel(benchmark::State& state) {
  Session s;
  double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<engine::World>();
    engine::Animator::setUnseen(*world, true);  // headless, as the program runs it
    TestPlayer player(*world);
    startLevel(*world, s);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    const float start = engine::Time::time();
    while (engine::Time::time() - start < 20.f) world->frame(kFrame);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpuSeconds += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    gameSeconds += engine::Time::time() - start;
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["x_realtime"] = gameSeconds / cpuSeconds;
  state.counters["x_realtime_wall"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_PlayHeaviestLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

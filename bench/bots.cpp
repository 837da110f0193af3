// What two Aggressive rivals and the farmer cost a frame: the heaviest level with two
// Aggressive bots and a farmer, played headless by the test player, against the same level
// with the rivals and the farmer switched off right after set-up. Both are timed in one run;
// "ratio" is with / without.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/autoplay/test_player.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/bot_ai.h"
#include "game/level/farmer_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"

namespace {

constexpr const char* kLevel = "levels/main/level_20.json";  // the largest field, two Aggressive rivals, a farmer
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kWarmUp = 4.f;     // past the start countdown: the rivals are playing
constexpr float kMeasured = 20.f;  // game seconds timed per run

// Mean wall milliseconds of one frame over kMeasured game seconds of play.
double frameMs(bool withOpponents) {
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-bench-bots-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::set(dir.string());
  engine::Random::seed(1);
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(kLevel);
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  double ms = 0;
  {
    engine::World world;
    TestPlayer player(world);
    world.setScenes(build->scenes);
    world.loadSceneNow(1);
    world.frame(kFrame);
    int rivals = 0;
    for (auto& bot : StandardLevelLogic::bots) {
      if (!bot || !bot->botAI || bot->botAI->botType != BotAI::BotType::Aggressive) continue;
      ++rivals;
      if (!withOpponents) bot->gameObject().setActive(false);
    }
    if (rivals != 2) throw std::runtime_error(std::string(kLevel) + " should hold two Aggressive rivals");
    if (StandardLevelLogic::farmers.size() != 1) throw std::runtime_error(std::string(kLevel) + " should hold a farmer");
    for (auto& farmer : StandardLevelLogic::farmers)
      if (farmer && !withOpponents) farmer->gameObject().setActive(false);
    while (engine::Time::time() < kWarmUp) world.frame(kFrame);
    int frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (engine::Time::time() < kWarmUp + kMeasured) {
      world.frame(kFrame);
      ++frames;
    }
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
  }
  GameplayManager::debugLevelOverride = nullptr;
  std::filesystem::remove_all(dir);
  return ms;
}

void BM_TwoAggressiveRivalsAndAFarmerFrameCost(benchmark::State& state) {
  engine::Log::setQuiet(true);
  double with = 0, without = 0;
  for (auto _ : state) {
    without += frameMs(false);
    with += frameMs(true);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["with_ms"] = with / n;
  state.counters["without_ms"] = without / n;
  state.counters["ratio"] = without > 0 ? with / without : 0;
}
BENCHMARK(BM_TwoAggressiveRivalsAndAFarmerFrameCost)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

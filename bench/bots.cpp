// What two Aggressive rivals and the farmer cost a frame: the heaviest level with two
// Aggressive bots and a farmer, played headless by the test player, against the same level
// with the rivals and the farmer switched off right after set-up. Both are timed in one run;
// "ratio" is with / without.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/level_frame.h"
#include "engine/core/log.h"
#include "game/level/bot_ai.h"
#include "game/level/farmer_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"

namespace {

constexpr const char* kLevel = "levels/main/level_20.json";  // the largest field, two Aggressive rivals, a farmer
constexpr float kWarmUp = 4.f;                               // past the start countdown: the rivals are playing
constexpr float kMeasured = 20.f;                            // game seconds timed per run

// Mean CPU milliseconds of one frame over kMeasured game seconds of play.
double frameMs(bool withOpponents) {
  return benchlevel::frameMs(kLevel, kWarmUp, kMeasured, [&](engine::World&) {
    int rivals = 0;
    for (auto& bot : StandardLevelLogic::bots) {
      if (!bot || !bot->botAI || bot->botAI->botType != BotAI::BotType::Aggressive) continue;
      ++rivals;
      if (!withOpponents) bot->gameObject().setActive(false);
    }
    if (rivals != 2) throw std::runtime_error(std::string(kLevel) + " should hold two Aggressive rivals");
    if (StandardLevelLogic::farmers.size() != 1)
      throw std::runtime_error(std::string(kLevel) + " should hold a farmer");
    for (auto& farmer : StandardLevelLogic::farmers)
      if (farmer && !withOpponents) farmer->gameObject().setActive(false);
  });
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

// What the props, cows and decorations cost a frame: the most dressed level played headless
// by the test player, against the same level with its props, cows, windmills, loudspeaker
// and birds switched off right after set-up. Both are timed in one run; "ratio" is
// dressed / bare. Headless: simulation only, no drawing. Timed in process CPU time: the
// machine is shared and wall time carries other programs' load.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/level_frame.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/decor/animations_events.h"
#include "game/decor/speaker_animation_events.h"
#include "game/decor/tower_windmill.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"

namespace {

constexpr const char* kLevel = "levels/main/level_18.json";  // six props, two cows, windmill, speaker, birds
constexpr float kMeasured = 40.f;                            // game seconds timed per run, all of them in play

// The object a level placed (its direct child) that holds `c`.
engine::GameObject& placed(engine::Component* c) {
  engine::Transform* t = &c->transform();
  while (t->parent() && t->parent()->parent()) t = t->parent();
  return t->gameObject();
}

template <class T>
int switchOff(engine::World& world) {
  int n = 0;
  for (auto* c : world.findObjectsOfType<T>()) {
    placed(c).setActive(false);
    ++n;
  }
  return n;
}

// Mean CPU milliseconds of one frame over kMeasured game seconds of play.
double frameMs(bool dressed) {
  return benchlevel::frameMs(kLevel, 0, kMeasured, [&](engine::World& world) {
    if (dressed) return;
    const int n = switchOff<DestroyablesLogic>(world) + switchOff<CowBehaviour>(world) +
                  switchOff<TowerWindmill>(world) + switchOff<SpeakerAnimationEvents>(world) +
                  switchOff<AnimationsEvents>(world);
    if (n < 10) throw std::runtime_error(std::string(kLevel) + " should be dressed");
  });
}

void BM_DressedLevelFrameCost(benchmark::State& state) {
  engine::Log::setQuiet(true);
  double dressed = 0, bare = 0;
  for (auto _ : state) {
    bare += frameMs(false);
    dressed += frameMs(true);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["dressed_ms"] = dressed / n;
  state.counters["bare_ms"] = bare / n;
  state.counters["ratio"] = bare > 0 ? dressed / bare : 0;
}
BENCHMARK(BM_DressedLevelFrameCost)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

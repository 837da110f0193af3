// What the props, cows and decorations cost a frame: the most dressed level played headless
// by the test player, against the same level with its props, cows, windmills, loudspeaker
// and birds switched off right after set-up. Both are timed in one run; "ratio" is
// dressed / bare. Headless: simulation only, no drawing. Timed in process CPU time: the
// machine is shared and wall time carries other programs' load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/autoplay/test_player.h"
#include "game/decor/animations_events.h"
#include "game/decor/speaker_animation_events.h"
#include "game/decor/tower_windmill.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"

namespace {

constexpr const char* kLevel = "levels/main/level_18.json";  // six props, two cows, windmill, speaker, birds
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kMeasured = 40.f;  // game seconds timed per run, all of them in play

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
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-bench-props-" + std::to_string(::getpid()));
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
    if (!dressed) {
      const int n = switchOff<DestroyablesLogic>(world) + switchOff<CowBehaviour>(world) +
                    switchOff<TowerWindmill>(world) + switchOff<SpeakerAnimationEvents>(world) +
                    switchOff<AnimationsEvents>(world);
      if (n < 10) throw std::runtime_error(std::string(kLevel) + " should be dressed");
    }
    const float start = engine::Time::time();
    int frames = 0;
    const std::clock_t t0 = std::clock();
    while (engine::Time::time() < start + kMeasured) {
      world.frame(kFrame);
      ++frames;
    }
    ms = 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC / frames;
  }
  GameplayManager::debugLevelOverride = nullptr;
  std::filesystem::remove_all(dir);
  return ms;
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

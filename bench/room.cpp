// What a wrecked room costs a physics step: the destroy-the-room level, headless, one
// physics step per frame. First the room at rest (every part kinematic, the leader
// standing), then the same number of steps right after every piece of furniture has been
// hit at once at the leader's full run, so every thrown part is flying and tumbling
// against the room. Both are timed in one run; "ratio" is flying / resting.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/bonus/room_level_logic.h"
#include "game/bonus/room_objects.h"
#include "game/flow/gameplay_manager.h"

namespace {

constexpr const char* kLevel = "levels/bonus/destroy_room.json";
constexpr float kStep = 0.02f;  // one physics step per frame
constexpr int kSteps = 50;      // one second: the parts are still in the air or tumbling

struct Timing {
  double restingMs = 0, flyingMs = 0;
  int bodies = 0;
};

double stepsMs(engine::World& world) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSteps; ++i) world.frame(kStep);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kSteps;
}

Timing measure() {
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-bench-room-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::set(dir.string());
  engine::Random::seed(1);
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(kLevel);
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  Timing out;
  {
    engine::World world;
    world.setScenes(build->scenes);
    world.loadSceneNow(1);
    for (int i = 0; i < 30; ++i) world.frame(kStep);
    auto* room = RoomLevelLogic::_instance.get();
    if (!room || room->roomObjects.size() < 8) throw std::runtime_error(std::string(kLevel) + " should be a full room");
    out.restingMs = stepsMs(world);
    // Everything at once, at full run (3 × playerSpeed a second); the level's end is
    // held off so the steps measured hold the room alone.
    GameplayManager::finishLevel = true;
    RoomLevelLogic::forwardSpeed = 3 * room->gameplaySettings->playerSpeed * kStep;
    std::vector<engine::Handle<RoomObjects>> pieces = room->roomObjects;
    for (auto& p : pieces)
      if (p) p->PlayerTriggeredObects();
    out.bodies = room->flyingPieces();
    out.flyingMs = stepsMs(world);
  }
  GameplayManager::debugLevelOverride = nullptr;
  SaveSystem::Flush();  // saves still being written go first
  std::filesystem::remove_all(dir);
  return out;
}

void BM_RoomPhysicsStepAllPiecesFlying(benchmark::State& state) {
  engine::Log::setQuiet(true);
  double resting = 0, flying = 0;
  int bodies = 0;
  for (auto _ : state) {
    const Timing t = measure();
    resting += t.restingMs;
    flying += t.flyingMs;
    bodies = t.bodies;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["resting_ms"] = resting / n;
  state.counters["flying_ms"] = flying / n;
  state.counters["thrown_parts"] = bodies;
  state.counters["ratio"] = resting > 0 ? flying / resting : 0;
}
BENCHMARK(BM_RoomPhysicsStepAllPiecesFlying)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

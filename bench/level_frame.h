#pragma once
// One level played headless by the test player, timed frame by frame: the shared part of the
// benchmarks that weigh what a kind of actor costs (the same level with and without it).
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/autoplay/test_player.h"
#include "game/flow/gameplay_manager.h"

namespace benchlevel {

inline constexpr float kFrame = 1.0f / 60.0f;

// Mean CPU milliseconds of one frame of `level` (a file under assets/, or a tree built in code) over `measured` game
// seconds after `warmUp`. `setUp` runs after the first frame (to switch actors off). CPU time, since the machine is
// shared and wall time carries other programs' load.
inline double frameMs(const engine::Template& level, float warmUp, float measured,
                      const std::function<void(engine::World&)>& setUp) {
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-bench-level-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::set(dir.string());
  engine::Random::seed(1);
  GameplayManager::debugLevelOverride = level;
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  double ms = 0;
  {
    engine::World world;
    engine::Animator::setUnseen(world, true);  // headless, as the program runs it
    TestPlayer player(world);
    world.setScenes(build->scenes);
    world.loadSceneNow(1);
    world.frame(kFrame);
    setUp(world);
    while (engine::Time::time() < warmUp) world.frame(kFrame);
    const float start = engine::Time::time();
    int frames = 0;
    const std::clock_t t0 = std::clock();
    while (engine::Time::time() < start + measured) {
      world.frame(kFrame);
      ++frames;
    }
    ms = 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC / frames;
  }
  GameplayManager::debugLevelOverride = nullptr;
  SaveSystem::Flush();  // saves still being written go first
  std::filesystem::remove_all(dir);
  return ms;
}

inline double frameMs(const char* level, float warmUp, float measured,
                      const std::function<void(engine::World&)>& setUp) {
  return frameMs(engine::Assets::loadTemplate(level), warmUp, measured, setUp);
}

}  // namespace benchlevel

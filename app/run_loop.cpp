#include "app/run_loop.h"

#include <cstdio>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/flow/gameplay_manager.h"

namespace hogwash {

namespace {
constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr double kDefaultHeadlessSeconds = 30.0;
}  // namespace

int run(const Options& o) {
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  if (!o.debugLevel.empty()) GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(o.debugLevel);

  int finished = 0;
  GameplayManager::onLevelFinished = [&](const GameplayManager& gm, bool won, int) {
    ++finished;
    std::printf("level name=%s result=%s time=%.1f coins=%d\n", gm.level_name.c_str(), won ? "win" : "lose",
                engine::Time::time() - gm.startSceneTime, GameplayManager::playerSavesData->coins);
    std::fflush(stdout);
  };

  engine::World world;
  world.setScenes(build->scenes);
  world.loadSceneNow(build->startScene);

  const double limit = o.seconds > 0 ? o.seconds : (o.levels > 0 ? 0 : kDefaultHeadlessSeconds);
  if (!o.headless) engine::Log::info("no window in this build yet: running headless");
  while (true) {
    world.frame(kHeadlessFrame);
    if (limit > 0 && engine::Time::time() >= limit) break;
    if (o.levels > 0 && finished >= o.levels) break;
  }
  GameplayManager::onLevelFinished = nullptr;
  return 0;
}

}  // namespace hogwash

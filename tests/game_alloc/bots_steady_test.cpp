// Once a level with two Aggressive rivals is under way, what the rivals do every frame
// allocates nothing: a decision, the obstacle ray and the steering vector in each phase,
// and the leader's physics step while it runs clean. (Laying trail is the trails' own
// business: a new strip takes a renderer from the pool.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/bot_ai.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"
#include "tests/engine/alloc/alloc_counter.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(BotsSteadyState, RivalsPlayingAllocateNothingPerFrame) {
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-bots-alloc-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::set(dir.string());
  engine::Log::setQuiet(true);
  engine::Random::seed(3);
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/main/level_20.json");
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  {
    engine::World world;
    world.setScenes(build->scenes);
    world.loadSceneNow(1);
    world.frame(kFrame);
    GameplayManager::Instance->StartGameplayButtonPressed();
    // Past the countdown: both rivals chase pigs (every frame, being Aggressive).
    while (engine::Time::time() < 2.5f) world.frame(kFrame);
    ASSERT_EQ(StandardLevelLogic::bots.size(), 2u);
    for (auto& bot : StandardLevelLogic::bots) {
      ASSERT_EQ(bot->botAI->botType, BotAI::BotType::Aggressive);
      ASSERT_TRUE(bot->tapDown);
    }
    long allocations = 0;
    for (BotAI::AIPhaze phase :
         {BotAI::AIPhaze::CollectingPigs, BotAI::AIPhaze::RunningInMud, BotAI::AIPhaze::PaitingFarm}) {
      for (int i = 0; i < 60; ++i) {
        world.frame(kFrame);
        for (auto& bot : StandardLevelLogic::bots) {
          BotAI& ai = *bot->botAI;
          ai.currentAIPhaze = phase;
          const bool painting = phase == BotAI::AIPhaze::PaitingFarm;
          bot->playerIsDirty = painting;
          alloctest::startCounting();
          ai.FindNextTarget();
          ai.AvoidObstacles();
          ai.SendDirectionToPlayer(ai.maxSpeed());
          allocations += alloctest::stopCounting();
          bot->playerIsDirty = false;
          alloctest::startCounting();
          bot->MainPlayerMovement();
          allocations += alloctest::stopCounting();
          ai.currentAIPhaze = BotAI::AIPhaze::CollectingPigs;
        }
      }
    }
    EXPECT_EQ(allocations, 0);
    for (auto& bot : StandardLevelLogic::bots) EXPECT_GT(bot->forwardSpeed, 0.f);
  }
  GameplayManager::debugLevelOverride = nullptr;
  SaveSystem::Flush();  // saves still being written go first
  std::filesystem::remove_all(dir);
}

}  // namespace

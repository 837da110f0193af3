// The whole frame as the program runs it (the world's frame, then the analytics queue)
// with the test player at the wheel of the heaviest shipped level: once the crowd is
// whole and the field is being painted, a steady stretch (the leader running trails through
// the field, the crowd following, the rival playing, the HUD counting) allocates nothing, neither in
// the game, the interface, its text nor the test player. Headless nothing draws the
// interface; with a renderer (stood in for by a drawn draw list) the canvases build
// their quads and lay out their text every frame, and that allocates nothing either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/draw2d.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/sdk/analytics_sdk.h"
#include "engine/ui/atlas.h"
#include "game/autoplay/test_player.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/progress_detection.h"
#include "game/level/standard_level_logic.h"
#include "tests/engine/alloc/alloc_counter.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Case {
  const char* name;
  bool drawn;
};

class WholeFrame : public ::testing::TestWithParam<Case> {};

// Share of the field the player has painted.
float painted() {
  return StandardLevelLogic::levelHasBots ? ProgressDetection::playerAreaPercent
                                          : 1 - ProgressDetection::completePercent;
}

TEST_P(WholeFrame, ASteadyStretchOfPlayAllocatesNothing) {
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-whole-frame-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::set(dir.string());
  engine::Log::setQuiet(true);
  engine::Random::seed(1);
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  for (const auto& sheet : build->sprites) engine::SpriteAtlas::addSheet(*sheet);
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/main/level_10.json");
  {
    engine::World world;
    if (GetParam().drawn) engine::DrawList2D::setDrawn(world, true);
    TestPlayer player(world);
    world.setScenes(build->scenes);
    world.loadSceneNow(1);
    auto frame = [&] {
      world.frame(kFrame);
      engine::sdk::AnalyticsSdk::instance().sendWhenDue();
    };
    auto* level = StandardLevelLogic::_instance.get();
    ASSERT_NE(level, nullptr);
    while (!level->GameplayPhazeIsPaint() && engine::Time::time() < 60) frame();
    ASSERT_TRUE(level->GameplayPhazeIsPaint()) << "the test player never gathered the crowd";
    // The crowd's first runs through mud grow the effects pool to its size, and the
    // collecting's tweens play out.
    for (int i = 0; i < 240; ++i) frame();

    const float before = painted();
    const long navBefore = engine::Navigation::libraryAllocations();
    std::vector<std::string> allocating;
    for (int i = 0; i < 180; ++i) {
      const uint64_t physicsBefore = engine::Physics::libraryAllocations();
      alloctest::startCounting();
      frame();
      const long ours = alloctest::stopCounting();
      const auto physics = static_cast<long>(engine::Physics::libraryAllocations() - physicsBefore);
      if (ours + physics)
        allocating.push_back("t=" + std::to_string(engine::Time::time()) + ": " + std::to_string(ours) + " ours, " +
                             std::to_string(physics) + " physics library");
    }
    EXPECT_TRUE(allocating.empty()) << allocating.size() << " frames allocate, the first " << allocating.front();
    EXPECT_EQ(engine::Navigation::libraryAllocations() - navBefore, 0);
    EXPECT_FALSE(level->HasPlayerCompletePainting()) << "the stretch ran into the level's end";
    EXPECT_GT(painted(), before + 0.02f) << "the stretch was play: the crowd painted the field";
    if (GetParam().drawn) {
      EXPECT_GT(engine::DrawList2D::quads().size(), 20u);
    }
  }
  GameplayManager::debugLevelOverride = nullptr;
  SaveSystem::Flush();  // saves still being written go first
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Frames, WholeFrame, ::testing::Values(Case{"Headless", false}, Case{"Drawn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

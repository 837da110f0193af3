// The whole frame as the program runs it (the world's frame, then the analytics queue)
// with the test player at the wheel of the heaviest shipped level: once the crowd is
// whole and the field is being painted, a steady stretch (the leader running trails through
// the field, the crowd following, the rival playing, the HUD counting) allocates nothing, neither in
// the game, the interface, its text nor the test player. Headless nothing draws the
// interface; with a drawn draw list the canvases build their quads and lay out their
// text every frame, and that allocates nothing either. Windowed, the real renderer draws
// every frame on SDL's offscreen driver (shadows, ground decals, effects, interface, the
// copy to the window): our code allocates nothing there either. What is counted is every
// operator new on any thread (our code, the C++ libraries it uses and the standard library
// on its behalf) and the physics, navigation and font libraries' allocations through their
// hooks; the GL driver and SDL are C and allocate with malloc, which is not counted.
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <optional>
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
#include "engine/platform/platform.h"
#include "engine/render/ground_decals.h"
#include "engine/render/renderer.h"
#include "engine/sdk/analytics_sdk.h"
#include "engine/ui/atlas.h"
#include "engine/ui/text.h"
#include "game/autoplay/test_player.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/progress_detection.h"
#include "game/level/standard_level_logic.h"
#include "tests/engine/alloc/alloc_counter.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

enum class Drawing { None, DrawList, Window };

struct Case {
  const char* name;
  Drawing drawing;
};

class WholeFrame : public ::testing::TestWithParam<Case> {};

// The GL driver keeps blocks past its unloading at exit, where the leak checker can no
// longer tell them from ours: what the windowed case allocates on this thread is not
// leak-checked (the other cases check the same game code).
struct DriverLeaksUnchecked {
#if defined(__SANITIZE_ADDRESS__)
  DriverLeaksUnchecked() { __lsan_disable(); }
  ~DriverLeaksUnchecked() { __lsan_enable(); }
#endif
};

// Share of the field the player has painted.
float painted() {
  return StandardLevelLogic::levelHasBots ? ProgressDetection::playerAreaPercent
                                          : 1 - ProgressDetection::completePercent;
}

TEST_P(WholeFrame, ASteadyStretchOfPlayAllocatesNothing) {
  const Drawing drawing = GetParam().drawing;
  std::optional<DriverLeaksUnchecked> driverLeaks;
  if (drawing == Drawing::Window) driverLeaks.emplace();
  engine::Platform platform;
  std::optional<engine::Renderer> renderer;
  if (drawing == Drawing::Window) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!platform.openWindow(540, 960, "whole frame test", false, false))
      GTEST_SKIP() << "no GL context to draw in: " << platform.error();
    renderer.emplace(platform, engine::RendererOptions{.shadowMapSize = 512});
  }
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-whole-frame-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  engine::DataFolder::set(dir.string());
  engine::Log::setQuiet(true);
  engine::Random::seed(1);
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  for (const auto& sheet : build->sprites) engine::SpriteAtlas::addSheet(*sheet);
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/main/level_10.json");
  // The mud trails' look, as the program sets it.
  if (renderer)
    renderer->setGroundDecalLook(*engine::Assets::load<engine::GroundDecalLook>("settings/ground_decals.json"));
  {
    engine::World world;
    struct UninstallFirst {  // the renderer leaves the world before the world goes
      std::optional<engine::Renderer>& r;
      ~UninstallFirst() {
        if (r) r->uninstall();
      }
    } uninstallFirst{renderer};
    if (drawing != Drawing::None) engine::DrawList2D::setDrawn(world, true);
    TestPlayer player(world);
    world.setScenes(build->scenes);
    world.loadSceneNow(1);
    // As the program's loop runs it: window events, the world's frame, analytics, the copy to the window.
    bool windowed = false;
    auto frame = [&] {
      if (windowed) platform.pumpEvents();
      world.frame(kFrame);
      engine::sdk::AnalyticsSdk::instance().sendWhenDue();
      if (windowed) renderer->present();
    };
    auto* level = StandardLevelLogic::_instance.get();
    ASSERT_NE(level, nullptr);
    while (!level->GameplayPhazeIsPaint() && engine::Time::time() < 60) frame();
    ASSERT_TRUE(level->GameplayPhazeIsPaint()) << "the test player never gathered the crowd";
    // Frames on the software GL driver are slow: the window draws from here on, the warm-up
    // below and the stretch (its caches, static batches and decal mask fill on the first frames).
    if (renderer) {
      renderer->install(world);
      windowed = true;
    }
    // The crowd's first runs through mud grow the effects pool to its size, and the
    // collecting's tweens play out.
    for (int i = 0; i < 240; ++i) frame();

    const float before = painted();
    const long navBefore = engine::Navigation::libraryAllocations();
    std::vector<std::string> allocating;
    for (int i = 0; i < 180; ++i) {
      const uint64_t physicsBefore = engine::Physics::libraryAllocations();
      const long fontBefore = engine::fontLibraryAllocations();
      alloctest::startCounting();
      frame();
      const long ours = alloctest::stopCounting();
      const auto physics = static_cast<long>(engine::Physics::libraryAllocations() - physicsBefore);
      const long font = engine::fontLibraryAllocations() - fontBefore;
      if (ours + physics + font)
        allocating.push_back("t=" + std::to_string(engine::Time::time()) + ": " + std::to_string(ours) + " ours, " +
                             std::to_string(physics) + " physics library, " + std::to_string(font) + " font library");
    }
    EXPECT_TRUE(allocating.empty()) << allocating.size() << " frames allocate, the first " << allocating.front();
    EXPECT_EQ(engine::Navigation::libraryAllocations() - navBefore, 0);
    EXPECT_FALSE(level->HasPlayerCompletePainting()) << "the stretch ran into the level's end";
    EXPECT_GT(painted(), before + 0.02f) << "the stretch was play: the crowd painted the field";
    if (drawing != Drawing::None) {
      EXPECT_GT(engine::DrawList2D::quads().size(), 20u);
    }
    if (renderer) {
      EXPECT_GT(renderer->stats().meshRenderers, 30);
      EXPECT_GT(renderer->stats().particles + renderer->stats().liveLineSegments, 0) << "no effects were drawn";
    }
  }
  GameplayManager::debugLevelOverride = nullptr;
  SaveSystem::Flush();  // saves still being written go first
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Frames, WholeFrame,
                         ::testing::Values(Case{"Headless", Drawing::None}, Case{"Drawn", Drawing::DrawList},
                                           Case{"Windowed", Drawing::Window}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

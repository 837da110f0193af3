// Frame times drawn offscreen at 540x960 (the CPU-side GL driver here, llvmpipe,
// does the pixels), with the draw calls of one frame as a counter:
//  - the farm look-check scene with many mesh renderers;
//  - the heaviest level (level 10: the largest field and crowd) played by the test
//    player, as a windowed run draws it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/offscreen_setup.h"
#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/sprite_sheet.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/render/ground_decals.h"
#include "engine/render/renderer.h"
#include "engine/ui/atlas.h"
#include "game/autoplay/test_player.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/player_saves_data.h"
#include "tests/engine/render/farm_scene.h"

using namespace engine;

namespace {

// Props scattered over the ground: boxes, spheres, capsules and cylinders in pastel colours.
void addProps(World& w, int count, bool ownColours) {
  const MeshKind kinds[] = {MeshKind::Box, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder};
  const Color pastel[] = {{1, 0.72f, 0.78f, 1}, {1, 0.9f, 0.55f, 1}, {0.75f, 0.7f, 0.95f, 1}, {0.6f, 0.9f, 0.82f, 1}};
  auto shared = std::make_shared<Material>();
  shared->color = pastel[0];
  for (int i = 0; i < count; ++i) {
    float a = i * 2.39996f, r = 1.5f + 0.55f * std::sqrt(static_cast<float>(i));
    GameObject* go = w.create("Prop");
    go->transform().setPosition({r * std::cos(a), 0.5f, r * std::sin(a) + 2});
    go->transform().setLocalScale(Vec3(0.8f));
    auto* m = go->addComponent<MeshRenderer>();
    m->mesh = kinds[i % 4];
    if (ownColours)
      m->material().color = pastel[(i / 4) % 4];
    else
      m->setSharedMaterial(shared);
  }
}

void BM_FarmFrame(benchmark::State& state) {
  auto& s = benchsetup::offscreen();
  World w;
  farm::build(w);
  addProps(w, static_cast<int>(state.range(0)), state.range(1) != 0);
  s.renderer->install(w);
  w.frame(1.0f / 60);
  for (auto _ : state) {
    w.frame(1.0f / 60);
    s.renderer->captureFrame();  // waits for the GPU to finish the frame
  }
  state.counters["draw_calls"] = s.renderer->stats().drawCalls;
  state.counters["triangles"] = s.renderer->stats().triangles;
  state.counters["renderers"] = s.renderer->stats().meshRenderers;
  s.renderer->uninstall();
}
BENCHMARK(BM_FarmFrame)->Args({0, 1})->Args({300, 1})->Args({300, 0})->Unit(benchmark::kMillisecond);

// Level 10 as the windowed game draws it: the sprite sheets and the trails' look of a
// real run, the test player at the wheel. Each iteration is one frame of play after a
// warm-up that brings the crowds together; the level lasts well beyond the frames timed.
// The argument is the renderer's instancedRunMin: 1 draws every mesh run instanced,
// the default merges short runs.
void BM_LevelTenFrame(benchmark::State& state) {
  constexpr float kFrame = 1.0f / 60;
  constexpr float kWarmUp = 8;
  auto& s = benchsetup::offscreen();
  RendererOptions options;
  options.instancedRunMin = static_cast<int>(state.range(0));
  s.renderer = std::make_unique<Renderer>(s.platform, options);
  const auto dir = std::filesystem::temp_directory_path() / ("hogwash-bench-render-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  DataFolder::set(dir.string());
  Log::setQuiet(true);
  Random::seed(1);
  auto build = Assets::load<BuildSettings>("settings/build.json");
  for (const auto& sheet : build->sprites) SpriteAtlas::addSheet(*sheet);
  for (const auto& sheet : build->textures) addTextures(*sheet);
  s.renderer->setGroundDecalLook(*Assets::load<GroundDecalLook>("settings/ground_decals.json"));
  GameplayManager::debugLevelOverride = Assets::loadTemplate("levels/main/level_10.json");
  {
    World w;
    s.renderer->install(w);
    TestPlayer player(w);
    w.setScenes(build->scenes);
    w.loadSceneNow(1);
    while (Time::time() < kWarmUp) w.frame(kFrame);
    double calls = 0;
    int most = 0;
    for (auto _ : state) {
      w.frame(kFrame);
      s.renderer->present();
      s.renderer->captureFrame();  // waits for the GPU to finish the frame
      calls += s.renderer->stats().drawCalls;
      most = std::max(most, s.renderer->stats().drawCalls);
    }
    state.counters["draw_calls"] = calls / static_cast<double>(state.iterations());
    state.counters["draw_calls_max"] = most;
    state.counters["renderers"] = s.renderer->stats().meshRenderers;
    state.counters["game_seconds"] = Time::time();
    s.renderer->uninstall();
  }
  GameplayManager::debugLevelOverride = nullptr;
  SaveSystem::Flush();  // the level's saves land before their folder goes
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LevelTenFrame)
    ->Arg(1)
    ->Arg(RendererOptions{}.instancedRunMin)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

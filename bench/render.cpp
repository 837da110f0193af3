// Frame time of the farm look-check scene with many mesh renderers, drawn
// offscreen at 540x960 (the CPU-side GL driver here, llvmpipe, does the pixels).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/offscreen_setup.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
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

}  // namespace

BENCHMARK_MAIN();

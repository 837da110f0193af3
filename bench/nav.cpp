// Navigation: building the mesh of a 40 x 40 m field with 20 obstacles, and one
// frame of 150 agents following paths on it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/navigation.h"

namespace {

using engine::Vec3;

// A field like a level's: ground on layer 9, ten fence boxes (some turned), ten posts.
struct Field {
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  engine::NavMeshSurface* surface = nullptr;

  explicit Field(float cellSize) {
    auto* ground = world->create("Ground");
    ground->layer = 9;
    auto* g = ground->addComponent<engine::NavGeometry>();
    g->size = Vec3(40, 0.2f, 40);
    g->center = Vec3(0, -0.1f, 0);
    for (int i = 0; i < 20; ++i) {
      auto* go = world->create("Obstacle");
      const float x = -15.0f + 10.0f * static_cast<float>(i % 4), z = -16.0f + 8.0f * static_cast<float>(i / 4);
      go->transform().setPosition(Vec3(x + (i % 2 ? 2.0f : 0.0f), 0.5f, z));
      auto* o = go->addComponent<engine::NavMeshObstacle>();
      if (i % 2) {
        o->shape = engine::NavObstacleShape::Cylinder;
        o->radius = 0.8f;
      } else {
        o->size = Vec3(4, 1, 0.5f);
        go->transform().setEulerAngles(Vec3(0, 30.0f * static_cast<float>(i % 3), 0));
      }
    }
    surface = world->create("Surface")->addComponent<engine::NavMeshSurface>();
    surface->layerMask = 1 << 9;
    surface->cellSize = cellSize;
  }
};

// A full bake each time: the recent meshes are forgotten, as a changed layout finds none.
void BM_BuildField(benchmark::State& state) {
  Field f(static_cast<float>(state.range(0)) / 100.0f);
  for (auto _ : state) {
    engine::NavMeshSurface::forgetRecentBuilds();
    benchmark::DoNotOptimize(f.surface->build());
  }
  state.counters["polygons"] = f.surface->polygonCount();
  state.counters["cell_cm"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BuildField)->Arg(15)->Arg(20)->Arg(25)->Arg(30)->Unit(benchmark::kMillisecond);

// The same layout built again (a level played again) reuses its recent mesh.
void BM_BuildFieldAgain(benchmark::State& state) {
  Field f(0.25f);
  f.surface->build();
  for (auto _ : state) benchmark::DoNotOptimize(f.surface->build());
  state.counters["polygons"] = f.surface->polygonCount();
}
BENCHMARK(BM_BuildFieldAgain)->Unit(benchmark::kMillisecond);

void BM_Frame150Agents(benchmark::State& state) {
  Field f(0.25f);
  f.surface->build();
  const int n = static_cast<int>(state.range(0));
  std::vector<engine::NavMeshAgent*> agents;
  std::vector<Vec3> goals;
  for (int i = 0; i < n; ++i) {
    auto* go = f.world->create("Pig");
    go->transform().setPosition(
        Vec3(-18.0f + 2.4f * static_cast<float>(i % 15), 0, -18.0f + 3.6f * static_cast<float>(i / 15)));
    auto* a = go->addComponent<engine::NavMeshAgent>();
    a->speed = 3.5f;
    agents.push_back(a);
    goals.push_back(Vec3(18.0f - 2.4f * static_cast<float>(i % 15), 0, 18.0f - 3.6f * static_cast<float>(i / 15)));
    a->setDestination(goals.back());
  }
  for (int i = 0; i < 120; ++i) f.world->frame(1 / 60.f);  // paths found, everyone walking
  int frames = 0, retargets = 0;
  const long allocsBefore = engine::Navigation::libraryAllocations();
  for (auto _ : state) {
    f.world->frame(1 / 60.f);
    // Send arrivals back the other way so the crowd keeps following paths.
    if (++frames % 30 == 0)
      for (int i = 0; i < n; ++i)
        if (agents[i]->remainingDistance() < 1) {
          goals[i] = -goals[i];
          agents[i]->setDestination(goals[i]);
          ++retargets;
        }
  }
  state.counters["agents"] = n;
  state.counters["retargets"] = retargets;
  state.counters["library_allocs"] = static_cast<double>(engine::Navigation::libraryAllocations() - allocsBefore);
}
BENCHMARK(BM_Frame150Agents)->Arg(150)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

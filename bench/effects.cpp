// Frame times of the effect drawing, offscreen at 540x960 with 4x multisampling on
// the CPU-side GL driver (llvmpipe):
//  - a bare field against the same field covered by 2000 mud trails (52 000
//    trail points, 20 of them still growing), frames alternating in one run; the
//    "ratio" counter is covered / bare frame time, "cpu_ratio" the same in CPU
//    time of the whole process (steadier when other programs share the cores).
//    Trail cost must stay flat: goal <= 1.2.
//  - 300 live particles under a full interface (a canvas of 40 images, texts
//    and buttons).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/offscreen_setup.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/fx/line_renderer.h"
#include "engine/fx/particles.h"
#include "engine/platform/platform.h"
#include "engine/render/ground_decals.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "tests/engine/render/farm_scene.h"

using namespace engine;

namespace {

// CPU time of the whole process (the GL driver's threads included), in ms: other
// programs sharing the cores do not count, as they do in the wall clock.
double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

constexpr int kTrails = 2000;
constexpr int kPointsPerTrail = 26;
constexpr int kGrowing = 20;

// Wandering trails over the 11-unit field, one point per unit, as pigs leave them.
std::vector<LineRenderer*> addTrails(World& w) {
  Random::seed(5);
  std::vector<LineRenderer*> out;
  GameObject* parent = w.create("Trails");
  for (int t = 0; t < kTrails; ++t) {
    auto* lr = w.create("Trail", &parent->transform())->addComponent<LineRenderer>();
    lr->widthMultiplier = 1.4f;
    lr->color = {0.29f, 0.17f, 0.09f, 1};
    std::vector<Vec3> pts;
    Vec2 p = Random::insideUnitCircle() * 9.0f;
    float heading = Random::range(0.0f, 360.0f) * math::kDeg2Rad;
    for (int i = 0; i < kPointsPerTrail; ++i) {
      pts.push_back({p.x, 0.05f, p.y});
      heading += Random::range(-0.4f, 0.4f);
      p += Vec2(std::cos(heading), std::sin(heading));
      if (glm::length(p) > 10.5f) heading += 3.14159f, p = glm::normalize(p) * 10.4f;
    }
    lr->setPositions(pts);
    out.push_back(lr);
  }
  return out;
}

// Two equal fields in one world, 200 units apart: one bare, one under the
// trails. Frames alternate between their cameras so both see the same machine
// load (the GL driver here shares the CPU with everything else). Both frames walk
// the same strip list; BM_TrailWalk shows what that walk costs on its own.
void BM_TrailCost(benchmark::State& state) {
  auto& s = benchsetup::offscreen();
  World w;
  farm::Scene covered = farm::build(w);
  covered.ground->radius = 11;
  for (MeshRenderer* p : covered.props) p->gameObject().setActive(false);
  const Vec3 away(200, 0, 0);
  MeshRenderer* bareGround = farm::addMesh(w, "Bare Ground", MeshKind::Disc, away, farm::kGrass);
  bareGround->radius = 11;
  bareGround->segments = 48;
  bareGround->castShadows = false;
  GameObject* bareCamObject = w.create("Bare Camera");
  bareCamObject->transform().setPosition(covered.camera->transform().position() + away);
  bareCamObject->transform().setRotation(covered.camera->transform().rotation());
  auto* bareCam = bareCamObject->addComponent<Camera>();
  bareCam->backgroundColor = covered.camera->backgroundColor;
  bareCam->fieldOfView = covered.camera->fieldOfView;
  bareCam->farClip = covered.camera->farClip;
  std::vector<LineRenderer*> trails = addTrails(w);
  auto use = [&](Camera* on, Camera* off) {
    off->isMain = false;
    off->setEnabled(false);
    on->isMain = true;
    on->setEnabled(true);
  };
  GroundDecalLook wet;  // glossy mud with a rim, a wet core and noise, as the game's trails
  wet.specular = 0.45f;
  wet.shininess = 28;
  wet.rimWidth = 0.32f;
  wet.rimLight = 0.32f;
  wet.wetCore = 0.4f;
  wet.noise = 0.1f;
  s.renderer->setGroundDecalLook(wet);
  s.renderer->install(w);
  // A level's trails settle over its first seconds; time the frames after that.
  for (int i = 0; i < 100; ++i) w.frame(1.0f / 60);
  double bareTime = 0, coveredTime = 0, bareCpu = 0, coveredCpu = 0;
  int frame = 0, liveSegments = 0;
  for (auto _ : state) {
    // The growing trails' last points follow their pigs.
    for (int i = 0; i < kGrowing; ++i) {
      LineRenderer* lr = trails[i];
      Vec3 p = lr->getPosition(lr->positionCount() - 2);
      lr->setPosition(lr->positionCount() - 1, p + Vec3(0.5f * std::sin(frame * 0.1f + i), 0, 0.5f));
    }
    ++frame;
    for (bool bare : {frame % 2 == 0, frame % 2 != 0}) {
      if (bare)
        use(bareCam, covered.camera);
      else
        use(covered.camera, bareCam);
      const double c0 = processCpuMs();
      auto t0 = std::chrono::steady_clock::now();
      w.frame(1.0f / 60);
      s.renderer->captureFrame();  // waits for the GPU to finish the frame
      double dt = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      (bare ? bareTime : coveredTime) += dt;
      (bare ? bareCpu : coveredCpu) += processCpuMs() - c0;
      if (!bare) liveSegments = s.renderer->stats().liveLineSegments;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bareTime / n;
  state.counters["covered_ms"] = coveredTime / n;
  state.counters["ratio"] = bareTime > 0 ? coveredTime / bareTime : 0;
  state.counters["cpu_ratio"] = bareCpu > 0 ? coveredCpu / bareCpu : 0;
  state.counters["trail_points"] = static_cast<double>(trails.size() * kPointsPerTrail);
  state.counters["live_segments"] = liveSegments;
  state.counters["rebuilds"] = static_cast<double>(s.renderer->stats().decalRebuilds);
  s.renderer->uninstall();
  s.renderer->setGroundDecalLook({});
}
// One set-up (2000 strips baked, 100 frames to settle) and a fixed run of frame pairs.
BENCHMARK(BM_TrailCost)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// The per-frame walk over 2000 settled strips (plus 1000 empty ones), without drawing.
void BM_TrailWalk(benchmark::State& state) {
  World w;
  addTrails(w);
  for (int i = 0; i < 1000; ++i) w.create("Empty")->addComponent<LineRenderer>();
  GroundDecalLayer layer;
  for (int i = 0; i <= GroundDecalLayer::kIdleFrames; ++i) layer.update();
  for (auto _ : state) layer.update();
  state.counters["live"] = static_cast<double>(layer.live().size());
}
BENCHMARK(BM_TrailWalk)->Unit(benchmark::kMicrosecond);

void addInterface(World& w) {
  GameObject* root = w.create("Canvas");
  root->addComponent<Canvas>();
  for (int i = 0; i < 40; ++i) {
    GameObject* go = w.create("Element", &root->transform());
    auto* r = go->addComponent<UiRect>();
    r->anchorMin = r->anchorMax = {(i % 5 + 0.5f) / 5, (i / 5 + 0.5f) / 8};
    r->sizeDelta = {180, 160};
    switch (i % 4) {
      case 0:
        go->addComponent<UiImage>()->sprite = "coin";
        break;
      case 1:
        go->addComponent<UiText>()->text = "LEVEL " + std::to_string(i) + " <sprite=1>";
        break;
      case 2: {
        auto* img = go->addComponent<UiImage>();
        img->sprite = "panel";
        img->type = ImageType::Sliced;
        go->addComponent<UiButton>();
        break;
      }
      default: {
        auto* img = go->addComponent<UiImage>();
        img->sprite = "bar";
        img->type = ImageType::Filled;
        img->fillAmount = 0.6f;
        break;
      }
    }
  }
}

void BM_ParticlesAndInterface(benchmark::State& state) {
  auto& s = benchsetup::offscreen();
  World w;
  farm::build(w);
  for (int k = 0; k < 3; ++k) {
    GameObject* go = w.create("Effect");
    go->transform().setPosition({-3.0f + 3.0f * k, 1, 0});
    auto* ps = go->addComponent<ParticleSystem>();
    ps->loop = true;
    ps->duration = 1;
    ps->rateOverTime = 100;
    ps->startLifetime = {1, 1};
    ps->startSpeed = {1, 2};
    ps->startSize = {0.3f, 0.5f};
    ps->maxParticles = 100;
    ps->colorOverLifetime = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    ps->blend = k == 1 ? ParticleBlend::Additive : ParticleBlend::Alpha;
    ps->play();
  }
  addInterface(w);
  s.renderer->install(w);
  for (int i = 0; i < 120; ++i) w.frame(1.0f / 60);  // fills up to 300 live particles
  for (auto _ : state) {
    w.frame(1.0f / 60);
    s.renderer->captureFrame();
  }
  state.counters["particles"] = s.renderer->stats().particles;
  state.counters["draw_calls"] = s.renderer->stats().drawCalls;
  s.renderer->uninstall();
}
BENCHMARK(BM_ParticlesAndInterface)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

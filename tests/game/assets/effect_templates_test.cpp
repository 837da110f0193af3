// Every effect template of the game loads, builds and plays out.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/fx/line_renderer.h"
#include "engine/fx/particles.h"
#include "tests/support/source_paths.h"

using namespace engine;

namespace {

// Instantiates each shipped effect template in a fresh World, checks that it emits particles, and
// runs the ones that do not loop until they stop. A separate test checks the trail template's line
// settings without running a frame.
std::vector<std::string> effectFiles() {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(std::string(source_paths::assets()) + "/templates/fx"))
    if (e.path().extension() == ".json") out.push_back("templates/fx/" + e.path().filename().string());
  // Directory order is unspecified and the random seed is set once for the whole loop, so sorting
  // keeps the sequence of effects the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(EffectTemplates, EachLoadsPlaysAndFinishes) {
  Assets::setRoot(source_paths::assets());
  auto files = effectFiles();
  EXPECT_GE(files.size(), 10u);
  Random::seed(3);
  for (const std::string& f : files) {
    World world;
    Template t;
    ASSERT_NO_THROW(t = Assets::loadTemplate(f)) << f;
    GameObject* go = world.instantiate(t, Vec3(1, 0, 2), Quat(1, 0, 0, 0));
    auto* ps = go->getComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr) << f;
    EXPECT_TRUE(ps->isPlaying()) << f;
    world.frame(1.0f / 60);
    world.frame(1.0f / 60);
    int live = 0;
    // Particles are summed over the children too, so a root system that emits none itself still
    // passes.
    for (auto* s : go->getComponentsInChildren<ParticleSystem>()) live += s->particleCount();
    EXPECT_GT(live, 0) << f;
    // A looping effect has no end to wait for.
    if (ps->loop) continue;
    // At most 360 frames, leaving early once the root system stops.
    for (int i = 0; i < 60 * 6 && ps->isPlaying(); ++i) world.frame(1.0f / 60);
    EXPECT_FALSE(ps->isPlaying()) << f << " still playing after 6 s";
  }
}

TEST(EffectTemplates, TrailRendererLiesFlatInDarkMud) {
  Assets::setRoot(source_paths::assets());
  World world;
  GameObject* go = world.instantiate(Assets::loadTemplate("templates/trail_renderer.json"));
  auto* lr = go->getComponent<LineRenderer>();
  ASSERT_NE(lr, nullptr);
  EXPECT_EQ(lr->alignment, LineAlignment::Flat);
  EXPECT_NEAR(lr->widthMultiplier, 1.4f, 1e-6f);
  EXPECT_LT(lr->color.r, 0.4f);
  EXPECT_EQ(lr->positionCount(), 0);
}

}  // namespace

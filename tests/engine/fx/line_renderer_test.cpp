/*
 * Checks LineRenderer's stored points, its change counters and its static list of enabled
 * renderers. Edits to the points move version() and the shared globalVersion(); an edit that
 * reaches the settled points at the start of the line also moves invalidations() and drops the
 * settled count to zero. The list is shared between worlds, so the exact sizes expected here need
 * renderers of earlier tests to have left it.
 */
#include "engine/fx/line_renderer.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

TEST(LineRenderer, PositionsAndVersions) {
  World world;
  GameObject* go = world.create("trail");
  auto* lr = go->addComponent<LineRenderer>();
  const uint64_t g0 = LineRenderer::globalVersion();
  lr->setPositionCount(2);
  lr->setPosition(0, {1, 0.05f, 2});
  lr->setPosition(1, {3, 0.05f, 2});
  EXPECT_EQ(lr->positionCount(), 2);
  EXPECT_EQ(lr->getPosition(1), Vec3(3, 0.05f, 2));
  EXPECT_EQ(lr->getPosition(5), Vec3(0));  // out of range
  uint64_t v = lr->version();
  lr->setPosition(1, {3, 0.05f, 2});  // same value: no change
  lr->setPosition(7, {9, 9, 9});      // out of range: ignored
  EXPECT_EQ(lr->version(), v);
  lr->setPositionCount(3);  // grows with a copy of the last point
  EXPECT_EQ(lr->getPosition(2), Vec3(3, 0.05f, 2));
  EXPECT_GT(lr->version(), v);
  EXPECT_GT(LineRenderer::globalVersion(), g0);
}

TEST(LineRenderer, SettledPointsResetOnlyWhenRewritten) {
  World world;
  auto* lr = world.create("trail")->addComponent<LineRenderer>();
  lr->setPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  struct Case {
    const char* what;
    std::function<void()> change;
    bool invalidates;
  };
  const Case cases[] = {
      {"moving the open end",
       [&] {
         lr->setPosition(3, {3.5f, 0, 0});
       },
       false},
      {"adding a point", [&] { lr->setPositionCount(5); }, false},
      {"rewriting a settled point",
       [&] {
         lr->setPosition(1, {1, 0, 1});
       },
       true},
      {"shrinking below the settled points", [&] { lr->setPositionCount(1); }, true},
      {"new colour", [&] { lr->markChanged(); }, true},
  };
  for (const Case& c : cases) {
    // Every case starts from the same four points, and the counter is read only after this setup,
    // so what the setup does to it is not taken for the case's own effect.
    lr->setPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Points 0 to 2 are settled and point 3 is the open end: moving index 3 keeps the count at 3,
    // rewriting index 1 brings it to 0.
    lr->setSettledCount(3);
    uint64_t inv = lr->invalidations();
    c.change();
    EXPECT_EQ(lr->invalidations() > inv, c.invalidates) << c.what;
    EXPECT_EQ(lr->settledCount(), c.invalidates ? 0 : 3) << c.what;
  }
}

TEST(LineRenderer, RegistryHoldsEnabledRenderersOnly) {
  World world;
  std::vector<GameObject*> gos;
  for (int i = 0; i < 4; ++i) gos.push_back(world.create("t"));
  std::vector<LineRenderer*> lrs;
  for (auto* g : gos) lrs.push_back(g->addComponent<LineRenderer>());
  gos[1]->setActive(false);
  lrs[3]->setEnabled(false);
  auto& a = LineRenderer::active();
  EXPECT_EQ(a.size(), 2u);
  EXPECT_NE(std::find(a.begin(), a.end(), lrs[0]), a.end());
  EXPECT_NE(std::find(a.begin(), a.end(), lrs[2]), a.end());
  // Renderers 1 and 3 are already out, one through its inactive object and one disabled itself, so
  // only renderer 2 is left.
  world.destroyNow(gos[0]);
  EXPECT_EQ(LineRenderer::active().size(), 1u);
  EXPECT_EQ(LineRenderer::active()[0], lrs[2]);
}

TEST(LineRenderer, LocalPositionsFollowTheObject) {
  World world;
  GameObject* go = world.create("trail");
  go->transform().setPosition({5, 0, 0});
  auto* lr = go->addComponent<LineRenderer>();
  lr->setPositions({{1, 0, 0}});
  EXPECT_EQ(lr->worldPosition(0), Vec3(1, 0, 0));
  lr->useWorldSpace = false;
  // The stored point is still (1, 0, 0); read as local to an object at x = 5 it gives 5 + 1 = 6.
  EXPECT_EQ(lr->worldPosition(0), Vec3(6, 0, 0));
}

}  // namespace

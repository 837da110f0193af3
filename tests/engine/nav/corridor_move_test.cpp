// The corridor move's shortcut over the first polygon gives what Detour's own move gives, bit
// for bit: position, height and path, on flat ground, a ramp and a step, for moves that stay on
// the first polygon and moves that leave it.
#include "engine/nav/corridor_move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/nav/nav_internal.h"
#include "tests/engine/nav/nav_scene.h"

namespace navtest {
namespace {

void expectSame(const dtPathCorridor& a, const dtPathCorridor& b, int trial, int step) {
  EXPECT_EQ(std::memcmp(a.getPos(), b.getPos(), 3 * sizeof(float)), 0) << trial << "/" << step;
  ASSERT_EQ(a.getPathCount(), b.getPathCount()) << trial << "/" << step;
  EXPECT_EQ(std::memcmp(a.getPath(), b.getPath(), sizeof(dtPolyRef) * static_cast<size_t>(a.getPathCount())), 0)
      << trial << "/" << step;
}

TEST(CorridorMove, GivesDetoursMoveBitForBit) {
  NavScene s;
  s.ground(Vec3(0), Vec3(30, 0, 30));
  s.ground(Vec3(8, 0.6f, 0), Vec3(8, 0, 8))->transform().setEulerAngles(Vec3(0, 0, 8));  // a ramp
  s.ground(Vec3(-8, 0.25f, -8), Vec3(5, 0, 5));                                          // a step
  for (int i = 0; i < 4; ++i) s.boxObstacle(Vec3(-6.0f + 4 * i, 0.5f, 6), Vec3(1.5f, 1, 1.5f), 20.0f * i);
  ASSERT_TRUE(s.surface->build());
  engine::NavSurfaceData& d = *s.surface->data();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> at(-13, 13), turn(0, 6.2831853f), far(0, 0.6f), up(-0.3f, 0.3f);
  dtPathCorridor mine, detours;
  ASSERT_TRUE(mine.init(256) && detours.init(256));
  std::vector<dtPolyRef> polys(256);
  int stayed = 0, left = 0;
  for (int trial = 0; trial < 150; ++trial) {
    dtPolyRef from, to;
    Vec3 a, b;
    if (!d.nearest(Vec3(at(rng), 0, at(rng)), Vec3(2), from, a) ||
        !d.nearest(Vec3(at(rng), 0, at(rng)), Vec3(2), to, b))
      continue;
    int n = 0;
    d.query->findPath(from, to, engine::fv(a), engine::fv(b), &d.filter, polys.data(), &n, 256);
    if (n == 0) continue;
    // Now and then a path that comes back to its first polygon.
    if (trial % 5 == 0 && n >= 2) polys[2] = polys[0], n = 3;
    for (dtPathCorridor* c : {&mine, &detours}) {
      c->reset(from, engine::fv(a));
      c->setCorridor(engine::fv(b), polys.data(), n);
    }
    for (int step = 0; step < 30; ++step) {
      const float t = turn(rng), r = far(rng);
      const Vec3 target = engine::vf(mine.getPos()) + Vec3(r * std::cos(t), up(rng), r * std::sin(t));
      const dtPolyRef first = mine.getFirstPoly();
      EXPECT_EQ(engine::moveCorridor(mine, engine::fv(target), *d.query, d.filter),
                detours.movePosition(engine::fv(target), d.query, &d.filter));
      expectSame(mine, detours, trial, step);
      ++(mine.getFirstPoly() == first ? stayed : left);
    }
  }
  EXPECT_GT(stayed, 1000);  // both ways are taken, often
  EXPECT_GT(left, 200);
  // A target that is no point at all moves neither.
  const float nan = std::numeric_limits<float>::quiet_NaN(), bad[3] = {nan, 0, 0};
  EXPECT_FALSE(engine::moveCorridor(mine, bad, *d.query, d.filter));
  EXPECT_FALSE(detours.movePosition(bad, d.query, &d.filter));
  expectSame(mine, detours, -1, -1);
}

}  // namespace
}  // namespace navtest

#include "engine/physics/layered_broadphase.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using engine::LayeredBroadphase;

namespace {

constexpr int kMovers = 1, kStill = 2;  // groups: movers meet still boxes, never each other

struct Box {
  btVector3 centre;
  btScalar half;
  btBroadphaseProxy* proxy = nullptr;
  btVector3 lo() const { return centre - btVector3(half, half, half); }
  btVector3 hi() const { return centre + btVector3(half, half, half); }
};

struct BroadphaseTest : ::testing::Test {
  LayeredBroadphase bp;
  void add(Box& b, int group, int mask) {
    b.proxy = bp.createProxy(b.lo(), b.hi(), BOX_SHAPE_PROXYTYPE, &b, group, mask, nullptr);
  }
  void moveTo(Box& b, const btVector3& c) {
    b.centre = c;
    bp.setAabb(b.proxy, b.lo(), b.hi(), nullptr);
  }
  bool paired(const Box& a, const Box& b) {
    return bp.getOverlappingPairCache()->findPair(a.proxy, b.proxy) != nullptr;
  }
};

// A box that wanders inside its leaf (back, sideways, up and down) costs no refit; one that
// leaves it is refitted once, and a steady walk with a bob refits only every several steps.
TEST_F(BroadphaseTest, BoxInsideItsLeafCostsNoRefit) {
  Box b{btVector3(0, 0, 0), 0.5f};
  add(b, kMovers, kStill);
  moveTo(b, btVector3(0.05f, 0, 0));
  ASSERT_EQ(bp.refits(), 1);
  const btVector3 sway[] = {{0.03f, 0, 0}, {0.05f, 0.02f, 0}, {0.05f, -0.02f, 0.02f}, {0.04f, 0, -0.02f}};
  for (const btVector3& at : sway) moveTo(b, at);
  EXPECT_EQ(bp.refits(), 1);
  moveTo(b, btVector3(3, 0, 0));
  EXPECT_EQ(bp.refits(), 2);

  const int before = bp.refits();
  for (int i = 1; i <= 100; ++i) moveTo(b, btVector3(3 + 0.04f * i, (i % 4 < 2 ? 0.01f : -0.01f), 0));
  EXPECT_LE(bp.refits() - before, 12);
}

// Movers walking at random among still boxes: after each step every box pair that overlaps is
// a pair, no pair joins two movers, and a mover that walked away from everything has none.
TEST_F(BroadphaseTest, EveryOverlapIsAPairWhileBoxesWander) {
  std::vector<Box> still, movers;
  still.reserve(25);
  movers.reserve(6);
  for (int x = 0; x < 5; ++x)
    for (int z = 0; z < 5; ++z) still.push_back({btVector3(2.f * x, 0, 2.f * z), 0.6f});
  for (int i = 0; i < 6; ++i) movers.push_back({btVector3(1.f + i, 0, 1.f + i), 0.4f});
  for (Box& b : still) add(b, kStill, kMovers);
  for (Box& b : movers) add(b, kMovers, kStill);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> step(-0.15f, 0.15f);
  for (int s = 0; s < 400; ++s) {
    for (Box& m : movers) moveTo(m, m.centre + btVector3(step(rng), 0.2f * step(rng), step(rng)));
    bp.calculateOverlappingPairs(nullptr);
    for (const Box& m : movers) {
      for (const Box& o : still) {
        const bool overlap = TestAabbAgainstAabb2(m.lo(), m.hi(), o.lo(), o.hi());
        ASSERT_TRUE(!overlap || paired(m, o)) << "step " << s;
      }
      for (const Box& o : movers) ASSERT_FALSE(&o != &m && paired(m, o));
    }
  }
  Box& away = movers[0];
  moveTo(away, btVector3(50, 0, 50));
  bp.calculateOverlappingPairs(nullptr);
  for (const Box& o : still) EXPECT_FALSE(paired(away, o));
}

}  // namespace

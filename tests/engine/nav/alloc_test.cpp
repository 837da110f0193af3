// Agent updates in the steady state allocate nothing: counted with a replaced
// global operator new and with the navigation library's own count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/nav/nav_internal.h"
#include "tests/engine/nav/nav_scene.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};
}  // namespace

// GCC cannot see that this replacement new and delete belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (g_counting) ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace navtest {
namespace {

// One row of walkers, and four close rows: a crowd where the neighbour searches are cut and
// walkers take turns at the crowd's full update.
TEST(NavAllocation, AgentFramesAllocateNothing) {
  for (const int rows : {1, 4}) {
    NavScene s;
    s.ground(Vec3(0), Vec3(40, 0, 40));
    for (int i = 0; i < 6; ++i) s.boxObstacle(Vec3(-10.0f + 4 * i, 0.5f, 0), Vec3(1.5f, 1, 1.5f));
    const long beforeBuild = engine::Navigation::libraryAllocations();
    ASSERT_TRUE(s.surface->build());
    ASSERT_GT(engine::Navigation::libraryAllocations(), beforeBuild);  // the count sees the library
    std::vector<engine::NavMeshAgent*> walkers;
    for (int row = 0; row < rows; ++row)
      for (int i = 0; i < 20; ++i) {
        const float z = 12.0f + 1.1f * static_cast<float>(row);
        auto* a = s.agent(Vec3(-15.0f + 1.5f * i, 0, -z));
        a->setDestination(Vec3(15.0f - 1.5f * i, 0, z));
        walkers.push_back(a);
      }
    auto* mover = s.agent(Vec3(0, 0, -5));
    mover->setVelocity(Vec3(1, 0, 0));
    s.frames(60);  // paths found, crowd settled into walking

    g_allocs = 0;
    const long libraryBefore = engine::Navigation::libraryAllocations();
    bool cut = false;
    int glided = 0;
    g_counting = true;
    for (int i = 0; i < 120; ++i) {
      mover->move(Vec3(0, 0, 0.03f));
      s.world.frame(1 / 60.f);
      for (auto* a : walkers)
        cut = cut || engine::NavWorld::of(s.world).crowdAgent(*a)->params.collisionQueryRange < 12 * a->radius;
      glided += engine::NavWorld::of(s.world).gliding();
    }
    g_counting = false;
    EXPECT_EQ(g_allocs.load(), 0) << rows << " rows";
    EXPECT_EQ(engine::Navigation::libraryAllocations(), libraryBefore) << rows << " rows";
    int moving = 0;
    for (auto* a : walkers) moving += engine::math::magnitude(a->velocity()) > 0.5f ? 1 : 0;
    EXPECT_GT(moving, 10 * rows) << rows << " rows";  // the frames did real work
    EXPECT_EQ(cut, rows > 1);
    EXPECT_EQ(glided > 0, rows > 1);  // crowded walkers took turns at the full update
  }
}

}  // namespace
}  // namespace navtest

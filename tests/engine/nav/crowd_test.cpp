// How the crowd spends its work when agents pack tight: what each agent's neighbour search
// and avoidance are set to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/nav/nav_internal.h"
#include "tests/engine/nav/nav_scene.h"

namespace navtest {
namespace {

constexpr float kRadius = 0.4f;
constexpr float kFullReach = 12 * kRadius;

struct Search {
  float reach;
  bool avoids;
};

Search searchOf(NavScene& s, engine::NavMeshAgent& a) {
  const dtCrowdAgent* ag = engine::NavWorld::of(s.world).crowdAgent(a);
  if (!ag) return {-1, false};
  return {ag->params.collisionQueryRange, (ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) != 0};
}

// A square of agents `spacing` apart around `centre`, each sent 3 m on (or, not steered, left
// for the game to move).
std::vector<engine::NavMeshAgent*> pack(NavScene& s, int side, float spacing, const Vec3& centre, bool steered) {
  std::vector<engine::NavMeshAgent*> out;
  const float first = -0.5f * spacing * static_cast<float>(side - 1);
  for (int i = 0; i < side * side; ++i) {
    const Vec3 at = centre + Vec3(first + spacing * static_cast<float>(i % side), 0,
                                  first + spacing * static_cast<float>(i / side));
    out.push_back(s.agent(at, kRadius));
    if (steered) out.back()->setDestination(at + Vec3(0, 0, 3));
  }
  return out;
}

// With more agents in reach than Detour's neighbour search looks at (32), a steered agent
// searches a shorter reach and samples no avoidance; with no more than that on the
// whole surface, however tight, for an agent standing apart from a crowd and for agents the
// game moves (they search nothing), the settings are the full ones.
TEST(CrowdWork, OnlyAgentsWithMoreNeighboursInReachThanTheSearchLooksAtSearchLess) {
  struct Case {
    std::string name;
    int side;
    bool steered, loneAgent, centreThinned;
  };
  const Case cases[] = {
      {"25 packed, one apart: 26 on the surface", 5, true, true, false},
      {"36 packed, no one apart", 6, true, false, true},
      {"49 packed, one apart", 7, true, true, true},
      {"49 packed and moved by the game", 7, false, false, false},
  };
  for (const Case& c : cases) {
    NavScene s;
    s.ground(Vec3(0), Vec3(60, 0, 60));
    ASSERT_TRUE(s.surface->build());
    const auto packed = pack(s, c.side, 0.9f, Vec3(-10, 0, 0), c.steered);
    engine::NavMeshAgent* lone = nullptr;
    if (c.loneAgent) {
      lone = s.agent(Vec3(20, 0, 20), kRadius);
      lone->setDestination(Vec3(20, 0, 25));
    }
    s.frames(2);
    const Search centre = searchOf(s, *packed[packed.size() / 2]);
    if (c.centreThinned) {
      EXPECT_LT(centre.reach, 0.75f * kFullReach) << c.name;
      EXPECT_GE(centre.reach, 3 * kRadius) << c.name;
      EXPECT_FALSE(centre.avoids) << c.name;
    } else {
      EXPECT_FLOAT_EQ(centre.reach, kFullReach) << c.name;
      EXPECT_TRUE(centre.avoids) << c.name;
    }
    if (lone) {
      const Search apart = searchOf(s, *lone);
      EXPECT_FLOAT_EQ(apart.reach, kFullReach) << c.name;
      EXPECT_TRUE(apart.avoids) << c.name;
    }
  }
}

}  // namespace
}  // namespace navtest

// Crowded agents take turns at the crowd's full update and glide in between: they still get
// where they are sent, keep apart about as well as with a full update every frame, stay on the
// mesh and stop short of their goals; below the crowd rule nothing changes at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/nav/nav_internal.h"
#include "tests/engine/nav/nav_scene.h"

namespace navtest {
namespace {

constexpr float kRadius = 0.4f;
constexpr float kStop = 0.2f;

struct Layout {
  std::string name;
  std::vector<Vec3> from, to;
  float seconds;
};

struct Walk {
  int arrived = 0;      // agents within reach of their stopping point at the end
  float overlap = 0;    // how deep agents stand inside one another, summed over pairs, per agent-frame
  float overshoot = 0;  // farthest any agent got past its stopping point, along its way
  int offMesh = 0;      // agent-frames off the mesh
  long glided = 0;      // agent-frames spent outside the crowd's update
  std::vector<Vec3> end;
};

void block(Layout& l, int side, const Vec3& centre, const Vec3& way, float spacing = 1) {
  for (int i = 0; i < side * side; ++i) {
    const Vec3 at = centre + spacing * Vec3(static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1), 0,
                                            static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1));
    l.from.push_back(at);
    l.to.push_back(at + way);
  }
}

// Like a packed field of wanderers: each sent 1.5 to 3 m in its own direction.
Layout field(int n, float half, unsigned seed) {
  Layout l{"a packed field of wanderers", {}, {}, 8};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(-half, half), turn(0, 6.2831853f), far(1.5f, 3);
  for (int i = 0; i < n; ++i) {
    const Vec3 p(at(rng), 0, at(rng));
    const float a = turn(rng), d = far(rng);
    l.from.push_back(p);
    l.to.push_back(p + d * Vec3(std::cos(a), 0, std::sin(a)));
  }
  return l;
}

Walk walk(const Layout& l, unsigned sliceFrames) {
  NavScene s;
  s.ground(Vec3(0), Vec3(40, 0, 40));
  EXPECT_TRUE(s.surface->build());
  engine::NavWorld& nav = engine::NavWorld::of(s.world);
  nav.sliceFrames = sliceFrames;
  std::vector<engine::NavMeshAgent*> agents;
  for (size_t i = 0; i < l.from.size(); ++i) {
    agents.push_back(s.agent(l.from[i], kRadius));
    agents.back()->stoppingDistance = kStop;
    agents.back()->speed = 2.2f;
    agents.back()->acceleration = 6;
    agents.back()->setDestination(l.to[i]);
  }
  Walk w;
  const int frames = static_cast<int>(l.seconds * 60);
  for (int f = 0; f < frames; ++f) {
    s.world.frame(1 / 60.f);
    w.glided += nav.gliding();
    for (size_t i = 0; i < agents.size(); ++i) {
      const Vec3 p = agents[i]->transform().position();
      if (!onMesh(p)) ++w.offMesh;
      const Vec3 way = engine::math::normalized(l.to[i] - l.from[i]);
      w.overshoot = std::max(w.overshoot, glm::dot(p - l.to[i], way) + kStop);
      for (size_t j = i + 1; j < agents.size(); ++j) {
        const Vec3 q = agents[j]->transform().position();
        w.overlap += std::max(0.0f, 2 * kRadius - std::hypot(p.x - q.x, p.z - q.z));
      }
    }
  }
  w.overlap /= static_cast<float>(frames * static_cast<int>(agents.size()));
  for (size_t i = 0; i < agents.size(); ++i) {
    const Vec3 p = agents[i]->transform().position();
    w.end.push_back(p);
    if (std::hypot(p.x - l.to[i].x, p.z - l.to[i].z) <= kStop + 0.3f) ++w.arrived;
  }
  return w;
}

// Packed fields like the game's: over a few of them, the turns and glides (most agent-frames)
// get about as many agents to their goals, with about as little overlap, as a full update every
// frame; no agent leaves the mesh, and none runs past its stop farther than the crowd's pushing
// takes agents with full updates.
TEST(CrowdGlide, CrowdedAgentsWalkAboutAsWellAsWithAFullUpdateEveryFrame) {
  Walk full, sliced;
  long agentFrames = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    const Layout l = field(150, 7, seed);
    const Walk f = walk(l, 1), w = walk(l, engine::NavWorld::kSliceFrames);
    agentFrames += static_cast<long>(l.from.size()) * static_cast<long>(l.seconds * 60);
    EXPECT_EQ(f.glided, 0) << seed;
    full.arrived += f.arrived, sliced.arrived += w.arrived;
    full.overlap += f.overlap, sliced.overlap += w.overlap;
    full.overshoot = std::max(full.overshoot, f.overshoot), sliced.overshoot = std::max(sliced.overshoot, w.overshoot);
    full.offMesh += f.offMesh, sliced.offMesh += w.offMesh;
    sliced.glided += w.glided;
  }
  EXPECT_GT(sliced.glided, agentFrames / 3);
  EXPECT_GE(sliced.arrived, 0.85 * full.arrived);
  EXPECT_LE(sliced.overlap, 1.3f * full.overlap);
  EXPECT_LE(sliced.overshoot, full.overshoot + 0.5f);
  EXPECT_EQ(full.offMesh, 0);
  EXPECT_EQ(sliced.offMesh, 0);
}

// Agents held still in a packed crowd take turns at the full update like walkers, and stand
// where they are in between.
TEST(CrowdGlide, AgentsHeldStillInACrowdTakeTurnsAndStayPut) {
  NavScene s;
  s.ground(Vec3(0), Vec3(40, 0, 40));
  ASSERT_TRUE(s.surface->build());
  engine::NavWorld& nav = engine::NavWorld::of(s.world);
  Layout l{"held still", {}, {}, 0};
  block(l, 12, Vec3(0), Vec3(3, 0, 0));
  std::vector<engine::NavMeshAgent*> agents;
  for (size_t i = 0; i < l.from.size(); ++i) {
    agents.push_back(s.agent(l.from[i], kRadius));
    agents.back()->setDestination(l.to[i]);
    agents.back()->stop();
  }
  long glided = 0;
  for (int f = 0; f < 20; ++f) {
    s.frames(1);
    glided += nav.gliding();
  }
  EXPECT_GT(glided, 20 * static_cast<long>(agents.size()) / 2);
  for (size_t i = 0; i < agents.size(); ++i)
    EXPECT_LT(std::hypot(agents[i]->transform().position().x - l.from[i].x,
                         agents[i]->transform().position().z - l.from[i].z),
              0.05f)
        << i;
}

// Gliding agents that face their way make no turn; one turned away by the game, or sent another
// way by a new velocity, turns back on its very next frame, glide or not.
TEST(CrowdGlide, GlidingAgentsTurnWhenTheirFacingOrHeadingChanges) {
  NavScene s;
  s.ground(Vec3(0), Vec3(40, 0, 40));
  ASSERT_TRUE(s.surface->build());
  engine::NavWorld& nav = engine::NavWorld::of(s.world);
  Layout l{"marching east", {}, {}, 0};
  block(l, 12, Vec3(-8, 0, 0), Vec3(14, 0, 0));
  std::vector<engine::NavMeshAgent*> agents;
  for (size_t i = 0; i < l.from.size(); ++i) {
    agents.push_back(s.agent(l.from[i], kRadius));
    agents.back()->speed = 2;
    agents.back()->setDestination(l.to[i]);
  }
  s.frames(90);
  const engine::Quat north = engine::math::lookRotation(Vec3(0, 0, 1));
  const auto turnedFrom = [](engine::NavMeshAgent* a, const engine::Quat& q) {
    return engine::math::angle(a->transform().rotation(), q);
  };
  for (engine::NavMeshAgent* a : agents) a->transform().setRotation(north);
  s.frames(1);
  ASSERT_GT(nav.gliding(), static_cast<int>(agents.size()) / 2);
  for (size_t i = 0; i < agents.size(); ++i)
    if (engine::math::magnitude(agents[i]->velocity()) > 0.1f) {
      EXPECT_GT(turnedFrom(agents[i], north), 1.0f) << i;
    }
  s.frames(60);  // facing their way again
  const engine::Quat south = engine::math::lookRotation(Vec3(0, 0, -1));
  for (engine::NavMeshAgent* a : agents) {
    const Vec3 v = a->velocity();
    a->setVelocity(engine::math::magnitude(v) * Vec3(0, 0, -1));
  }
  std::vector<engine::Quat> before;
  for (engine::NavMeshAgent* a : agents) before.push_back(a->transform().rotation());
  s.frames(1);
  ASSERT_GT(nav.gliding(), static_cast<int>(agents.size()) / 2);
  for (size_t i = 0; i < agents.size(); ++i)
    if (engine::math::magnitude(agents[i]->velocity()) > 0.1f) {
      EXPECT_LT(turnedFrom(agents[i], south), engine::math::angle(before[i], south) - 1.0f) << i;
    }
}

// With no more agents on the surface than the neighbour search looks at, or with more but
// never that many around one agent, no one glides and every frame is as with no turns at all.
TEST(CrowdGlide, BelowTheCrowdRuleEveryFrameIsTheSame) {
  Layout block25{"25 packed", {}, {}, 3};
  block(block25, 5, Vec3(-4, 0, 0), Vec3(5, 0, 2));
  Layout apart{"two groups of 20 far apart", {}, {}, 3};
  block(apart, 4, Vec3(-14, 0, -14), Vec3(3, 0, 0));
  block(apart, 4, Vec3(14, 0, 14), Vec3(-3, 0, 0));
  block(apart, 2, Vec3(-14, 0, -8), Vec3(0, 0, -3));
  block(apart, 2, Vec3(14, 0, 8), Vec3(0, 0, 3));
  for (const Layout& l : {block25, apart}) {
    const Walk f = walk(l, 1), w = walk(l, engine::NavWorld::kSliceFrames);
    EXPECT_EQ(w.glided, 0) << l.name;
    ASSERT_EQ(f.end.size(), w.end.size());
    for (size_t i = 0; i < f.end.size(); ++i) {
      EXPECT_EQ(f.end[i].x, w.end[i].x) << l.name << " agent " << i;
      EXPECT_EQ(f.end[i].z, w.end[i].z) << l.name << " agent " << i;
    }
  }
}

}  // namespace
}  // namespace navtest

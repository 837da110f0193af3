#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math.h"
#include "tests/engine/nav/nav_scene.h"

namespace navtest {
namespace {

using engine::math::distance;

float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct AgentWorld : ::testing::Test {
  NavScene s;
  void SetUp() override { s.ground(Vec3(0), Vec3(20, 0, 20)); }
};

TEST_F(AgentWorld, MoveByOffsetStopsAtTheEdgeAndSlidesAlongIt) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(0));
  ASSERT_TRUE(a->isOnNavMesh());
  // Straight into the edge at x = 10 (walkable up to 9.5).
  for (int i = 0; i < 100; ++i) a->move(Vec3(0.2f, 0.5f, 0));
  Vec3 p = a->transform().position();
  // Rounded inward to whole cells: never past 9.5, at most two cells short.
  EXPECT_LE(p.x, 9.5f + 0.01f);
  EXPECT_GT(p.x, 9.5f - 2 * s.surface->cellSize - 0.01f);
  EXPECT_NEAR(p.y, 0, 0.15f);
  EXPECT_TRUE(onMesh(p));
  // Diagonally against the same edge: x stays, z keeps going.
  for (int i = 0; i < 20; ++i) a->move(Vec3(0.2f, 0, 0.2f));
  const Vec3 q = a->transform().position();
  EXPECT_NEAR(q.x, p.x, 0.05f);
  EXPECT_NEAR(q.z, 4, 0.1f);
  EXPECT_TRUE(onMesh(q));
}

TEST_F(AgentWorld, MoveByOffsetDoesNotCrossACarvedObstacle) {
  s.boxObstacle(Vec3(3, 0.5f, 0), Vec3(1, 1, 20));
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(0));
  for (int i = 0; i < 60; ++i) {
    a->move(Vec3(0.25f, 0, 0));
    s.frames(1);
  }
  EXPECT_NEAR(a->transform().position().x, 2, 0.26f);
  EXPECT_TRUE(onMesh(a->transform().position()));
}

TEST_F(AgentWorld, ArrivesRoundAnObstacleWithinStoppingDistance) {
  s.boxObstacle(Vec3(0, 0.5f, 0), Vec3(1, 1, 8));
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(-5, 0, 0));
  a->stoppingDistance = 0.5f;
  const Vec3 goal(5, 0, 0);
  ASSERT_TRUE(a->setDestination(goal));
  EXPECT_TRUE(a->hasPath());
  float widest = 0;
  bool stayedOff = true;
  const bool arrived = s.runUntil(15, [&] {
    const Vec3 p = a->transform().position();
    widest = std::max(widest, std::abs(p.z));
    stayedOff = stayedOff && !(std::abs(p.x) < 0.5f && std::abs(p.z) < 4);
    return (a->remainingDistance() <= a->stoppingDistance && engine::math::magnitude(a->velocity()) < 0.05f);
  });
  ASSERT_TRUE(arrived);
  EXPECT_LE(flatDistance(a->transform().position(), goal), 0.5f + 0.05f);
  EXPECT_GT(flatDistance(a->transform().position(), goal), 0.2f);  // stopped short, not on the goal
  EXPECT_GT(widest, 4);
  EXPECT_TRUE(stayedOff);
  EXPECT_TRUE(a->hasPath());
  // It faces the way it walked (toward +x, give or take the last turn).
  EXPECT_GT(a->transform().forward().x, 0.5f);
}

TEST_F(AgentWorld, StopHoldsTheAgentAndResumeGoesOn) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(-8, 0, 0));
  a->setDestination(Vec3(8, 0, 0));
  s.frames(30);
  a->stop();
  s.frames(60);  // enough to brake from full speed
  const Vec3 held = a->transform().position();
  s.frames(30);
  EXPECT_LT(distance(a->transform().position(), held), 0.01f);
  EXPECT_TRUE(a->hasPath());
  a->resume();
  EXPECT_TRUE(s.runUntil(10, [&] { return flatDistance(a->transform().position(), Vec3(8, 0, 0)) < 0.1f; }));
}

TEST_F(AgentWorld, ResetPathClearsItAndTheAgentStays) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(-8, 0, 0));
  a->setDestination(Vec3(8, 0, 0));
  s.frames(30);
  a->resetPath();
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0);
  const Vec3 at = a->transform().position();
  s.frames(60);
  EXPECT_LT(distance(a->transform().position(), at), 1e-4f);
  EXPECT_EQ(a->velocity(), Vec3(0));
}

TEST_F(AgentWorld, SetVelocityWithoutPathGlidesAndSlowsDown) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(0));
  a->acceleration = 2;
  a->setVelocity(Vec3(2, 0, 0));
  s.frames(60);
  // From 2 m/s braking at 2 m/s^2: 1 m in the second it takes.
  EXPECT_NEAR(a->transform().position().x, 1, 0.1f);
  EXPECT_NEAR(engine::math::magnitude(a->velocity()), 0, 1e-4f);
}

TEST_F(AgentWorld, AgentsSentToOnePointKeepApart) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(-6, 0, -1), 0.4f);
  auto* b = s.agent(Vec3(-6, 0, 1), 0.4f);
  a->setDestination(Vec3(5, 0, 0));
  b->setDestination(Vec3(5, 0, 0));
  s.frames(600);
  EXPECT_LT(flatDistance(a->transform().position(), Vec3(5, 0, 0)), 1.5f);
  EXPECT_LT(flatDistance(b->transform().position(), Vec3(5, 0, 0)), 1.5f);
  const float near = flatDistance(a->transform().position(), b->transform().position());
  EXPECT_GT(near, 0.8f * 0.9f);

  // A bigger radius, set while they stand there, pushes them further apart.
  a->radius = b->radius = 1.2f;
  s.frames(300);
  const float far = flatDistance(a->transform().position(), b->transform().position());
  EXPECT_GT(far, 2.4f * 0.9f);
}

TEST_F(AgentWorld, AnAgentMovedByOffsetIsAnObstacleTheCrowdDoesNotPush) {
  ASSERT_TRUE(s.surface->build());
  auto* mover = s.agent(Vec3(0, 0, 0), 0.5f);
  auto* walker = s.agent(Vec3(-6, 0, 0), 0.5f);
  walker->setDestination(Vec3(0, 0, 0));  // right where the mover stands
  float closest = 100;
  for (int i = 0; i < 300; ++i) {
    mover->move(Vec3(0, 0, i % 120 < 60 ? 0.01f : -0.01f));  // shuffles on the spot
    s.frames(1);
    closest = std::min(closest, flatDistance(mover->transform().position(), walker->transform().position()));
  }
  EXPECT_GT(closest, 0.9f);
  EXPECT_NEAR(mover->transform().position().x, 0, 1e-3f);
  EXPECT_NEAR(mover->transform().position().z, 0.6f,
              1e-3f);  // only its own moves: 60 up, 60 down, 60 up, 60 down, 60 up
}

// Moved by the game for a while (an obstacle only), then given a path: it walks it, and the
// crowd keeps it apart from an agent standing on the way.
TEST_F(AgentWorld, AnAgentMovedByOffsetThenGivenAPathWalksIt) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(-6, 0, 0), 0.5f);
  auto* blocker = s.agent(Vec3(0, 0, 0), 0.5f);
  blocker->setDestination(Vec3(0, 0, 0));
  for (int i = 0; i < 30; ++i) {
    a->move(Vec3(0.02f, 0, 0));
    s.frames(1);
  }
  EXPECT_NEAR(a->transform().position().x, -5.4f, 1e-3f);
  a->setDestination(Vec3(6, 0, 0));
  float closest = 100;
  for (int i = 0; i < 600; ++i) {
    s.frames(1);
    closest = std::min(closest, flatDistance(a->transform().position(), blocker->transform().position()));
  }
  EXPECT_LT(flatDistance(a->transform().position(), Vec3(6, 0, 0)), 0.2f);
  EXPECT_GT(closest, 0.9f);
}

TEST_F(AgentWorld, AgentsMadeBeforeTheMeshArePlacedOnceItIsBuilt) {
  auto* a = s.agent(Vec3(2, 3, 2));
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->move(Vec3(1, 0, 0)));
  EXPECT_TRUE(a->setDestination(Vec3(-4, 0, -4)));  // kept until placed
  s.frames(5);
  EXPECT_EQ(a->transform().position(), Vec3(2, 3, 2));
  ASSERT_TRUE(s.surface->build());
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform().position().y, 0, 0.15f);
  EXPECT_TRUE(s.runUntil(10, [&] { return flatDistance(a->transform().position(), Vec3(-4, 0, -4)) < 0.1f; }));
}

TEST_F(AgentWorld, RebuildKeepsAgentsAndTheirDestinations) {
  auto* wall = s.boxObstacle(Vec3(0, 0.5f, 1), Vec3(1, 1, 18));
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(-5, 0, 0));
  a->setDestination(Vec3(5, 0, 0));
  s.frames(30);
  EXPECT_GT(a->remainingDistance(), 14);
  wall->setEnabled(false);
  s.surface->rebuild();
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(a->hasPath());
  s.frames(2);
  EXPECT_LT(a->remainingDistance(), 11);
}

TEST_F(AgentWorld, DisabledAgentStaysAndIsPlacedOnTheMeshWhenEnabled) {
  s.boxObstacle(Vec3(0, 0.5f, 0), Vec3(2, 1, 2));
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(-5, 0, 0));
  a->setDestination(Vec3(5, 0, 0));
  s.frames(10);
  a->setEnabled(false);
  const Vec3 at = a->transform().position();
  s.frames(30);
  EXPECT_EQ(a->transform().position(), at);
  EXPECT_FALSE(a->move(Vec3(1, 0, 0)));
  EXPECT_FALSE(a->hasPath());
  // Put into the obstacle while disabled; enabling places it at the nearest mesh point.
  a->transform().setPosition(Vec3(0.3f, 0, 0));
  a->setEnabled(true);
  ASSERT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform().position().x, 1.5f, 0.3f);
  EXPECT_TRUE(onMesh(a->transform().position()));
}

TEST_F(AgentWorld, WarpAndTeleportPlaceTheAgentOnTheMesh) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(0));
  a->setDestination(Vec3(8, 0, 8));
  EXPECT_TRUE(a->warp(Vec3(-8, 1, -8)));
  EXPECT_NEAR(distance(a->transform().position(), Vec3(-8, 0, -8)), 0, 0.15f);
  EXPECT_TRUE(a->hasPath());
  EXPECT_FALSE(a->warp(Vec3(100, 0, 0)));  // nowhere near a mesh
  EXPECT_FALSE(a->isOnNavMesh());
  // Moving the transform directly counts as a warp.
  a->transform().setPosition(Vec3(3, 0, 3));
  EXPECT_TRUE(a->warp(Vec3(3, 0, 3)));
  a->transform().setPosition(Vec3(-3, 0, 3));
  s.frames(1);
  EXPECT_LT(flatDistance(a->transform().position(), Vec3(-3, 0, 3)), 0.2f);
}

// An agent notices its transform moving under it however it moves: set directly, or carried by
// a parent the game moves.
TEST_F(AgentWorld, ATransformMovedByItsParentCountsAsATeleport) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(0));
  auto* carrier = s.world.create("Carrier");
  a->transform().setParent(&carrier->transform());
  s.frames(2);
  ASSERT_LT(flatDistance(a->transform().position(), Vec3(0)), 0.05f);
  a->setDestination(Vec3(0, 0, 6));  // walking and turning toward its way
  s.frames(3);
  carrier->transform().setPosition(Vec3(4, 0, -2));
  a->resetPath();
  s.frames(1);
  EXPECT_LT(flatDistance(a->nextPosition(), Vec3(4, 0, -2)), 0.1f);
  EXPECT_TRUE(a->move(Vec3(1, 0, 0)));
  carrier->transform().setPosition(Vec3(-4, 0, 3));
  EXPECT_TRUE(a->move(Vec3(0, 0, 0)));
  EXPECT_LT(flatDistance(a->nextPosition(), Vec3(-3, 0, 3)), 0.1f);
}

TEST_F(AgentWorld, DestroyingTheSurfaceLeavesAgentsWaiting) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(0));
  a->setDestination(Vec3(5, 0, 0));
  s.world.destroy(&s.surface->gameObject());
  s.frames(2);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  const Vec3 at = a->transform().position();
  s.frames(10);
  EXPECT_EQ(a->transform().position(), at);
}

TEST_F(AgentWorld, DestinationOffTheMeshIsRefused) {
  ASSERT_TRUE(s.surface->build());
  auto* a = s.agent(Vec3(0));
  EXPECT_FALSE(a->setDestination(Vec3(50, 0, 0)));
  EXPECT_FALSE(a->hasPath());
}

}  // namespace
}  // namespace navtest

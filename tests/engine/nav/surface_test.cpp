#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/engine/nav/nav_scene.h"

namespace navtest {
namespace {

using engine::Navigation;
using engine::NavPath;

TEST(NavSurface, BuildsOnlyFromLayersInItsMask) {
  struct Case {
    int mask;
    bool nearOrigin, farAway;
  };
  // Ground on layer 9 around the origin, ground on layer 0 around x = 30.
  const Case cases[] = {
      {1 << 9, true, false},
      {1 << 0, false, true},
      {(1 << 9) | 1, true, true},
      {1 << 5, false, false},
  };
  for (const Case& c : cases) {
    NavScene s;
    s.ground(Vec3(0), Vec3(10, 0, 10), 9);
    s.ground(Vec3(30, 0, 0), Vec3(10, 0, 10), 0);
    s.surface->layerMask = c.mask;
    EXPECT_EQ(s.surface->build(), c.nearOrigin || c.farAway) << "mask " << c.mask;
    Vec3 out;
    EXPECT_EQ(Navigation::samplePosition(Vec3(0, 0.2f, 0), 0.5f, out), c.nearOrigin) << "mask " << c.mask;
    EXPECT_EQ(Navigation::samplePosition(Vec3(30, 0.2f, 0), 0.5f, out), c.farAway) << "mask " << c.mask;
  }
}

// Geometry far beyond any level (a designer's slip of a few zeros) builds no mesh and
// leaves the world as it was, rather than asking for a grid that cannot exist.
TEST(NavSurface, GeometryBeyondAnyLevelBuildsNoMesh) {
  for (float far : {5e5f, 1e30f}) {
    NavScene s;
    s.ground(Vec3(0), Vec3(10, 0, 10));
    s.ground(Vec3(far, 0, 0), Vec3(10, 0, 10));
    EXPECT_FALSE(s.surface->build()) << far;
    Vec3 out;
    EXPECT_FALSE(Navigation::samplePosition(Vec3(0, 0.2f, 0), 0.5f, out)) << far;
  }
}

TEST(NavSurface, InactiveOrDisabledGeometryIsLeftOut) {
  NavScene s;
  s.ground(Vec3(0), Vec3(10, 0, 10));
  s.ground(Vec3(20, 0, 0), Vec3(10, 0, 10))->setEnabled(false);
  s.ground(Vec3(-20, 0, 0), Vec3(10, 0, 10))->gameObject().setActive(false);
  ASSERT_TRUE(s.surface->build());
  EXPECT_TRUE(onMesh(Vec3(0)));
  EXPECT_FALSE(onMesh(Vec3(20, 0, 0)));
  EXPECT_FALSE(onMesh(Vec3(-20, 0, 0)));
}

TEST(NavSurface, WalkableAreaKeepsAnAgentRadiusFromTheEdge) {
  NavScene s;
  s.ground(Vec3(0), Vec3(10, 0, 10));
  s.surface->agentRadius = 1;
  ASSERT_TRUE(s.surface->build());
  Vec3 out;
  ASSERT_TRUE(Navigation::samplePosition(Vec3(5, 0, 0), 2, out));
  EXPECT_NEAR(out.x, 4, s.surface->cellSize + 0.01f);
  EXPECT_NEAR(out.y, 0, 0.15f);
}

TEST(NavSurface, NothingWalkableGivesNoMesh) {
  NavScene s;
  EXPECT_FALSE(s.surface->build());
  EXPECT_FALSE(s.surface->hasMesh());
  Vec3 out;
  EXPECT_FALSE(Navigation::samplePosition(Vec3(0), 10, out));
}

TEST(NavSurface, DiscPlaneAndTriangleShapesAreWalkable) {
  NavScene s;
  auto* disc = s.world.create("Disc");
  disc->layer = kNavLayer;
  auto* d = disc->addComponent<engine::NavGeometry>();
  d->shape = engine::NavShape::Disc;
  d->radius = 5;

  auto* plane = s.world.create("Plane");
  plane->layer = kNavLayer;
  plane->transform().setPosition(Vec3(20, 1, 0));
  auto* p = plane->addComponent<engine::NavGeometry>();
  p->shape = engine::NavShape::Plane;
  p->size = Vec3(6, 0, 6);

  auto* tri = s.world.create("Triangles");
  tri->layer = kNavLayer;
  tri->transform().setPosition(Vec3(-20, 0, 0));
  tri->addComponent<engine::NavGeometry>()->setTriangles(
      {Vec3(-3, 0, -3), Vec3(-3, 0, 3), Vec3(3, 0, 3), Vec3(3, 0, -3)}, {0, 1, 2, 0, 2, 3});

  // Code-fed triangles, here a quad at z = 20.
  s.surface->addTriangles({Vec3(-3, 0, 17), Vec3(-3, 0, 23), Vec3(3, 0, 23), Vec3(3, 0, 17)}, {0, 1, 2, 0, 2, 3});
  ASSERT_TRUE(s.surface->build());

  EXPECT_TRUE(onMesh(Vec3(0, 0, 3.5f)));   // inside the disc rim less the radius
  EXPECT_FALSE(onMesh(Vec3(0, 0, 4.9f)));  // eroded rim
  EXPECT_TRUE(onMesh(Vec3(20, 1, 0)));
  EXPECT_TRUE(onMesh(Vec3(-20, 0, 0)));
  EXPECT_TRUE(onMesh(Vec3(0, 0, 20)));
}

TEST(NavSurface, TallGeometryOnTheLayerBlocksTheWay) {
  NavScene s;
  s.ground(Vec3(0), Vec3(20, 0, 20));
  auto* wall = s.world.create("Wall");
  wall->layer = kNavLayer;
  auto* g = wall->addComponent<engine::NavGeometry>();
  g->size = Vec3(1, 2, 20);
  g->center = Vec3(0, 1, 0);
  ASSERT_TRUE(s.surface->build());
  NavPath path;
  ASSERT_TRUE(Navigation::calculatePath(Vec3(-5, 0, 0), Vec3(5, 0, 0), path));
  EXPECT_EQ(path.status, NavPath::Status::Partial);
  EXPECT_LT(path.corners.back().x, 0);
}

TEST(NavSurface, CarvedObstacleIsOffTheMeshAndPathsGoAround) {
  NavScene s;
  s.ground(Vec3(0), Vec3(20, 0, 20));
  s.boxObstacle(Vec3(0, 0.5f, 0), Vec3(1, 1, 8));
  ASSERT_TRUE(s.surface->build());

  Vec3 out;
  EXPECT_FALSE(Navigation::samplePosition(Vec3(0, 0, 2), 0.5f, out));
  EXPECT_TRUE(Navigation::samplePosition(Vec3(0, 0, 6), 0.5f, out));

  NavPath path;
  ASSERT_TRUE(Navigation::calculatePath(Vec3(-5, 0, 0), Vec3(5, 0, 0), path));
  EXPECT_EQ(path.status, NavPath::Status::Complete);
  float widest = 0;
  for (const Vec3& c : path.corners) widest = std::max(widest, std::abs(c.z));
  EXPECT_GT(widest, 4.4f);  // passes the end of the 8 m obstacle plus the radius
  EXPECT_GT(path.length(), 2 * std::sqrt(25.f + 4.4f * 4.4f) - 0.1f);
}

TEST(NavSurface, RotatedAndCylinderObstaclesAreCarved) {
  NavScene s;
  s.ground(Vec3(0), Vec3(30, 0, 30));
  s.boxObstacle(Vec3(-6, 0.5f, 0), Vec3(1, 1, 8), 90);  // lies along x after the turn
  auto* cyl = s.world.create("Post")->addComponent<engine::NavMeshObstacle>();
  cyl->shape = engine::NavObstacleShape::Cylinder;
  cyl->radius = 2;
  cyl->transform().setPosition(Vec3(6, 0.5f, 0));
  ASSERT_TRUE(s.surface->build());

  EXPECT_FALSE(onMesh(Vec3(-9, 0, 0)));
  EXPECT_TRUE(onMesh(Vec3(-6, 0, 2)));
  EXPECT_FALSE(onMesh(Vec3(6, 0, 1.5f)));
  EXPECT_TRUE(onMesh(Vec3(6, 0, 3)));
}

TEST(NavSurface, DisablingAnObstacleAndRebuildingOpensTheWay) {
  NavScene s;
  s.ground(Vec3(0), Vec3(20, 0, 20));
  // A wall from z = -8 to the far edge: the way round is through a gap at z < -8.
  auto* wall = s.boxObstacle(Vec3(0, 0.5f, 1), Vec3(1, 1, 18));
  ASSERT_TRUE(s.surface->build());
  const float around = pathLength(Vec3(-5, 0, 0), Vec3(5, 0, 0));
  EXPECT_GT(around, 18);

  wall->setEnabled(false);
  EXPECT_NEAR(pathLength(Vec3(-5, 0, 0), Vec3(5, 0, 0)), around, 0.01f);  // nothing changes before the rebuild
  s.surface->rebuild();
  EXPECT_NEAR(pathLength(Vec3(-5, 0, 0), Vec3(5, 0, 0)), 10, 0.1f);

  wall->setEnabled(true);
  wall->carve = false;
  s.surface->rebuild();
  EXPECT_NEAR(pathLength(Vec3(-5, 0, 0), Vec3(5, 0, 0)), 10, 0.1f);
}

TEST(NavSurface, RaycastStopsAtTheCarvedEdge) {
  NavScene s;
  s.ground(Vec3(0), Vec3(20, 0, 20));
  s.boxObstacle(Vec3(0, 0.5f, 0), Vec3(2, 1, 20));
  ASSERT_TRUE(s.surface->build());
  engine::NavHit hit;
  EXPECT_TRUE(Navigation::raycast(Vec3(-5, 0, 0), Vec3(5, 0, 0), hit));
  EXPECT_NEAR(hit.position.x, -1.5f, 0.3f);  // obstacle half width plus the agent radius
  EXPECT_NEAR(hit.normal.x, -1, 0.01f);
  EXPECT_FALSE(Navigation::raycast(Vec3(-5, 0, 0), Vec3(-5, 0, 5), hit));
  EXPECT_NEAR(hit.position.z, 5, 1e-3f);
}

TEST(NavSurface, MeshGoesWithItsWorld) {
  {
    NavScene s;
    s.ground(Vec3(0), Vec3(10, 0, 10));
    ASSERT_TRUE(s.surface->build());
    EXPECT_TRUE(onMesh(Vec3(0)));
  }
  engine::World fresh;
  EXPECT_FALSE(onMesh(Vec3(0)));
}

// A build of the very same layout reuses the last mesh; any change to the geometry, an
// obstacle or a setting must bake anew, in the same world or a fresh one.
TEST(NavSurface, ABuildOfAChangedLayoutNeverReusesAnEarlierMesh) {
  struct Case {
    const char* change;
    Vec3 probe;
    bool opens;  // the probe is walkable after the change and not before, or the other way
    std::function<void(NavScene&, engine::NavMeshObstacle&, engine::NavGeometry&)> apply;
  };
  const Case cases[] = {
      {"obstacle moved", Vec3(0, 0, 0), true,
       [](NavScene&, engine::NavMeshObstacle& o, engine::NavGeometry&) {
         o.transform().setPosition(Vec3(6, 0.5f, 0));
       }},
      {"ground moved", Vec3(12, 0, 0), true,
       [](NavScene&, engine::NavMeshObstacle&, engine::NavGeometry& g) { g.transform().setPosition(Vec3(5, 0, 0)); }},
      {"agent radius", Vec3(0, 0, 2), false,
       [](NavScene& s, engine::NavMeshObstacle&, engine::NavGeometry&) { s.surface->agentRadius = 2; }},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {  // the second round starts from a reused mesh
      NavScene s;
      engine::NavGeometry* ground = s.ground(Vec3(0), Vec3(20, 0, 20));
      engine::NavMeshObstacle* wall = s.boxObstacle(Vec3(0, 0.5f, 0), Vec3(2, 1, 2));
      ASSERT_TRUE(s.surface->build());
      EXPECT_EQ(onMesh(c.probe), !c.opens) << c.change << " round " << round;
      c.apply(s, *wall, *ground);
      ASSERT_TRUE(s.surface->build());
      EXPECT_EQ(onMesh(c.probe), c.opens) << c.change << " round " << round;
    }
  }
}

// The mesh's heights follow the ground, on level ground at any height and over a ridge
// whose polygons may span both of its slopes.
TEST(NavSurface, MeshHeightsFollowLevelAndSlopedGround) {
  struct Case {
    const char* ground;
    std::vector<Vec3> vertices;
    std::vector<Vec3> probes;  // points on the ground; the mesh lies up to a voxel or two above
  };
  const Case cases[] = {
      {"level at 1", {Vec3(-6, 1, -6), Vec3(-6, 1, 6), Vec3(6, 1, 6), Vec3(6, 1, -6)}, {Vec3(0, 1, 0), Vec3(4, 1, -3)}},
      {"ridge",
       {Vec3(-6, 0, -6), Vec3(-6, 0, 6), Vec3(0, 1.2f, 6), Vec3(0, 1.2f, -6), Vec3(6, 0, 6), Vec3(6, 0, -6)},
       {Vec3(0, 1.2f, 0), Vec3(0, 1.2f, 3), Vec3(-3, 0.6f, 0), Vec3(3, 0.6f, -2)}},
  };
  for (const Case& c : cases) {
    NavScene s;
    std::vector<int> quads = {0, 1, 2, 0, 2, 3};
    if (c.vertices.size() == 6) quads.insert(quads.end(), {3, 2, 4, 3, 4, 5});
    auto* go = s.world.create("Ground");
    go->layer = kNavLayer;
    go->addComponent<engine::NavGeometry>()->setTriangles(c.vertices, quads);
    ASSERT_TRUE(s.surface->build()) << c.ground;
    for (const Vec3& p : c.probes) {
      Vec3 out;
      ASSERT_TRUE(Navigation::samplePosition(p, 1, out)) << c.ground;
      EXPECT_NEAR(out.y, p.y + 0.1f, 0.15f) << c.ground << " at " << p.x << ", " << p.z;
    }
  }
}

}  // namespace
}  // namespace navtest

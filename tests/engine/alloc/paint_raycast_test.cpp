// Painting where a physics ray hits a mesh collider: the hit's point and normal
// and the hit object's paint target are all it takes, and it allocates nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/fx/texture_paint.h"
#include "engine/fx/surface_uv.h"
#include "engine/physics/physics.h"
#include "tests/engine/alloc/alloc_counter.h"
#include "tests/engine/fx/corner_mesh.h"

using namespace engine;

namespace {

TEST(PaintAtRayHit, RayHitsOnAMeshColliderPaintTheFaceThatWasHit) {
  Log::setQuiet(true);
  Physics::applySettings(PhysicsSettings{});
  World world;
  const SurfaceMesh mesh = fxtest::cornerMesh();
  GameObject* box = world.create("Box");
  box->transform().setPosition(Vec3(4, 0, 2));
  box->transform().setEulerAngles(Vec3(0, 180, 0));  // the front face now looks along -z
  box->setActive(false);
  auto* collider = box->addComponent<MeshCollider>();
  collider->setMesh(mesh.positions, std::vector<int>(mesh.indices.begin(), mesh.indices.end()));
  auto* target = box->addComponent<PaintTarget>();
  target->width = target->height = 64;
  box->setActive(true);
  setPaintSurface(*target, mesh);
  world.frame(1 / 60.f);

  PaintBrush brush;
  brush.scale = 0.05f;
  brush.hardness = 1;
  brush.channel = 0;
  RaycastHit hit;
  auto paintAlong = [&](const Vec3& from, const Vec3& dir) {
    if (!Physics::raycast(from, dir, 20, kAllLayers, hit)) return false;
    return Painter::paint(hit.point, hit.normal, brush, hit.collider->getComponent<PaintTarget>());
  };
  const Image& img = *target->image();
  auto red = [&](Vec2 uv) {
    const int x = static_cast<int>(uv.x * img.width), y = static_cast<int>(uv.y * img.height);
    return img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  };

  // Local (0.25, 1, 0.5) on the top is world (3.75, 1, 1.5); local (0.5, 0.5, 1) on the front is (3.5, 0.5, 1).
  ASSERT_TRUE(paintAlong(Vec3(3.75f, 5, 1.5f), Vec3(0, -1, 0)));
  EXPECT_EQ(red({0.125f, 0.5f}), 255);
  EXPECT_EQ(red({0.75f, 0.5f}), 0);
  alloctest::startCounting();
  const bool front = paintAlong(Vec3(3.5f, 0.5f, -5), Vec3(0, 0, 1));
  const long allocs = alloctest::stopCounting();
  ASSERT_TRUE(front);
  EXPECT_EQ(allocs, 0);
  EXPECT_EQ(red({0.75f, 0.5f}), 255);
  // A ray that misses the box paints nothing.
  EXPECT_FALSE(paintAlong(Vec3(8, 5, 1.5f), Vec3(0, -1, 0)));
  Log::setQuiet(false);
}

}  // namespace

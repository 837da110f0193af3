#include "engine/fx/surface_uv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "engine/core/world.h"
#include "engine/fx/texture_paint.h"
#include "tests/engine/fx/corner_mesh.h"

using namespace engine;

namespace {

TEST(SurfaceUV, PointAndNormalPickTheFaceAndItsCoordinates) {
  const SurfaceMesh mesh = fxtest::cornerMesh();
  struct Case {
    Vec3 point, normal;
    bool found;
    Vec2 uv;
  } cases[] = {
      {{0.5f, 1, 0.5f}, {0, 1, 0}, true, {0.25f, 0.5f}},
      {{0.5f, 1, 0.5f}, {0, -1, 0}, true, {0.25f, 0.5f}},  // hit from below
      {{0.5f, 1, 0.5f}, {0, 0, 0}, true, {0.25f, 0.5f}},   // no normal: nearest
      {{0.5f, 0.25f, 1}, {0, 0, 1}, true, {0.75f, 0.25f}},
      {{0.2f, 1, 1}, {0, 1, 0}, true, {0.1f, 1}},  // on the edge: the normal decides
      {{0.2f, 1, 1}, {0, 0, 1}, true, {0.6f, 1}},
      {{0.8f, 1.03f, 0.4f}, {0, 1, 0}, true, {0.4f, 0.4f}},  // just above, within reach
      {{0.5f, 1.5f, 0.5f}, {0, 1, 0}, false, {}},            // too far off the surface
      {{3, 1, 0.5f}, {0, 1, 0}, false, {}},                  // beside it
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    Vec2 uv(-1);
    EXPECT_EQ(surfaceUV(mesh, Mat4(1), c.point, c.normal, 0.05f, uv), c.found);
    if (!c.found) continue;
    EXPECT_NEAR(uv.x, c.uv.x, 1e-4f);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-4f);
  }
}

TEST(SurfaceUV, TargetPaintsWhereItsPlacedMeshIsHit) {
  World world;
  GameObject* go = world.create("Box");
  go->setActive(false);
  auto* target = go->addComponent<PaintTarget>();
  target->width = target->height = 64;
  target->uvWorldSize = 2;
  go->setActive(true);
  setPaintSurface(*target, fxtest::cornerMesh());
  EXPECT_EQ(target->mapping, PaintMapping::MeshUV);

  // Moved, turned a quarter and doubled: local (0.5, 1, 0.5) sits at world (11, 2, -1).
  go->transform().setPosition(Vec3(10, 0, 0));
  go->transform().setEulerAngles(Vec3(0, 90, 0));
  go->transform().setLocalScale(Vec3(2));
  const Vec3 hit = go->transform().transformPoint(Vec3(0.5f, 1, 0.5f));
  ASSERT_NEAR(hit.y, 2, 1e-4f);

  PaintBrush brush;
  brush.scale = 0.1f;
  brush.hardness = 1;
  brush.channel = 1;
  ASSERT_TRUE(Painter::paint(hit, Vec3(0, 1, 0), brush, target));
  // Only pixels round UV (0.25, 0.5), pixel (16, 32), are painted: 3.2 pixels of brush.
  const Image& img = *target->image();
  int painted = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 1] == 0) continue;
      ++painted;
      EXPECT_LT(std::hypot(x + 0.5f - 16, y + 0.5f - 32), 3.3f) << x << "," << y;
    }
  EXPECT_GT(painted, 20);
  // The old place of the mesh is no longer on it.
  EXPECT_FALSE(Painter::paint(Vec3(0.5f, 1, 0.5f), Vec3(0, 1, 0), brush, target));
}

}  // namespace

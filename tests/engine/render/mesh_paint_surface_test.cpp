// A paint target beside a mesh renderer paints where the drawn shape is hit.
#include "engine/render/mesh_paint_surface.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/fx/texture_paint.h"
#include "engine/render/mesh_renderer.h"

using namespace engine;

namespace {

TEST(MeshPaintSurface, PaintsTheRenderersShapeWhereItIsDrawn) {
  World world;
  GameObject* go = world.create("Wall");
  go->setActive(false);
  auto* mr = go->addComponent<MeshRenderer>();
  mr->mesh = MeshKind::Box;
  mr->size = Vec3(2);
  mr->center = Vec3(0, 1, 0);  // drawn from y 0 to 2
  auto* target = go->addComponent<PaintTarget>();
  target->width = target->height = 32;
  target->uvWorldSize = 2;
  go->addComponent<MeshPaintSurface>();
  go->setActive(true);
  go->transform().setPosition(Vec3(5, 0, 0));
  EXPECT_EQ(target->mapping, PaintMapping::MeshUV);

  PaintBrush brush;
  brush.scale = 0.3f;
  brush.hardness = 1;
  brush.channel = 2;
  struct Case {
    Vec3 point;
    bool paints;
  } cases[] = {
      {{5, 1, -1}, true},       // the middle of the front face
      {{5.5f, 2, 0.2f}, true},  // on the top
      {{5, -0.5f, -1}, false},  // where the box would be without its centre
      {{5, 2.5f, -1}, false},   // above it
  };
  for (const Case& c : cases)
    EXPECT_EQ(Painter::paint(c.point, Vec3(0, 0, -1), brush, target), c.paints) << c.point.x << "," << c.point.y;
  // The front face's middle is the middle of its texture coordinates.
  const Image& img = *target->image();
  EXPECT_GT(img.rgba[(16 * 32 + 16) * 4 + 2], 200);
  EXPECT_EQ(img.rgba[(1 * 32 + 1) * 4 + 2], 0);
}

TEST(MeshPaintSurface, WithoutATargetOrARendererItInstallsNothing) {
  World world;
  GameObject* go = world.create("Bare");
  auto* surface = go->addComponent<MeshPaintSurface>();
  EXPECT_FALSE(surface->install());
  go->addComponent<PaintTarget>();
  EXPECT_FALSE(surface->install());
}

}  // namespace

#include "engine/fx/texture_paint.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

// GoogleTest builds a new fixture for each test, so paint never carries over. The world origin
// falls on pixel (50, 50), and x = 2 gives 50 + 2 * 10 = 70.
class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* go = world.create("Ground");
    // Held inactive while the fields are set, so that activation already sees the final size.
    go->setActive(false);
    target = go->addComponent<PaintTarget>();
    target->width = target->height = 100;
    target->areaSize = {10, 10};  // 10 pixels per world unit
    go->setActive(true);
  }
  // Four bytes per pixel, row by row: (70, 50) starts at byte (50 * 100 + 70) * 4 = 20280.
  // Coordinates are not range checked.
  const uint8_t* px(int x, int y) const {
    const Image& img = *target->image();
    return &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  }
  World world;
  PaintTarget* target = nullptr;
};

TEST_F(Paint, StampChangesOnlyItsChannelInsideTheRadius) {
  ASSERT_NE(target->image(), nullptr);
  ASSERT_EQ(TextureStore::get(target->textureId()), target->image());
  PaintBrush brush;
  brush.scale = 1;  // 10 pixels
  brush.hardness = 1;
  brush.channel = 2;
  uint64_t v = target->image()->version;
  // World (2, 0, 0) is pixel (70, 50).
  ASSERT_TRUE(target->paint({2, 0, 0}, {0, 1, 0}, brush));
  EXPECT_GT(target->image()->version, v);
  struct Case {
    int x, y;
    bool painted;
  };
  // (78, 58) is 8 pixels off on both axes, about 11.3 from the middle, so a square stamp would
  // wrongly fill it.
  for (Case c : {Case{70, 50, true}, Case{78, 50, true}, Case{70, 42, true}, Case{81, 50, false}, Case{70, 61, false},
                 Case{78, 58, false}, Case{20, 20, false}}) {
    const uint8_t* p = px(c.x, c.y);
    EXPECT_EQ(p[2], c.painted ? 255 : 0) << c.x << "," << c.y;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 0);
  }
  // About pi * 10^2 of 100^2 pixels.
  EXPECT_NEAR(target->coverage(2), 0.0314f, 0.002f);
  EXPECT_EQ(target->coverage(0), 0);
}

TEST_F(Paint, SoftEdgeAndOffTargetPoints) {
  PaintBrush brush;
  brush.scale = 1;
  brush.hardness = 0;
  brush.channel = 0;
  // The rectangle is centred on the origin and reaches 5 units each way, so x = 20 misses it.
  EXPECT_FALSE(target->paint({20, 0, 0}, {0, 1, 0}, brush));  // outside the ground rectangle
  target->paint({0, 0, 0}, {0, 1, 0}, brush);
  EXPECT_GT(px(50, 50)[0], 240);
  EXPECT_GT(px(56, 50)[0], 0);
  EXPECT_LT(px(56, 50)[0], px(52, 50)[0]);
  target->clear();
  EXPECT_EQ(target->coverage(0, 0), 0);
}

TEST_F(Paint, TextureBrushUsesSplatAlphaAndRotation) {
  auto splat = std::make_shared<Image>();
  splat->resize(2, 2);  // left column opaque, right column clear
  // Only alpha is written, at bytes 3 and 11; the stamp has to take its strength from there.
  for (int y = 0; y < 2; ++y) splat->rgba[(y * 2 + 0) * 4 + 3] = 255;
  TextureStore::add("test_splat_half", splat);
  PaintBrush brush;
  brush.shape = BrushShape::Texture;
  brush.splat.name = "test_splat_half";
  brush.scale = 1;
  brush.channel = 1;
  target->paint({0, 0, 0}, {0, 1, 0}, brush);
  EXPECT_GT(px(42, 50)[1], 200);  // left half
  EXPECT_EQ(px(58, 50)[1], 0);    // right half
  // Without this, the first stamp's left half would still be there and hide whether the rotation
  // worked.
  target->clear();
  brush.rotation = 180;
  target->paint({0, 0, 0}, {0, 1, 0}, brush);
  EXPECT_EQ(px(42, 50)[1], 0);
  EXPECT_GT(px(58, 50)[1], 200);
}

TEST_F(Paint, MeshTargetsAndRayPaintingGoThroughHooks) {
  PaintBrush brush;
  brush.scale = 1;
  brush.channel = 3;
  target->mapping = PaintMapping::MeshUV;
  target->uvWorldSize = 10;
  EXPECT_FALSE(target->paint({0, 0, 0}, {0, 1, 0}, brush));  // no lookup installed yet
  // Ignores the hit and always answers (0.25, 0.75), which is pixel (25, 75); the empty (75, 25)
  // shows that the axes are not swapped.
  target->uvLookup = [](const Vec3&, const Vec3&, Vec2& uv) {
    uv = {0.25f, 0.75f};
    return true;
  };
  // Acts as a surface 5 units along the ray, so a reach of 2 misses and 10 hits.
  Painter::setRaycast([&](const Ray& r, float maxDist, Vec3& point, Vec3& normal, PaintTarget*& hit) {
    if (maxDist < 5) return false;
    point = r.point(5);
    normal = {0, 1, 0};
    hit = target;
    return true;
  });
  EXPECT_FALSE(Painter::paintAt({{0, 5, 0}, {0, -1, 0}}, 2, brush));
  EXPECT_TRUE(Painter::paintAt({{0, 5, 0}, {0, -1, 0}}, 10, brush));
  // The lambda reaches the fixture's target by reference and must not outlive this test.
  Painter::setRaycast(nullptr);
  EXPECT_GT(px(25, 75)[3], 200);
  EXPECT_EQ(px(75, 25)[3], 0);
  EXPECT_FALSE(Painter::paintAt({{0, 5, 0}, {0, -1, 0}}, 10, brush));
}

// Each scene's targets paint pictures of their own: a picture goes with its target, so a game
// that loads scene after scene keeps no old ones. A name the store has been given another
// picture under since stays with that picture.
TEST_F(Paint, APictureGoesWithItsTarget) {
  const int id = target->textureId();
  ASSERT_NE(TextureStore::get(id), nullptr);
  GameObject* other = world.create("Ground");
  auto* next = other->addComponent<PaintTarget>();
  EXPECT_NE(next->textureId(), id);  // two live targets, two pictures
  world.destroyNow(other);
  EXPECT_NE(TextureStore::get(id), nullptr);
  const int releases = TextureStore::releases();
  // The fixture's target pointer dangles from here on, so px() must not be used either.
  world.destroyNow(&target->gameObject());
  EXPECT_EQ(TextureStore::get(id), nullptr);
  EXPECT_EQ(TextureStore::releases(), releases + 1);

  GameObject* named = world.create("Named");
  named->setActive(false);
  auto* shared = named->addComponent<PaintTarget>();
  shared->textureName = "paint-test/shared";
  named->setActive(true);
  const int sharedId = shared->textureId();
  ASSERT_EQ(TextureStore::find("paint-test/shared"), sharedId);
  auto replacement = std::make_shared<Image>();
  replacement->resize(2, 2);
  // Adding under a taken name keeps the id and swaps the picture, so sharedId now finds the
  // replacement.
  TextureStore::add("paint-test/shared", replacement);
  world.destroyNow(named);
  EXPECT_EQ(TextureStore::get(sharedId), replacement.get());
  EXPECT_EQ(TextureStore::find("paint-test/shared"), sharedId);
}

}  // namespace

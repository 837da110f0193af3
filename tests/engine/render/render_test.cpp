// Offscreen rendering of the farm scene, checked for plain facts about the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/draw2d.h"
#include "engine/core/image.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "farm_scene.h"
#include "tests/engine/render/offscreen_test.h"
#include "tests/engine/render/quad_maker.h"
#include "tests/support/png_read.h"

using namespace engine;

namespace {

struct Rgb {
  int r, g, b;
};

Rgb pixel(const Image& img, int x, int y) {
  const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2]};
}
Rgb pixelAt(const Image& img, Vec3 screen) {
  return pixel(img, static_cast<int>(screen.x), static_cast<int>(screen.y));
}
int luminance(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }
int maxDiff(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
Rgb toRgb(const Color& c) {
  return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}

int worstDiff(const Image& a, const Image& b) {
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  return worst;
}

class RenderTest : public OffscreenTest {
 protected:
  Image frame() {
    world_->frame(1.0f / 60);
    return renderer_->captureFrame();
  }
};

// The profile asked for (HOGWASH_GLES picks OpenGL ES 3.0): desktop GL 3.3 core or better, or ES 3.
TEST_F(RenderTest, OpensTheAskedGlContextWithoutADisplay) {
  EXPECT_TRUE(platform_->hasWindow());
  EXPECT_EQ(platform_->drawableWidth(), 540);
  EXPECT_EQ(platform_->drawableHeight(), 960);
  const std::string version = platform_->glVersion();
  const bool es = version.rfind("OpenGL ES ", 0) == 0;
  EXPECT_EQ(es, engine::WindowOptions::glesByDefault()) << version;
  EXPECT_EQ(platform_->gles(), es);
  const char* number = version.c_str() + (es ? 10 : 0);
  int major = std::atoi(number);
  int minor = std::atoi(std::strchr(number, '.') + 1);
  EXPECT_GE(major * 10 + minor, es ? 30 : 33) << version;
}

TEST_F(RenderTest, FarmSceneLooksLikeAScene) {
  farm::Scene s = farm::build(*world_);
  Image img = frame();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);

  // Writes the picture for a person to look at.
  const char* dir = std::getenv("HOGWASH_OUT_DIR");
  std::filesystem::path out = dir ? dir : "out";
  std::filesystem::create_directories(out);
  EXPECT_TRUE(renderer_->saveScreenshot((out / "render_check.png").string()));

  std::set<int> colours;
  for (size_t i = 0; i < img.rgba.size(); i += 4)
    colours.insert(img.rgba[i] << 16 | img.rgba[i + 1] << 8 | img.rgba[i + 2]);
  EXPECT_GT(colours.size(), 500u);

  // The top of the picture is far away: fog and background in the sky colour.
  const Rgb sky = toRgb(farm::kSky);
  for (int x : {5, 270, 534}) EXPECT_LE(maxDiff(pixel(img, x, 955), sky), 6) << "x=" << x;

  // The pink crate is in the picture, in its colour's hue.
  Rgb crate = pixelAt(img, s.camera->worldToScreenPoint(s.props[0]->transform().position()));
  EXPECT_GT(crate.r, crate.g + 20);
  EXPECT_GT(crate.r, crate.b + 10);

  // Ground behind the yellow ball, away from the sun, is in its shadow; the
  // same distance on the sunny side is lit.
  Vec3 ball = s.props[1]->transform().position();
  Vec3 away = math::normalized(Vec3(farm::kSunDirection.x, 0, farm::kSunDirection.z));
  Rgb shadowed = pixelAt(img, s.camera->worldToScreenPoint(Vec3(ball.x, 0, ball.z) + away * 1.6f));
  Rgb lit = pixelAt(img, s.camera->worldToScreenPoint(Vec3(ball.x, 0, ball.z) - away * 1.6f));
  EXPECT_GT(luminance(lit), luminance(shadowed) + 25) << "lit " << luminance(lit) << " shadow " << luminance(shadowed);
  EXPECT_GT(shadowed.g, shadowed.r);  // still grass, only darker
}

TEST_F(RenderTest, OwnMaterialRecoloursOnlyItsRenderer) {
  farm::Scene s = farm::build(*world_);
  Image before = frame();
  Vec3 a = s.camera->worldToScreenPoint(s.props[0]->transform().position());
  Vec3 b = s.camera->worldToScreenPoint(s.props[2]->transform().position());
  s.props[0]->material().color = {0.1f, 0.2f, 1.0f, 1};
  Image after = frame();
  Rgb recoloured = pixelAt(after, a);
  EXPECT_GT(recoloured.b, recoloured.r + 60);
  EXPECT_EQ(maxDiff(pixelAt(after, b), pixelAt(before, b)), 0);
}

TEST_F(RenderTest, SharedMaterialRecoloursEveryRendererUsingIt) {
  farm::Scene s = farm::build(*world_);
  auto shared = std::make_shared<Material>();
  shared->color = {1, 1, 1, 1};
  s.props[0]->setSharedMaterial(shared);
  s.props[2]->setSharedMaterial(shared);
  shared->color = {0.9f, 0.1f, 0.1f, 1};
  Image img = frame();
  for (MeshRenderer* r : {s.props[0], s.props[2]}) {
    Rgb c = pixelAt(img, s.camera->worldToScreenPoint(r->transform().position() + Vec3(0, 0.5f, 0)));
    EXPECT_GT(c.r, c.g + 60) << r->name();
    EXPECT_GT(c.r, c.b + 60) << r->name();
  }
}

// Short runs of meshes are merged into one draw call per state on the CPU; the picture
// must be the one instanced drawing gives: turned and stretched shapes (normals), a
// double-sided plane, a glowing ball and tinted copies of one barrel, with shadows.
TEST_F(RenderTest, MergedMeshesDrawTheSamePictureAsInstancedOnes) {
  farm::Scene s = farm::build(*world_);
  MeshRenderer* crate = farm::addMesh(*world_, "Turned", MeshKind::Box, {-2, 1.5f, -1}, {0.9f, 0.5f, 0.3f, 1});
  crate->transform().setEulerAngles({20, 35, 10});
  crate->transform().setLocalScale({0.6f, 2.2f, 1.3f});
  MeshRenderer* sheet = farm::addMesh(*world_, "Sheet", MeshKind::Plane, {3, 2.5f, -3}, {0.4f, 0.6f, 0.9f, 1});
  sheet->transform().setEulerAngles({70, -30, 0});
  MeshRenderer* glow = farm::addMesh(*world_, "Glow", MeshKind::Sphere, {0, 1, -5}, {0.3f, 0.3f, 0.3f, 1});
  glow->material().emission = {0.5f, 0.4f, 0, 1};
  for (int i = 0; i < 4; ++i)
    farm::addMesh(*world_, "Barrel", MeshKind::Cylinder, {-6.0f + 2.5f * i, 0.5f, -7}, {0.2f * i, 0.8f, 0.5f, 1});

  Image merged = frame();
  const int mergedCalls = renderer_->stats().drawCalls;
  renderer_->uninstall();
  Image instanced;
  int instancedCalls = 0;
  {
    RendererOptions everyRunInstanced;
    everyRunInstanced.instancedRunMin = 1;
    Renderer other(*platform_, everyRunInstanced);
    other.install(*world_);
    world_->frame(1.0f / 60);
    instanced = other.captureFrame();
    instancedCalls = other.stats().drawCalls;
  }
  renderer_->install(*world_);

  // Merged: the shadow casters in one call, the scene in one per sidedness and glow.
  // Instanced: one per mesh shape, 6 casters and 7 in the scene (with the ground).
  EXPECT_EQ(mergedCalls, 1 + 3);
  EXPECT_EQ(instancedCalls, 6 + 7);
  ASSERT_EQ(merged.rgba.size(), instanced.rgba.size());
  EXPECT_LE(worstDiff(merged, instanced), 2);
  EXPECT_GT(maxDiff(pixelAt(merged, s.camera->worldToScreenPoint(glow->transform().position())),
                    toRgb(glow->material().color)),
            40);
}

// Renderers that stay put are baked into buffers on the GPU after a while; one that
// then moves, recolours or switches off leaves the bake and is drawn as it is now.
TEST_F(RenderTest, StillRenderersAreBakedAndLeaveTheBakeWhenTheyChange) {
  farm::Scene s = farm::build(*world_);
  const Image fresh = frame();
  const uint64_t bakes = renderer_->stats().staticBakes;
  for (int i = 0; i < 60; ++i) frame();
  const Image settled = frame();
  const uint64_t settledBakes = renderer_->stats().staticBakes;
  EXPECT_GT(settledBakes, bakes);
  EXPECT_EQ(renderer_->stats().drawCalls, 1 + 2);  // the casters; the props, and the double-sided ground
  EXPECT_EQ(renderer_->stats().meshRenderers, 7);
  EXPECT_LE(worstDiff(fresh, settled), 2);

  // Each change on its own frame: the one renderer leaves, the picture follows.
  MeshRenderer* ball = s.props[1];
  const Vec3 from = ball->transform().position(), to = from + Vec3(0, 0, -4);
  ball->transform().setPosition(to);
  Image changed = frame();
  EXPECT_EQ(renderer_->stats().staticBakes, settledBakes + 1);
  const Rgb yellow = toRgb(ball->material().color);
  EXPECT_GT(maxDiff(pixelAt(changed, s.camera->worldToScreenPoint(from + Vec3(0, 0.9f, 0))), yellow), 60);
  EXPECT_LT(maxDiff(pixelAt(changed, s.camera->worldToScreenPoint(to)), yellow), 60);

  s.props[0]->material().color = {0.1f, 0.2f, 1.0f, 1};
  changed = frame();
  EXPECT_EQ(renderer_->stats().staticBakes, settledBakes + 2);
  const Rgb crate = pixelAt(changed, s.camera->worldToScreenPoint(s.props[0]->transform().position()));
  EXPECT_GT(crate.b, crate.r + 60);

  s.props[2]->gameObject().setActive(false);
  changed = frame();
  EXPECT_EQ(renderer_->stats().staticBakes, settledBakes + 3);
  const Vec3 bale = s.camera->worldToScreenPoint(s.props[2]->transform().position());
  EXPECT_GT(maxDiff(pixelAt(changed, bale), pixelAt(settled, bale)), 40);

  // Left for good: standing still again does not bring the ball back into the bake.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(renderer_->stats().staticBakes, settledBakes + 3);
}

// Adds its quads to the 2D draw list each frame, as the interface does.
TEST_F(RenderTest, DrawListQuadsLandOnTheirPixelsOverThe3D) {
  farm::build(*world_);
  auto* maker = world_->create("UI")->addComponent<QuadMaker>();
  Quad2D red;
  red.min = {10, 20};
  red.max = {60, 40};
  red.color = {1, 0, 0, 1};
  maker->quads.push_back(red);

  // A textured quad whose texture changes between frames.
  auto tex = std::make_shared<Image>();
  tex->resize(2, 2);
  for (size_t i = 0; i < tex->rgba.size(); i += 4) tex->rgba[i + 1] = tex->rgba[i + 3] = 255;  // green
  ++tex->version;
  Quad2D textured;
  textured.min = {300, 500};
  textured.max = {340, 540};
  textured.texture = TextureStore::add("test/quad", tex);
  maker->quads.push_back(textured);

  Image img = frame();
  EXPECT_EQ(maxDiff(pixel(img, 35, 30), {255, 0, 0}), 0);
  EXPECT_EQ(maxDiff(pixel(img, 10, 20), {255, 0, 0}), 0);
  EXPECT_GT(maxDiff(pixel(img, 35, 960 - 30), {255, 0, 0}), 100);  // not flipped to the top
  EXPECT_GT(maxDiff(pixel(img, 35, 45), {255, 0, 0}), 100);        // ends at y = 40
  EXPECT_EQ(maxDiff(pixel(img, 320, 520), {0, 255, 0}), 0);

  for (size_t i = 0; i < tex->rgba.size(); i += 4) tex->rgba[i] = 255, tex->rgba[i + 1] = 0, tex->rgba[i + 2] = 255;
  ++tex->version;
  img = frame();
  EXPECT_EQ(maxDiff(pixel(img, 320, 520), {255, 0, 255}), 0);
}

// The window gets the frame as drawn: presenting copies it and does not lay the
// interface over it a second time (a see-through panel would darken).
TEST_F(RenderTest, PresentingDoesNotDrawTheInterfaceAgain) {
  farm::build(*world_);
  auto* maker = world_->create("UI")->addComponent<QuadMaker>();
  Quad2D q;
  q.min = {100, 100};
  q.max = {300, 300};
  q.color = {0, 0, 0, 0.5f};
  maker->quads.push_back(q);
  const Image drawn = frame();
  renderer_->present();
  EXPECT_EQ(worstDiff(drawn, renderer_->captureFrame()), 0);
}

TEST_F(RenderTest, CullingMaskAndDepthOnlyCameraDrawOver) {
  farm::Scene s = farm::build(*world_);
  MeshRenderer* shopItem = farm::addMesh(*world_, "Shop Item", MeshKind::Box, {0, 1, -6}, {1, 0.1f, 0.1f, 1});
  shopItem->material().unlit = true;
  shopItem->gameObject().layer = 5;
  s.camera->cullingMask = ~(1 << 5);
  Vec3 at = s.camera->worldToScreenPoint({0, 1, -6});

  Image without = frame();
  EXPECT_GT(maxDiff(pixelAt(without, at), {255, 26, 26}), 60);

  GameObject* shopCam = world_->create("Shop Camera");
  shopCam->transform().setPosition(s.camera->transform().position());
  shopCam->transform().setRotation(s.camera->transform().rotation());
  auto* c = shopCam->addComponent<Camera>();
  c->depth = 1;
  c->clearColor = false;
  c->cullingMask = 1 << 5;
  Image with = frame();
  EXPECT_LE(maxDiff(pixelAt(with, at), {255, 26, 26}), 2);
  // Everything else is still the first camera's picture.
  EXPECT_LE(maxDiff(pixel(with, 270, 955), pixel(without, 270, 955)), 0);
  Vec3 ball = s.camera->worldToScreenPoint(s.props[1]->transform().position());
  EXPECT_EQ(maxDiff(pixelAt(with, ball), pixelAt(without, ball)), 0);
}

TEST_F(RenderTest, TransparentObjectsBlendFarToNear) {
  farm::Scene s = farm::build(*world_);
  // Two unlit half-transparent panes in front of the camera; the near one is made first.
  Transform& ct = s.camera->transform();
  Vec3 f = ct.forward();
  auto pane = [&](const char* name, float d, Color col) {
    MeshRenderer* r = farm::addMesh(*world_, name, MeshKind::Quad, ct.position() + f * d, col);
    r->gameObject().transform().setRotation(ct.rotation());
    r->size = {2, 2, 0};
    r->material().transparent = true;
    r->material().unlit = true;
    return r;
  };
  pane("Near", 5, {1, 0, 0, 0.5f});
  pane("Far", 6, {0, 0, 1, 0.5f});
  RenderSettings::fog = false;
  Rgb c = pixel(frame(), 270, 480);
  RenderSettings::fog = true;
  // Near red drawn last over far blue: red carries half, blue a quarter.
  EXPECT_GT(c.r, c.b + 40) << c.r << " " << c.g << " " << c.b;
  EXPECT_GT(c.b, 40);
}

TEST_F(RenderTest, GroundSpriteDrawsItsColourFlatOnTheGround) {
  farm::Scene s = farm::build(*world_);
  GameObject* arrow = world_->create("Arrow");
  arrow->transform().setPosition({0, 0, -6});
  auto* sp = arrow->addComponent<SpriteRenderer>();
  sp->mode = SpriteMode::Ground;
  sp->size = {2, 2};
  sp->color = {1, 0, 1, 1};
  RenderSettings::fog = false;
  Image img = frame();
  RenderSettings::fog = true;
  EXPECT_EQ(maxDiff(pixelAt(img, s.camera->worldToScreenPoint({0, 0, -6})), {255, 0, 255}), 0);
  EXPECT_GT(maxDiff(pixelAt(img, s.camera->worldToScreenPoint({0, 0, -8})), {255, 0, 255}), 100);
}

TEST_F(RenderTest, DrawPassGeometryIsDrawnForEachCamera) {
  farm::Scene s = farm::build(*world_);
  int calls = 0;
  int id = renderer_->addPass([&](const FrameView& v, GeometrySink& sink) {
    ++calls;
    EXPECT_EQ(v.camera, s.camera);
    GeometryBatch& b = sink.batch(0, BlendMode::Opaque);
    Vec3 p = v.cameraPosition + v.cameraForward * 4.0f;
    Vec3 r = v.cameraRight * 0.5f, u = v.cameraUp * 0.5f;
    const Vec3 corners[4] = {p - r - u, p + r - u, p + r + u, p - r + u};
    GeometrySink::quad(b, corners, {0, 0}, {1, 1}, {0, 1, 1, 1}, -v.cameraForward);
  });
  RenderSettings::fog = false;
  Image img = frame();
  RenderSettings::fog = true;
  renderer_->removePass(id);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(maxDiff(pixel(img, 270, 480), {0, 255, 255}), 0);
  Image later = frame();
  EXPECT_GT(maxDiff(pixel(later, 270, 480), {0, 255, 255}), 60);
}

TEST_F(RenderTest, ScreenshotIsAPngTheRightWayUp) {
  farm::build(*world_);
  auto* maker = world_->create("UI")->addComponent<QuadMaker>();
  Quad2D q;
  q.min = {0, 900};
  q.max = {540, 960};
  q.color = {1, 0, 0, 1};
  maker->quads.push_back(q);
  frame();
  std::filesystem::path path = std::filesystem::temp_directory_path() / "hw_render_shot.png";
  ASSERT_TRUE(renderer_->saveScreenshot(path.string()));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  // The red band sits at the top of the screen, so in the file's first rows.
  const unsigned char* top = px + (10 * 540 + 270) * 4;
  const unsigned char* bottom = px + (950 * 540 + 270) * 4;
  EXPECT_EQ(maxDiff({top[0], top[1], top[2]}, {255, 0, 0}), 0);
  EXPECT_GT(maxDiff({bottom[0], bottom[1], bottom[2]}, {255, 0, 0}), 100);
  stbi_image_free(px);
  std::filesystem::remove(path);
}

TEST(NullRenderer, HeadlessWorldWithRenderersDrawsNothingAndRuns) {
  World w;
  farm::Scene s = farm::build(w);
  for (int i = 0; i < 5; ++i) w.frame(1.0f / 60);
  EXPECT_EQ(Renderer::current(), nullptr);
  EXPECT_EQ(s.props[0]->drawCache.mesh, -1);  // no mesh was ever built
}

}  // namespace

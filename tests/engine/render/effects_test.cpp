// Drawing of the effect components: baked ground decals and the live ends of strips,
// particles, paint targets, and the frame capture provider.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "engine/core/draw2d.h"
#include "engine/core/frame_capture.h"
#include "engine/fx/line_renderer.h"
#include "engine/fx/particles.h"
#include "engine/fx/texture_paint.h"
#include "engine/platform/platform.h"
#include "engine/render/ground_decals.h"
#include "engine/render/renderer.h"
#include "farm_scene.h"
#include "tests/engine/render/offscreen_test.h"
#include "tests/engine/render/quad_maker.h"

using namespace engine;

namespace {

const Color kMud{0.29f, 0.17f, 0.09f, 1};

LineRenderer* strip(World& w, const std::vector<Vec3>& pts, float width = 1.4f) {
  auto* lr = w.create("Trail")->addComponent<LineRenderer>();
  lr->widthMultiplier = width;
  lr->color = kMud;
  lr->setPositions(pts);
  return lr;
}

// A straight trail along +x at trail height, one point per unit.
std::vector<Vec3> straight(float x0, float z, int n) {
  std::vector<Vec3> p;
  for (int i = 0; i < n; ++i) p.push_back({x0 + static_cast<float>(i), 0.05f, z});
  return p;
}

// ---- The decal layer on its own (no drawing) ----

class GroundDecalLayerTest : public ::testing::Test {
 protected:
  World world;
  GroundDecalLayer layer;
};

TEST_F(GroundDecalLayerTest, BakesEveryFinishedSegmentAndStampsTheMovingEndForAFrame) {
  LineRenderer* lr = strip(world, straight(0, 0, 6));
  layer.update();
  EXPECT_EQ(lr->settledCount(), 5);
  EXPECT_TRUE(layer.live().empty()) << "nothing left to draw as geometry";
  EXPECT_GT(layer.coverageAt({1.5f, 0, 0}), 0.95f);
  EXPECT_GT(layer.coverageAt({2.5f, 0, 0.6f}), 0.3f);  // the stroke is 1.4 wide
  EXPECT_GT(layer.coverageAt({4.8f, 0, 0}), 0.95f);    // the end, stamped for this frame
  EXPECT_EQ(layer.coverageAt({1.5f, 0, 1.2f}), 0.0f);

  // The end swings aside: where it was is bare again, and only pixels around it are sent.
  layer.clearDirty();
  lr->setPosition(5, {4, 0.05f, 3});
  layer.update();
  EXPECT_EQ(layer.coverageAt({4.8f, 0, 0}), 0.0f);
  EXPECT_GT(layer.coverageAt({4, 0, 2}), 0.95f);
  EXPECT_GT(layer.coverageAt({3.5f, 0, 0}), 0.95f);
  ASSERT_FALSE(layer.dirty().empty());
  for (const GroundDecalLayer::Rect& r : layer.dirty())
    EXPECT_LT((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1), layer.mask().width * layer.mask().height / 50);

  // Growing the strip bakes the segment that just became final.
  lr->setPositionCount(7);
  lr->setPosition(6, {6, 0.05f, 3});
  layer.update();
  EXPECT_EQ(lr->settledCount(), 6);
  EXPECT_GT(layer.coverageAt({4, 0, 2}), 0.95f);
  EXPECT_GT(layer.coverageAt({5, 0, 3}), 0.95f);
  EXPECT_EQ(layer.rebuilds(), 1u);
}

// A moving end that crossed baked mud leaves it exactly as it was.
TEST_F(GroundDecalLayerTest, WhatAMovingEndCoveredComesBackExactly) {
  GroundDecalLook mud;
  mud.rimWidth = 0.3f;
  layer.setLook(mud);
  strip(world, straight(-3, 0, 7));
  strip(world, straight(-3, 0.5f, 7))->color = {0.6f, 0.4f, 0.2f, 1};
  layer.update();
  const std::vector<uint8_t> before = layer.mask().rgba;
  LineRenderer* crossing = strip(world, {{1, 0.05f, -3}, {1, 0.05f, 3}}, 2.0f);
  crossing->color = {0.1f, 0.1f, 0.8f, 0.7f};
  layer.update();
  EXPECT_NE(layer.mask().rgba, before);
  crossing->setPosition(1, {1, 0.05f, -2.5f});  // swings back off both strips
  layer.update();
  // Compare pixel by pixel away from the crossing strip's new end.
  const Image& m = layer.mask();
  int changed = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const float wz = layer.origin().y + (static_cast<float>(y) + 0.5f) * layer.size() / static_cast<float>(m.height);
      if (wz < -1.2f) continue;
      const size_t i = (static_cast<size_t>(y) * m.width + x) * 4;
      changed += std::equal(m.rgba.begin() + i, m.rgba.begin() + i + 4, before.begin() + i) ? 0 : 1;
    }
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(layer.rebuilds(), 1u);
}

TEST_F(GroundDecalLayerTest, AStripLeftAloneBakesItsLastSegmentToo) {
  LineRenderer* lr = strip(world, straight(0, 0, 4));
  for (int i = 0; i <= GroundDecalLayer::kIdleFrames; ++i) layer.update();
  EXPECT_GT(layer.coverageAt({2.5f, 0, 0}), 0.95f);
  const int baked = layer.segmentsBaked();
  EXPECT_EQ(baked, 3);
  // Moving on: the end it left stays, the new end shows for the frame.
  lr->setPosition(3, {3, 0.05f, 2});
  layer.update();
  EXPECT_GT(layer.coverageAt({2.5f, 0, 0}), 0.95f);
  EXPECT_GT(layer.coverageAt({3, 0, 1.8f}), 0.95f);
  EXPECT_EQ(layer.segmentsBaked(), baked);
}

TEST_F(GroundDecalLayerTest, ThousandsOfFinishedStripsLeaveNothingLive) {
  for (int i = 0; i < 2000; ++i) strip(world, straight(-10, -10 + i * 0.01f, 20), 0.5f);
  for (int i = 0; i < 500; ++i) world.create("Empty")->addComponent<LineRenderer>();
  layer.update();
  EXPECT_TRUE(layer.live().empty());  // their ends, which may still move, lie in the mask for a frame
  EXPECT_EQ(layer.segmentsBaked(), 2000 * 18);
  for (int i = 0; i < GroundDecalLayer::kIdleFrames; ++i) layer.update();
  EXPECT_TRUE(layer.live().empty());
  EXPECT_EQ(layer.segmentsBaked(), 2000 * 19);
  EXPECT_EQ(layer.rebuilds(), 1u);
}

TEST_F(GroundDecalLayerTest, AStripThatWidensIsRedrawnWide) {
  // The finish's mud strip widens over the field after it was baked thin.
  LineRenderer* lr = strip(world, straight(-4, 0, 9), 0.2f);
  for (int i = 0; i <= GroundDecalLayer::kIdleFrames; ++i) layer.update();
  EXPECT_EQ(layer.coverageAt({0, 0, 2}), 0.0f);
  const uint64_t rebuilds = layer.rebuilds();
  for (int i = 1; i <= 30; ++i) {  // widening over half a second
    lr->widthMultiplier = 0.2f + 0.2f * static_cast<float>(i);
    layer.update();
  }
  EXPECT_EQ(layer.rebuilds(), rebuilds + 1) << "the thin mud goes once; the widening strip is drawn live";
  EXPECT_EQ(layer.coverageAt({0, 0, 2}), 0.0f);
  ASSERT_EQ(layer.live().size(), 1u);
  for (int i = 0; i <= GroundDecalLayer::kLookSteadyFrames + GroundDecalLayer::kIdleFrames; ++i) layer.update();
  EXPECT_TRUE(layer.live().empty());
  EXPECT_GT(layer.coverageAt({0, 0, 2}), 0.95f) << "baked wide once it holds still";
}

// Whatever removes baked mud must clear it from the mask.
TEST_F(GroundDecalLayerTest, StaleMudGoesAwayWhenItsStripChanges) {
  struct Case {
    const char* what;
    void (*change)(World&, LineRenderer*);
  };
  const Case cases[] = {
      {"a baked point moves",
       [](World&, LineRenderer* lr) {
         lr->setPosition(1, {1, 0.05f, 10});
       }},
      {"the strip shrinks", [](World&, LineRenderer* lr) { lr->setPositionCount(1); }},
      {"the strip is switched off", [](World&, LineRenderer* lr) { lr->gameObject().setActive(false); }},
      {"the strip is destroyed", [](World& w, LineRenderer* lr) { w.destroyNow(&lr->gameObject()); }},
  };
  for (const Case& c : cases) {
    World w;
    GroundDecalLayer l;
    LineRenderer* keep = strip(w, straight(0, 3, 5));
    LineRenderer* lr = strip(w, straight(0, 0, 5));
    l.update();
    ASSERT_GT(l.coverageAt({1, 0, 0}), 0.95f) << c.what;
    c.change(w, lr);
    l.update();
    EXPECT_EQ(l.coverageAt({1, 0, 0}), 0.0f) << c.what;
    EXPECT_GT(l.coverageAt({1, 0, 3}), 0.95f) << c.what;  // the other strip is baked again
    EXPECT_GT(keep->settledCount(), 0) << c.what;
  }
}

TEST_F(GroundDecalLayerTest, GrowsItsSquareForATrailFarAway) {
  strip(world, straight(0, 0, 4));
  layer.update();
  strip(world, straight(60, -40, 4));
  layer.update();
  EXPECT_GT(layer.coverageAt({1.5f, 0, 0}), 0.9f);
  EXPECT_GT(layer.coverageAt({61.5f, 0, -40}), 0.9f);
  EXPECT_GE(layer.size(), 60.0f);
}

TEST_F(GroundDecalLayerTest, PointsOffTheGroundPlaneStayGeometry) {
  std::vector<Vec3> pts = straight(0, 0, 3);
  pts.push_back({3, 1.5f, 0});  // up a ramp
  pts.push_back({4, 2.0f, 0});
  pts.push_back({5, 2.5f, 0});
  LineRenderer* lr = strip(world, pts);
  layer.update();
  EXPECT_EQ(lr->settledCount(), 3);
  ASSERT_EQ(layer.live().size(), 1u);
  EXPECT_EQ(layer.live()[0].first, 2);
  EXPECT_GT(layer.coverageAt({1.5f, 0, 0}), 0.95f);
  EXPECT_EQ(layer.coverageAt({3.5f, 0, 0}), 0.0f);
}

// A clipped strip bakes only inside its shape around its object: a disc or a square.
TEST_F(GroundDecalLayerTest, AClippedStripBakesOnlyInsideItsShape) {
  struct Case {
    LineClip clip;
    bool cornerCovered;  // (2.5, 2.5) lies inside a square of half side 3, outside a disc of radius 3
  };
  for (const Case& c : {Case{LineClip::Disc, false}, Case{LineClip::Square, true}}) {
    World w;
    GroundDecalLayer l;
    LineRenderer* lr = strip(w, straight(-6, 0, 13), 8);
    lr->clip = c.clip;
    lr->clipExtent = 3;
    l.update();
    EXPECT_GT(l.coverageAt({2.5f, 0, 0}), 0.95f);
    EXPECT_EQ(l.coverageAt({3.5f, 0, 0}), 0.0f);
    EXPECT_EQ(l.coverageAt({-3.5f, 0, 1}), 0.0f);
    EXPECT_EQ(l.coverageAt({2.5f, 0, 2.5f}) > 0.95f, c.cornerCovered);
  }
}

// The mask's alpha runs from 0 at a strip's edge to 1 a rim's width inside; coverage is full just inside.
TEST_F(GroundDecalLayerTest, DepthRisesOverTheRimWidthFromTheEdge) {
  GroundDecalLook mud;
  mud.rimWidth = 0.3f;
  layer.setLook(mud);
  strip(world, straight(0, 0, 6));  // 1.4 wide: edges at z = +-0.7
  layer.update();
  EXPECT_GT(layer.depthAt({2.5f, 0, 0}), 0.99f);
  EXPECT_GT(layer.depthAt({2.5f, 0, 0.3f}), 0.99f);
  const float nearEdge = layer.depthAt({2.5f, 0, 0.6f});
  EXPECT_GT(nearEdge, 0.2f);
  EXPECT_LT(nearEdge, 0.6f);
  EXPECT_GT(layer.coverageAt({2.5f, 0, 0.6f}), 0.95f);

  layer.setLook({});  // no rim: full depth a pixel inside the edge
  layer.update();
  EXPECT_GT(layer.depthAt({2.5f, 0, 0.6f}), 0.99f);
}

// The colour baked at a world point, as bytes.
std::array<int, 3> maskRgb(const GroundDecalLayer& l, Vec3 world) {
  const Image& m = l.mask();
  const Vec2 uv = (Vec2(world.x, world.z) - l.origin()) / l.size();
  const int x = static_cast<int>(uv.x * m.width), y = static_cast<int>(uv.y * m.height);
  const uint8_t* p = &m.rgba[(static_cast<size_t>(y) * m.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// The look's colour source and height band decide what is baked; a new one bakes again, new gloss does not.
TEST_F(GroundDecalLayerTest, BakesInTheLooksColourAndHeightBand) {
  std::vector<Vec3> pts = straight(0, 0, 3);
  for (float x : {3.0f, 4.0f, 5.0f}) pts.push_back({x, 0.35f, 0});  // 0.3 above the first points
  LineRenderer* lr = strip(world, pts);
  layer.update();
  EXPECT_EQ(lr->settledCount(), 3);  // outside the default band of 0.2: geometry
  EXPECT_EQ(layer.coverageAt({3.5f, 0, 0}), 0.0f);
  EXPECT_EQ(maskRgb(layer, {1.5f, 0, 0}), (std::array<int, 3>{74, 43, 23}));  // the strip's own colour

  const uint64_t rebuilds = layer.rebuilds();
  GroundDecalLook glossy;
  glossy.specular = 1;
  layer.setLook(glossy);
  layer.update();
  EXPECT_EQ(layer.rebuilds(), rebuilds);

  GroundDecalLook look;
  look.heightTolerance = 0.5f;
  look.colorSource = DecalColorSource::Fixed;
  look.color = {0.2f, 0.4f, 0.8f, 1};
  layer.setLook(look);
  layer.update();
  EXPECT_EQ(layer.rebuilds(), rebuilds + 1);
  EXPECT_EQ(lr->settledCount(), 5);
  EXPECT_GT(layer.coverageAt({3.5f, 0, 0}), 0.95f);
  EXPECT_EQ(maskRgb(layer, {1.5f, 0, 0}), (std::array<int, 3>{51, 102, 204}));
}

// ---- Drawing ----

struct Rgb {
  int r, g, b;
};
Rgb pixel(const Image& img, Vec3 s) {
  const uint8_t* p = &img.rgba[(static_cast<size_t>(s.y) * img.width + static_cast<size_t>(s.x)) * 4];
  return {p[0], p[1], p[2]};
}
int maxDiff(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
int luminance(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

class EffectsDrawTest : public OffscreenTest {
 protected:
  void SetUp() override {
    OffscreenTest::SetUp();
    scene_ = farm::build(*world_);
    for (MeshRenderer* p : scene_.props) p->gameObject().setActive(false);  // a bare field
  }
  Image frame() {
    world_->frame(1.0f / 60);
    Image img;
    EXPECT_TRUE(FrameCapture::capture(img));
    return img;
  }
  void TearDown() override {
    renderer_->setGroundDecalLook({});
    OffscreenTest::TearDown();
  }
  Vec3 at(Vec3 world) const { return scene_.camera->worldToScreenPoint(world); }

  farm::Scene scene_;
};

// Adds its quads to the 2D draw list each frame, as the interface does.
TEST_F(EffectsDrawTest, FrameCaptureReadsTheFrameDrawnSoFar) {
  auto* q = world_->create("UI")->addComponent<QuadMaker>();
  Quad2D red;
  red.min = {0, 0};
  red.max = {540, 100};
  red.color = {1, 0, 0, 1};
  q->quads.push_back(red);
  ASSERT_TRUE(FrameCapture::available());
  Image img = frame();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  EXPECT_EQ(maxDiff(pixel(img, {270, 10, 0}), {255, 0, 0}), 0);  // row 0 is the bottom
  EXPECT_GT(maxDiff(pixel(img, {270, 950, 0}), {255, 0, 0}), 100);

  renderer_->uninstall();
  EXPECT_FALSE(FrameCapture::available());
  Image untouched;
  EXPECT_FALSE(FrameCapture::capture(untouched));
  EXPECT_EQ(untouched.width, 0);
}

// Whatever look the game sets, the baked part of a strip and its live end show it alike.
TEST_F(EffectsDrawTest, GroundDecalsShowTheLookTheGameSetsBakedAndLive) {
  GroundDecalLook wet;  // the game's mud
  wet.specular = 0.45f;
  wet.shininess = 28;
  GroundDecalLook painted;
  painted.colorSource = DecalColorSource::Fixed;
  painted.color = {0.15f, 0.25f, 0.85f, 1};
  struct Case {
    const char* what;
    GroundDecalLook look;
  };
  const Case cases[] = {{"matte", GroundDecalLook{}}, {"wet", wet}, {"painted", painted}};
  const Image bare = frame();
  const Rgb grass = pixel(bare, at({-1, 0, 0}));
  Rgb seen[3];
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    renderer_->setGroundDecalLook(c.look);
    LineRenderer* lr = strip(*world_, {{-4, 0.05f, 0}, {-2, 0.05f, 0}, {0, 0.05f, 0}, {2, 0.05f, 0}, {4, 0.05f, 0}});
    Image img = frame();
    EXPECT_EQ(renderer_->stats().liveLineSegments, 0) << c.what << ": the moving end lies in the mask too";
    const Rgb baked = pixel(img, at({1.6f, 0.05f, 0})), live = pixel(img, at({2.4f, 0.05f, 0}));
    EXPECT_LE(maxDiff(baked, live), 12) << c.what;
    EXPECT_GT(maxDiff(baked, grass), 60) << c.what;
    if (c.look.colorSource == DecalColorSource::Strip) {
      EXPECT_GT(baked.r, baked.b + 10) << c.what;  // the strip's brown
      EXPECT_LT(luminance(baked), luminance(grass) - 50) << c.what;
    } else {
      EXPECT_GT(baked.b, baked.r + 60) << c.what;  // the look's blue
    }
    EXPECT_EQ(maxDiff(pixel(img, at({-1, 0, 3})), pixel(bare, at({-1, 0, 3}))), 0) << c.what;  // beside: grass
    if (i == 1) {  // for a person to look at: the mud's colour and gloss
      const char* dir = std::getenv("HOGWASH_OUT_DIR");
      std::filesystem::path out = dir ? dir : "out";
      std::filesystem::create_directories(out);
      renderer_->saveScreenshot((out / "mud_check.png").string());
    }
    seen[i] = baked;
    world_->destroyNow(&lr->gameObject());
  }
  EXPECT_GT(luminance(seen[1]), luminance(seen[0]) + 15) << "the wet look's gloss shows";
}

// The mud look: a lighter rim and a darker wet middle, the same baked and live; where
// strips overlap no rim shows inside the mud; a clip stops a live strip too.
TEST_F(EffectsDrawTest, MudHasARimAndAWetCoreAndOverlapsReadAsOne) {
  GroundDecalLook mud;
  mud.rimWidth = 0.35f;
  mud.rimLight = 0.4f;
  mud.wetCore = 0.4f;
  renderer_->setGroundDecalLook(mud);
  const Image bare = frame();
  strip(*world_, {{-4, 0.05f, 0}, {-2, 0.05f, 0}, {0, 0.05f, 0}, {2, 0.05f, 0}, {4, 0.05f, 0}});
  // A live strip crossing the baked one, and two live ones crossing each other.
  strip(*world_, {{-1, 0.05f, -3}, {-1, 0.05f, 3}});
  strip(*world_, {{-4, 0.05f, 3}, {2, 0.05f, 3}});
  LineRenderer* clipped = strip(*world_, {{-4, 0.05f, -3}, {4, 0.05f, -3}});
  clipped->clip = LineClip::Disc;
  clipped->clipExtent = 4.2f;  // reaches x = +-2.94 on the line z = -3
  // A strip whose width just changed is drawn as geometry until it holds still.
  LineRenderer* widened = strip(*world_, {{0.5f, 0.05f, -1.5f}, {2, 0.05f, -1.5f}, {4, 0.05f, -1.5f}});
  frame();
  widened->widthMultiplier = 1.41f;
  const Image img = frame();
  ASSERT_EQ(renderer_->stats().liveLineSegments, 2);
  // The first strip's baked part and its live end, side by side.
  const Rgb bakedCore = pixel(img, at({1.6f, 0.05f, 0})), bakedRim = pixel(img, at({1.6f, 0.05f, 0.6f}));
  const Rgb liveCore = pixel(img, at({2.4f, 0.05f, 0})), liveRim = pixel(img, at({2.4f, 0.05f, 0.6f}));
  EXPECT_GT(luminance(bakedRim), luminance(bakedCore) + 15);
  EXPECT_GT(luminance(liveRim), luminance(liveCore) + 15);
  EXPECT_LE(maxDiff(bakedCore, liveCore), 12);
  EXPECT_LE(maxDiff(bakedRim, liveRim), 12);
  EXPECT_LE(maxDiff(bakedCore, pixel(img, at({1.6f, 0.05f, -1.5f}))), 12) << "drawn as geometry";
  EXPECT_LE(maxDiff(bakedRim, pixel(img, at({1.6f, 0.05f, -0.9f}))), 12) << "drawn as geometry";
  // Just inside the crossing strip's edge, on the other's middle: the middle's colour, no rim.
  EXPECT_LE(maxDiff(pixel(img, at({-0.4f, 0.05f, 0})), pixel(img, at({-1.8f, 0.05f, 0}))), 12) << "live over baked";
  EXPECT_LE(maxDiff(pixel(img, at({-0.4f, 0.05f, 3})), pixel(img, at({-1.8f, 0.05f, 3}))), 12) << "live over live";
  EXPECT_GT(maxDiff(pixel(img, at({0.5f, 0.05f, -3})), pixel(bare, at({0.5f, 0.05f, -3}))), 60) << "inside the clip";
  EXPECT_EQ(maxDiff(pixel(img, at({3.4f, 0.05f, -3})), pixel(bare, at({3.4f, 0.05f, -3}))), 0) << "past the clip";
}

// Edges of drawn geometry are smoothed: along rows that cross a slanted edge, some
// pixels lie between its two sides (without multisampling every pixel is one or the other).
TEST_F(EffectsDrawTest, MultisamplingSmoothsGeometryEdges) {
  strip(*world_, {{-3, 0.05f, -3}, {3, 0.05f, 2}}, 2.0f)->alignment = LineAlignment::View;  // drawn as geometry
  const Image img = frame();
  const Vec3 middle = at({0, 0.05f, -0.5f});
  const int mud = luminance(pixel(img, middle)), grass = luminance(pixel(img, at({-2.5f, 0, 1.5f})));
  ASSERT_GT(grass, mud + 60);
  int rowsWithSmoothing = 0;
  for (int dy = -20; dy <= 20; ++dy) {
    bool between = false;
    for (int x = 0; x < img.width; ++x) {
      const int l = luminance(pixel(img, {static_cast<float>(x), middle.y + static_cast<float>(dy), 0}));
      between = between || (l > mud + 15 && l < grass - 15);
    }
    rowsWithSmoothing += between ? 1 : 0;
  }
  EXPECT_GE(rowsWithSmoothing, 30);
}

TEST_F(EffectsDrawTest, ParticlesShowInTheirColourAndBlend) {
  struct Case {
    ParticleBlend blend;
    Color color;
  };
  const Image bare = frame();
  const Vec3 where{0, 1.5f, 0};
  const Rgb behind = pixel(bare, at(where));
  for (const Case& c :
       {Case{ParticleBlend::Alpha, {0.9f, 0.1f, 0.1f, 1}}, Case{ParticleBlend::Additive, {0.3f, 0.3f, 0.3f, 1}}}) {
    GameObject* go = world_->create("Effect");
    go->transform().setPosition(where);
    auto* ps = go->addComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->startSpeed = {0, 0};
    ps->startSize = {1.5f, 1.5f};
    ps->startLifetime = {50, 50};
    ps->startColor = c.color;
    ps->shape.radius = 0;
    ps->blend = c.blend;
    ps->emit(1);
    Image img = frame();
    EXPECT_EQ(renderer_->stats().particles, 1);
    Rgb p = pixel(img, at(where));
    if (c.blend == ParticleBlend::Alpha) {
      EXPECT_GT(p.r, 200);
      EXPECT_LT(p.g, 60);
    } else {  // light added on top of what is behind: brighter, still the grass's hue
      EXPECT_GT(p.r, behind.r + 50);
      EXPECT_GT(p.b, behind.b + 50);
      EXPECT_GT(p.g, p.r);
    }
    world_->destroyNow(go);
  }
}

TEST_F(EffectsDrawTest, PaintTargetShowsItsChannelsInTheirColours) {
  GameObject* go = world_->create("Painted Ground");
  auto* t = go->addComponent<PaintTarget>();
  t->areaSize = {10, 10};
  t->channelColors = {Color{0.9f, 0.1f, 0.1f, 1}, Color{0.1f, 0.2f, 0.9f, 1}, Color{0, 0, 0, 0}, Color{0, 0, 0, 0}};
  PaintBrush brush;
  brush.scale = 1.2f;
  brush.hardness = 0.9f;
  brush.channel = 0;
  ASSERT_TRUE(t->paint({-2, 0, 0}, {0, 1, 0}, brush));
  brush.channel = 1;
  ASSERT_TRUE(t->paint({2, 0, 0}, {0, 1, 0}, brush));
  Image img = frame();
  Rgb red = pixel(img, at({-2, 0, 0})), blue = pixel(img, at({2, 0, 0})), grass = pixel(img, at({0, 0, 3}));
  EXPECT_GT(red.r, red.g + 60);
  EXPECT_GT(red.r, red.b + 60);
  EXPECT_GT(blue.b, blue.r + 60);
  EXPECT_GT(blue.b, blue.g + 40);
  EXPECT_GT(grass.g, grass.r);  // unpainted ground keeps its own colour
}

}  // namespace

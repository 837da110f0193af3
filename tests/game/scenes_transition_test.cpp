// The scene transition across real scene loads: scene files written per test
// place the transition template with the strip count and kind under test.
#include "game/flow/scenes_transition.h"

#include <fstream>
#include <set>

#include "engine/core/frame_capture.h"
#include "engine/core/input.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "game_flow_fixture.h"
#include "tests/support/source_paths.h"

namespace {

using Kind = ScenesTransition::AnimationType;
constexpr float kFrame = 1.0f / 60.0f;

// Owns the leaving code's routines, as the finish screen's component would.
class Leaver : public engine::Component {};

engine::Routine loadAtEndOfFrame(int buildIndex) {
  co_await engine::endOfFrame();
  engine::World::current().loadScene(buildIndex);
}

struct SceneSetup {
  int count;
  Kind kind;
};

// Pixel (x, y) of the fake frame: row in red/green, column in blue.
uint32_t framePixel(int x, int y) { return (y & 0xff) | ((y >> 8) << 8) | ((x & 0xff) << 16); }
uint32_t pixelOf(const engine::Image& img, int x, int y) {
  const uint8_t* p = img.rgba.data() + (static_cast<size_t>(y) * img.width + x) * 4;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

class ScenesTransitionTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    root_ = dir_ / "assets";
    std::filesystem::create_directories(root_ / "templates/ui");
    // The real template, with its strip tinted so that showing a picture visibly resets the colour.
    std::ifstream in(std::string(source_paths::assets()) + "/templates/ui/scenes_transition.json");
    engine::Json tpl = engine::Json::parse(in);
    for (auto& c : tpl["children"][0]["components"])
      if (c["type"] == "UiImage") c["color"] = {0.2, 0.4, 0.6, 0.5};
    std::ofstream(root_ / "templates/ui/scenes_transition.json") << tpl.dump();
    engine::Assets::setRoot(root_.string());
    engine::Assets::clearCache();
    savedW_ = engine::Screen::width();
    savedH_ = engine::Screen::height();
    engine::Screen::setSize(1080, 1920);
    engine::FrameCapture::clearProvider();
    ScenesTransition::_instance.reset();
    ScenesTransition::capturedScreenshot.reset();
    ScenesTransition::onePartHeight = 0;
    ScenesTransition::fadeOutAnimation = false;
  }
  void TearDown() override {
    engine::FrameCapture::clearProvider();
    engine::Screen::setSize(savedW_, savedH_);
    ScenesTransition::capturedScreenshot.reset();
    GameFlowTest::TearDown();
    engine::Assets::clearCache();
  }

  // Writes one scene file per setup; build index = position in the list.
  void setScenes(const std::vector<SceneSetup>& setups) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < setups.size(); ++i) {
      // A fresh name per file: loaded scenes are cached by path.
      std::string path = "scene" + std::to_string(written_++) + ".json";
      std::ofstream(root_ / path) << R"({"scene": "S)" << i << R"(", "objects": [ {
          "template": "templates/ui/scenes_transition.json",
          "components": [ { "type": "ScenesTransition", "screenPartsCount": )"
                                  << setups[i].count << R"(, "animationType": ")" << engine::enumName(setups[i].kind)
                                  << R"(" } ] } ] })";
      paths.push_back(path);
    }
    world_->setScenes(paths);
  }

  ScenesTransition* open(int buildIndex) {
    world_->loadSceneNow(buildIndex);
    return ScenesTransition::_instance.get();
  }
  Leaver* leaver() { return world_->create("Leaver")->addComponent<Leaver>(); }

  // What the strip kinds' leaving code does; returns the arriving scene's transition.
  ScenesTransition* leaveByCapture(int next) {
    Leaver* l = leaver();
    l->startRoutine(ScenesTransition::CaptureScreen());
    l->startRoutine(loadAtEndOfFrame(next));
    world_->frame(kFrame);
    return ScenesTransition::_instance.get();
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) world_->frame(kFrame);
  }

  // A frame provider that paints framePixel and counts its calls.
  void installFakeFrame() {
    drawHook_ = world_->addHook(engine::Phase::Draw, [this] { drawnFrame_ = engine::Time::frameCount(); });
    engine::FrameCapture::setProvider([this](engine::Image& out) {
      ++captures_;
      // A capture must see this frame's drawing.
      EXPECT_EQ(drawnFrame_, engine::Time::frameCount());
      out.resize(engine::Screen::width(), engine::Screen::height());
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          uint8_t* p = out.rgba.data() + (static_cast<size_t>(y) * out.width + x) * 4;
          uint32_t v = framePixel(x, y);
          p[0] = v & 0xff;
          p[1] = (v >> 8) & 0xff;
          p[2] = (v >> 16) & 0xff;
          p[3] = 7;  // the strips must come out opaque anyway
        }
      return true;
    });
  }

  static std::vector<bool> activeStrips(const ScenesTransition& t) {
    std::vector<bool> out;
    for (auto& p : t.screenParts) out.push_back(p.gm->activeSelf());
    return out;
  }

  std::filesystem::path root_;
  int savedW_ = 0, savedH_ = 0;
  int captures_ = 0;
  int drawHook_ = 0, drawnFrame_ = -1;
  int written_ = 0;
};

TEST_F(ScenesTransitionTest, CaptureCutsTheFrameIntoBottomFirstStrips) {
  struct Case {
    int count, height, topCapturedRow;
  } cases[] = {
      {5, 384, 1919},
      {7, 274, 1917},  // 7 x 274 = 1918: the top two rows are left out
      {1, 1920, 1919},
  };
  installFakeFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    setScenes({{c.count, Kind::SwipeLeft}});
    open(0);
    EXPECT_EQ(ScenesTransition::onePartHeight, c.height);
    leaver()->startRoutine(ScenesTransition::CaptureScreen());
    EXPECT_FALSE(ScenesTransition::capturedScreenshot) << "taken before the frame was drawn";
    world_->frame(kFrame);
    ASSERT_TRUE(ScenesTransition::capturedScreenshot);
    const auto& shots = *ScenesTransition::capturedScreenshot;
    ASSERT_EQ(static_cast<int>(shots.size()), c.count);
    for (int i = 0; i < c.count; ++i) {
      const engine::Image& img = *shots[i].image;
      ASSERT_EQ(img.width, 1080);
      ASSERT_EQ(img.height, c.height);
      EXPECT_EQ(engine::TextureStore::get(engine::TextureStore::find(shots[i].name)), &img);
      EXPECT_EQ(pixelOf(img, 0, 0), framePixel(0, i * c.height));
      EXPECT_EQ(pixelOf(img, 1079, c.height - 1), framePixel(1079, (i + 1) * c.height - 1));
      for (size_t a = 3; a < img.rgba.size(); a += 4 * 997) ASSERT_EQ(img.rgba[a], 255);
    }
    EXPECT_EQ(pixelOf(*shots.back().image, 5, c.height - 1), framePixel(5, c.topCapturedRow));
    ScenesTransition::capturedScreenshot.reset();
  }
}

TEST_F(ScenesTransitionTest, ArrivingSceneAnchorsOneBandPerStrip) {
  setScenes({{5, Kind::SwipeLeft}});
  ScenesTransition* t = open(0);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->screenParts.size(), 5u);
  std::set<engine::GameObject*> distinct;
  for (int i = 0; i < 5; ++i) {
    auto& p = t->screenParts[i];
    distinct.insert(p.gm.get());
    EXPECT_EQ(p.gm->transform().parent(), &t->transform());
    EXPECT_EQ(p.rt->anchorMin, engine::Vec2(0, i / 5.0f));
    EXPECT_EQ(p.rt->anchorMax, engine::Vec2(1, (i + 1) / 5.0f));
    engine::ScreenRect r = p.rt->rect();
    EXPECT_NEAR(r.min.y, 384 * i, 1e-3);
    EXPECT_NEAR(r.max.y, 384 * (i + 1), 1e-3);
    EXPECT_NEAR(r.max.x - r.min.x, 1080, 1e-3);
    // Without pictures the strips stay as the template has them: hidden.
    EXPECT_FALSE(p.gm->activeSelf());
  }
  EXPECT_EQ(distinct.size(), 5u);
  EXPECT_EQ(t->screenParts[0].gm.get(), &t->transform().child(0)->gameObject());
}

// Headless (no frame provider): the strips are plain, the whole timeline plays.
TEST_F(ScenesTransitionTest, EachStripKindClearsTheScreenInOrderWithinPointNineSeconds) {
  struct Case {
    Kind kind;
    int firstOut, lastOut;  // strip index leaving first and last
    float endX, endAlpha;
  } cases[] = {
      {Kind::SwipeRight, 0, 4, 1500, 1},
      {Kind::SwipeLeft, 0, 4, -1500, 1},
      {Kind::FadeTopDown, 4, 0, 0, 0},
      {Kind::FadeUpwards, 0, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::enumName(c.kind));
    setScenes({{5, Kind::SwipeLeft}, {5, c.kind}});
    open(0);
    ScenesTransition* t = leaveByCapture(1);
    ASSERT_TRUE(t);
    EXPECT_EQ(world_->activeScene(), 1);
    EXPECT_FALSE(ScenesTransition::capturedScreenshot) << "pictures are used once";
    for (int i = 0; i < 5; ++i) {
      auto& p = t->screenParts[i];
      EXPECT_TRUE(p.gm->activeSelf());
      EXPECT_EQ(p.im->sprite, ScenesTransition::stripTextureName(i));
      EXPECT_EQ(p.im->color, (engine::Color{1, 1, 1, 1}));
      const engine::Image* img = engine::TextureStore::get(engine::TextureStore::find(p.im->sprite));
      ASSERT_TRUE(img);
      EXPECT_EQ(img->height, 384);
    }
    run(33);  // 0.55 s: only the first strip (0 to 0.5 s) is gone
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t->screenParts[i].gm->activeSelf(), i != c.firstOut) << i;
    run(20);  // 0.883 s
    EXPECT_TRUE(t->screenParts[c.lastOut].gm->activeSelf());
    run(2);  // 0.917 s
    EXPECT_EQ(activeStrips(*t), std::vector<bool>(5, false));
    for (auto& p : t->screenParts) {
      EXPECT_FLOAT_EQ(p.rt->anchoredPosition.x, c.endX);
      EXPECT_FLOAT_EQ(p.im->alpha(), c.endAlpha);
    }
  }
}

TEST_F(ScenesTransitionTest, RandomKindDrawsEachStripKind) {
  engine::Screen::setSize(108, 192);  // small pictures keep forty captures cheap
  setScenes({{2, Kind::SwipeLeft}, {2, Kind::Random}});
  std::set<Kind> seen;
  for (int run_ = 0; run_ < 40; ++run_) {
    open(0);
    ScenesTransition* t = leaveByCapture(1);
    run(33);  // 0.55 s: the first strip is gone, the second not yet
    const int firstGone = t->screenParts[0].gm->activeSelf() ? 1 : 0;
    run(10);
    auto& p = t->screenParts[0];
    ASSERT_FALSE(p.gm->activeSelf());
    if (p.rt->anchoredPosition.x == 1500)
      seen.insert(Kind::SwipeRight);
    else if (p.rt->anchoredPosition.x == -1500)
      seen.insert(Kind::SwipeLeft);
    else if (p.im->alpha() == 0)
      seen.insert(firstGone == 0 ? Kind::FadeUpwards : Kind::FadeTopDown);
    else
      ADD_FAILURE() << "strip left without moving or fading";
  }
  EXPECT_EQ(seen, (std::set<Kind>{Kind::SwipeRight, Kind::SwipeLeft, Kind::FadeTopDown, Kind::FadeUpwards}));
}

TEST_F(ScenesTransitionTest, PicturesSurviveOneSceneLoadAndAreUsedOnce) {
  installFakeFrame();
  setScenes({{5, Kind::SwipeRight}, {5, Kind::SwipeLeft}, {5, Kind::SwipeLeft}});
  ScenesTransition* first = open(0);
  engine::Handle<ScenesTransition> old = first;
  ScenesTransition* second = leaveByCapture(1);
  EXPECT_FALSE(old) << "the leaving scene's component went with its scene";
  ASSERT_TRUE(second);
  EXPECT_NE(old.rawId(), engine::Handle<ScenesTransition>(second).rawId());
  EXPECT_EQ(captures_, 1);
  // The arriving strips show the leaving scene's frame.
  const engine::Image* shown = engine::TextureStore::get(engine::TextureStore::find(second->screenParts[2].im->sprite));
  ASSERT_TRUE(shown);
  EXPECT_EQ(pixelOf(*shown, 3, 0), framePixel(3, 2 * 384));

  // Next load without a capture: nothing to show, nothing plays.
  ScenesTransition* third = open(2);
  run(60);
  EXPECT_EQ(activeStrips(*third), std::vector<bool>(5, false));
  for (auto& p : third->screenParts) EXPECT_EQ(p.rt->anchoredPosition.x, 0);
}

// The strips are a picture over the arriving scene: a press on it reaches the scene.
TEST_F(ScenesTransitionTest, APressWhileTheStripsShowReachesTheArrivingScene) {
  installFakeFrame();
  setScenes({{5, Kind::SwipeLeft}, {5, Kind::SwipeLeft}});
  open(0);
  ScenesTransition* arriving = leaveByCapture(1);
  ASSERT_TRUE(arriving);
  run(1);
  ASSERT_TRUE(arriving->screenParts[2].gm->activeInHierarchy());
  engine::SyntheticPointer::press(engine::Vec2(540, 960));
  run(1);
  EXPECT_TRUE(engine::Input::down());
  EXPECT_FALSE(engine::Input::consumed());
  engine::SyntheticPointer::release(engine::Vec2(540, 960));
  run(1);
}

TEST_F(ScenesTransitionTest, ArrivingWithMoreStripsThanCapturedKeepsTheRestHidden) {
  setScenes({{5, Kind::SwipeLeft}, {7, Kind::SwipeLeft}, {0, Kind::SwipeLeft}});
  open(0);
  ScenesTransition* t = leaveByCapture(1);
  EXPECT_EQ(ScenesTransition::onePartHeight, 274);
  EXPECT_EQ(activeStrips(*t), (std::vector<bool>{true, true, true, true, true, false, false}));
  run(70);
  EXPECT_EQ(activeStrips(*t), std::vector<bool>(7, false));

  // No strips at all: a strip height of 0, an empty capture, and play goes on.
  ScenesTransition* none = open(2);
  EXPECT_EQ(ScenesTransition::onePartHeight, 0);
  EXPECT_TRUE(none->screenParts.empty());
  leaver()->startRoutine(ScenesTransition::CaptureScreen());
  world_->frame(kFrame);
  ASSERT_TRUE(ScenesTransition::capturedScreenshot);
  EXPECT_TRUE(ScenesTransition::capturedScreenshot->empty());
}

TEST_F(ScenesTransitionTest, FadeInHandsOverAfterPointThirtyOneSeconds) {
  struct Case {
    bool withImage;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withImage);
    installFakeFrame();
    captures_ = 0;
    ScenesTransition::fadeOutAnimation = false;
    setScenes({{5, Kind::FadeInOut}, {5, Kind::SwipeLeft}});
    ScenesTransition* t = open(0);
    if (!c.withImage) t->fadeImage.reset();
    int loads = 0;
    t->ActivateFadeInAnimation([&] {
      ++loads;
      world_->loadScene(1);
    });
    EXPECT_TRUE(ScenesTransition::fadeOutAnimation);
    engine::UiImage* fade = c.withImage ? t->fadeImage.get() : nullptr;
    if (fade) {
      EXPECT_TRUE(fade->gameObject().activeInHierarchy());
      EXPECT_EQ(fade->color, (engine::Color{0, 0, 0, 0}));
    }
    run(9);
    if (fade) {
      EXPECT_GT(fade->alpha(), 0.2f);
      EXPECT_LT(fade->alpha(), 0.95f);
    }
    run(9);  // 0.30 s: fully black, not yet handed over
    if (fade) {
      EXPECT_NEAR(fade->alpha(), 1, 1e-3);
    }
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(world_->activeScene(), 0);
    run(1);  // 0.317 s
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world_->activeScene(), 1);
    // The fade kind never photographs the screen: the strip scene has nothing to play.
    EXPECT_EQ(captures_, 0);
    EXPECT_FALSE(ScenesTransition::capturedScreenshot);
    EXPECT_EQ(activeStrips(*ScenesTransition::_instance), std::vector<bool>(5, false));
  }
}

TEST_F(ScenesTransitionTest, EveryFadeSceneAfterAnyFadeInFadesOut) {
  setScenes({{5, Kind::FadeInOut}, {5, Kind::SwipeLeft}, {5, Kind::FadeInOut}});
  ScenesTransition* first = open(0);
  EXPECT_FALSE(first->fadeImage->gameObject().activeSelf()) << "no fade-in yet: nothing to fade out";

  first->ActivateFadeInAnimation([this] { world_->loadScene(1); });
  run(19);
  ASSERT_EQ(world_->activeScene(), 1);
  // A strip scene and a capture in between do not clear the flag.
  ScenesTransition* third = leaveByCapture(2);
  ASSERT_EQ(world_->activeScene(), 2);
  engine::UiImage* fade = third->fadeImage.get();
  ASSERT_TRUE(fade);
  EXPECT_TRUE(fade->gameObject().activeSelf());
  EXPECT_EQ(fade->color, (engine::Color{0, 0, 0, 1}));
  run(9);
  EXPECT_GT(fade->alpha(), 0.05f);
  EXPECT_LT(fade->alpha(), 0.8f);
  EXPECT_TRUE(fade->gameObject().activeSelf());
  run(10);  // past 0.3 s
  EXPECT_FLOAT_EQ(fade->alpha(), 0);
  EXPECT_FALSE(fade->gameObject().activeSelf());
  EXPECT_TRUE(ScenesTransition::fadeOutAnimation);

  // The same scene again fades out again; the flag is never cleared.
  ScenesTransition* again = open(2);
  EXPECT_TRUE(again->fadeImage->gameObject().activeSelf());
}

}  // namespace

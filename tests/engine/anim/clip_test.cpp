/*
 * Checks how animation curves are sampled and how clips reach transforms, through both an Animator
 * driven by a controller and a ClipPlayer that plays clips directly. Apart from the first test,
 * which samples a bare curve, each test writes JSON assets into a temporary folder, loads them,
 * advances the world by fixed frames and reads the resulting pose. Assets must be written before
 * they are loaded, and a pose is compared only after the frames that should produce it. Curve
 * paths start below the object that holds the player, so "Body/LegFL" names the leg, and a curve
 * without a path drives the pig itself.
 */
#include "engine/anim/clip.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/world.h"
#include "temp_assets.h"

using namespace engine;

namespace {

// Stands in for a renderer: it reads its transform only to draw.
struct Picture : Component {};
// The last test depends on this macro differing from the one used for Reader: it marks the
// component as one that does not keep its part posed while nothing draws.
HW_DRAW_ONLY_COMPONENT(Picture);
// Reads its transform for the game's own ends (as a collider or a behaviour would).
struct Reader : Component {};
HW_COMPONENT(Reader);

TEST(ClipCurve, SamplesByInterpolation) {
  struct Case {
    Interpolation mode;
    float t;
    float expected;
  };
  // Keys 0 -> 0, 1 -> 1, 2 -> 0.
  const Case cases[] = {
      {Interpolation::Linear, -1, 0},
      {Interpolation::Linear, 0.25f, 0.25f},
      {Interpolation::Linear, 1.5f, 0.5f},
      {Interpolation::Linear, 3, 0},
      {Interpolation::Step, 0.9f, 0},
      {Interpolation::Step, 1.2f, 1},
      // Flat slopes at the end keys and at the peak: Hermite 3s^2 - 2s^3 at s = 0.25.
      {Interpolation::Smooth, 0.25f, 0.15625f},
      {Interpolation::Smooth, 1.0f, 1},
  };
  // Times outside the keys take the value of the nearest end key, and Step holds the earlier key
  // until the next is reached, so 0.9 still gives 0 while 1.2 gives 1.
  for (const Case& c : cases) {
    ClipCurve curve;
    curve.interpolation = c.mode;
    // All three axes carry the same value, so checking y alone is enough.
    curve.keys = {{0, Vec3(0)}, {1, Vec3(1)}, {2, Vec3(0)}};
    EXPECT_NEAR(curve.sample(c.t).y, c.expected, 1e-5f) << enumName(c.mode) << " at " << c.t;
  }
}

class ClipOnModel : public ::testing::Test {
 protected:
  // Runs before each test, and is also called by hand where a test needs a fresh model in the same
  // world; it then overwrites pig and leg with the new objects.
  void SetUp() override {
    pig = world.create("Pig");
    GameObject* body = world.create("Body", &pig->transform());
    leg = world.create("LegFL", &body->transform());
  }
  // Declared before the world so that it is built first and destroyed last: the asset root is in
  // place for the world's whole life.
  testing_support::TempAssets files;
  World world;
  GameObject* pig = nullptr;
  GameObject* leg = nullptr;
};

TEST_F(ClipOnModel, MovesTheNamedPartWithSpeedFromAParameter) {
  // The third curve names a part that does not exist; the other two must still be applied.
  files.write("run.json", R"({ "type": "AnimationClip", "length": 1, "loop": true, "curves": [
    { "path": "Body/LegFL", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [40, 0, 0]]] },
    { "path": "Body/LegFL", "property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 4, 0]]] },
    { "path": "Body/Missing", "property": "scale", "keys": [[0, [1, 1, 1]]] } ] })");
  files.write("c.json", R"({ "type": "AnimatorController",
    "parameters": [ { "name": "RunSpeed", "kind": "float", "defaultFloat": 1 } ],
    "states": [ { "name": "Run", "clip": "run.json", "speedParameter": "RunSpeed" } ] })");
  struct Case {
    float runSpeed;
    int frames;  // of 0.125 s
  };
  // Speed times frames times 0.125 s is 0.5 s of clip time in each case, for example 0.5 * 8 *
  // 0.125, so one set of expected values serves all three.
  for (Case c : {Case{1, 4}, Case{2, 2}, Case{0.5f, 8}}) {
    auto* a = pig->addComponent<Animator>();
    a->controller = Assets::load<AnimatorController>("c.json");
    a->setFloat(Animator::stringToHash("RunSpeed"), c.runSpeed);
    for (int i = 0; i < c.frames; ++i) world.frame(0.125f);
    // Half of the clip: 20 degrees about x, position (1, 2, 0).
    EXPECT_NEAR(leg->transform().localEulerAngles().x, 20, 1e-3f) << c.runSpeed;
    Vec3 p = leg->transform().localPosition();
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    // The next case needs an unposed model without an Animator. The old pointers are dead after
    // this, so SetUp must run before pig or leg is used again.
    world.destroyNow(pig);
    SetUp();
  }
}

TEST_F(ClipOnModel, PlayerEndsInactiveAndFeedsAlpha) {
  files.write("hide.json", R"({ "type": "AnimationClip", "length": 0.5, "activeAtEnd": "inactive", "curves": [
    { "property": "scale", "keys": [[0, [1, 1, 1]], [0.5, [0, 0, 0]]] },
    { "property": "alpha", "keys": [[0, 1], [0.5, 0]] } ] })");
  files.write("show.json", R"({ "type": "AnimationClip", "length": 0.25,
    "curves": [ { "property": "scale", "keys": [[0, [0, 0, 0]], [0.25, [1, 1, 1]]] } ] })");
  auto* p = pig->addComponent<ClipPlayer>();
  p->clips = {Assets::load<AnimationClip>("hide.json"), Assets::load<AnimationClip>("show.json")};
  std::vector<float> alphas;
  p->alphaSetter = [&](float a) { alphas.push_back(a); };
  // The JSON holds no name; the clip is found by its file name without the extension.
  ASSERT_TRUE(p->play("hide"));
  // A refused name leaves the current clip playing, as the next check shows.
  EXPECT_FALSE(p->play("unknown"));
  EXPECT_TRUE(p->isPlaying("hide"));
  ASSERT_EQ(alphas.size(), 1u);  // the first pose is written at once
  world.frame(0.125f);
  world.frame(0.125f);
  // Two frames make 0.25 s, half of the 0.5 s clip, so scale and alpha are both half way from 1 to
  // 0.
  EXPECT_NEAR(pig->transform().localScale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(alphas.back(), 0.5f, 1e-5f);
  EXPECT_TRUE(pig->activeSelf());
  world.frame(0.125f);
  world.frame(0.125f);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_FALSE(pig->activeSelf());
  // The end pose is written before the object goes inactive, so the last alpha is exactly 0 and
  // not the value of the frame before.
  EXPECT_EQ(alphas.back(), 0);
  // Asked to play while off, it starts when switched on.
  p->play("show");
  pig->setActive(true);
  EXPECT_TRUE(p->isPlaying("show"));
  EXPECT_EQ(pig->transform().localScale().x, 0);
  world.frame(0.125f);
  world.frame(0.125f);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(pig->transform().localScale().x, 1);
  // This clip sets no activeAtEnd, so finishing it leaves the object on.
  EXPECT_TRUE(pig->activeSelf());
}

TEST_F(ClipOnModel, PlayerStartsDefaultClipOnEnable) {
  files.write("pulse.json", R"({ "type": "AnimationClip", "length": 1, "loop": true,
    "curves": [ { "property": "position", "keys": [[0, [0, 0, 0]], [1, [1, 0, 0]]] } ] })");
  // Switched off first so that the default clip can be assigned before the player is enabled;
  // enabling is what starts it.
  pig->setActive(false);
  auto* p = pig->addComponent<ClipPlayer>();
  p->clip = Assets::load<AnimationClip>("pulse.json");
  EXPECT_FALSE(p->isPlaying());
  pig->setActive(true);
  EXPECT_TRUE(p->isPlaying("pulse"));
  for (int i = 0; i < 10; ++i) world.frame(0.125f);  // 1.25 s: looped once
  EXPECT_TRUE(p->isPlaying());
  // 1.25 s wraps to 0.25 s in the 1 s loop, and x runs from 0 to 1 over it.
  EXPECT_NEAR(pig->transform().localPosition().x, 0.25f, 1e-5f);
  p->stop();
  world.frame(0.125f);
  // Stopping freezes the pose where it was; it does not return to the rest pose.
  EXPECT_NEAR(pig->transform().localPosition().x, 0.25f, 1e-5f);
}

}  // namespace

namespace {

TEST_F(ClipOnModel, RelativeCurvesWorkFromTheRestPose) {
  // The rest pose must be in place before the clip plays, since relative curves are combined with
  // it.
  leg->transform().setLocalPosition({0.3f, -0.4f, 0.2f});
  leg->transform().setLocalScale({0.2f, 0.5f, 0.2f});
  leg->transform().setLocalEulerAngles({0, 90, 0});
  files.write("rel.json", R"({ "type": "AnimationClip", "length": 1, "loop": true, "curves": [
    { "path": "Body/LegFL", "property": "position", "relative": true, "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]] },
    { "path": "Body/LegFL", "property": "scale", "relative": true, "keys": [[0, [1, 1, 1]], [1, [1, 3, 1]]] },
    { "path": "Body/LegFL", "property": "rotation", "relative": true, "keys": [[0, [0, 0, 0]], [1, [40, 0, 0]]] } ] })");
  auto* p = pig->addComponent<ClipPlayer>();
  p->play(Assets::load<AnimationClip>("rel.json"));
  for (int i = 0; i < 4; ++i) world.frame(0.125f);  // half way
  Transform& t = leg->transform();
  // Relative position is added to the rest pose: -0.4 + 0.5 = 0.1. Scale is multiplied instead.
  EXPECT_NEAR(t.localPosition().y, 0.1f, 1e-5f);
  EXPECT_NEAR(t.localPosition().x, 0.3f, 1e-5f);
  EXPECT_NEAR(t.localScale().y, 1.0f, 1e-5f);  // 0.5 * 2
  EXPECT_NEAR(t.localScale().x, 0.2f, 1e-5f);
  // Turned 90 about y at rest, then 20 about its own x.
  Quat expected = math::euler(0, 90, 0) * math::euler(20, 0, 0);
  // Compares the angle between the rotations, because different Euler angles can describe the same
  // one.
  EXPECT_LT(math::angle(t.localRotation(), expected), 0.01f);
  // A second pass over the same parts does not stack on the animated pose.
  p->play(Assets::load<AnimationClip>("rel.json"));
  for (int i = 0; i < 4; ++i) world.frame(0.125f);
  // Had the second play taken the animated 0.1 as its rest height, y would be 0.1 + 0.5 = 0.6
  // here.
  EXPECT_NEAR(t.localPosition().y, 0.1f, 1e-5f);
}

// A curve whose keys agree holds its value at every time, from the rest pose when relative.
TEST_F(ClipOnModel, ConstantCurveHoldsItsValue) {
  leg->transform().setLocalEulerAngles({0, 90, 0});
  files.write("hold.json", R"({ "type": "AnimationClip", "length": 1, "loop": true, "curves": [
    { "path": "Body/LegFL", "property": "rotation", "relative": true, "interpolation": "smooth",
      "keys": [[0, [30, 0, 0]], [0.5, [30, 0, 0]], [1, [30, 0, 0]]] },
    { "path": "Body/LegFL", "property": "position", "keys": [[0, [1, 2, 3]], [1, [1, 2, 3]]] } ] })");
  auto* p = pig->addComponent<ClipPlayer>();
  p->play(Assets::load<AnimationClip>("hold.json"));
  const Quat expected = math::euler(0, 90, 0) * math::euler(30, 0, 0);
  for (int i = 0; i < 5; ++i) {
    // Steps of 0.3 s reach 1.5 s in total, so the samples fall on both sides of the middle key and
    // past the loop point.
    world.frame(0.3f);
    EXPECT_LT(math::angle(leg->transform().localRotation(), expected), 0.01f) << "frame " << i;
    // Exact equality on purpose: blending equal keys may not add rounding error.
    EXPECT_EQ(leg->transform().localPosition(), Vec3(1, 2, 3)) << "frame " << i;
  }
}

// Where nothing draws, a part that holds only renderers down to its last child is not posed;
// a part that holds anything else, or has such a part below it, still is.
TEST_F(ClipOnModel, UnseenWorldPosesOnlyPartsSomethingReads) {
  leg->addComponent<Picture>();
  // Holds no component of its own and has no children, so nothing reads it and it is skipped like
  // the leg.
  GameObject* ear = world.create("Ear", &pig->transform());
  GameObject* tail = world.create("Tail", &pig->transform());
  tail->addComponent<Picture>();
  // The tail itself only draws, but this child's Reader depends on the tail's transform, so the
  // tail must still be posed.
  world.create("Tip", &tail->transform())->addComponent<Reader>();
  GameObject* head = world.create("Head", &pig->transform());
  head->addComponent<Reader>();
  files.write("lift.json", R"({ "type": "AnimationClip", "length": 1, "loop": true, "curves": [
    { "path": "Body/LegFL", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]] },
    { "path": "Ear", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]] },
    { "path": "Tail", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]] },
    { "path": "Head", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]] } ] })");
  files.write("c.json", R"({ "type": "AnimatorController", "states": [ { "name": "Lift", "clip": "lift.json" } ] })");
  struct Case {
    GameObject* part;
    bool posedWhenUnseen;
  };
  const Case cases[] = {{leg, false}, {ear, false}, {tail, true}, {head, true}};
  auto* a = pig->addComponent<Animator>();
  a->controller = Assets::load<AnimatorController>("c.json");
  for (bool unseen : {false, true, false}) {  // and drawn again: every part is posed once more
    Animator::setUnseen(world, unseen);
    // Restarts the state so that each pass measures from time 0; four frames then give 0.5 s and a
    // height of 1.
    a->play("Lift");
    for (int i = 0; i < 4; ++i) world.frame(0.125f);
    for (const Case& c : cases) {
      const float y = c.part->transform().localPosition().y;
      EXPECT_NEAR(y, !unseen || c.posedWhenUnseen ? 1.0f : 0.0f, 1e-5f) << c.part->name << " unseen " << unseen;
      // Clears the height between passes; otherwise a part skipped in the unseen pass would still
      // show the 1 left by the drawn pass before it.
      c.part->transform().setLocalPosition(Vec3(0));
    }
  }
}

}  // namespace

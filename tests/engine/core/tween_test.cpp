/*
 * Steps real worlds in frames of 1/60 s and checks tween values, callbacks and handles at exact
 * frame counts, so 30 frames stand for 0.5 s. A test starts a tween through tween:: or Tweens::,
 * runs frames, then reads the target or a captured variable. A tween with no target runs in the
 * world made last, whose clock also answers Time. The ease curves are checked on their own first,
 * because many later tests work out their expected values from them.
 */
#include "engine/core/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/ease.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

constexpr float kFrame = 1 / 60.f;

void run(World& w, int frames) {
  for (int i = 0; i < frames; ++i) w.frame(kFrame);
}

struct EaseCase {
  Ease ease;
  float atHalf;  // worked by hand from each curve's formula
};

TEST(Ease, CurvesStartAtZeroEndAtOneAndPassTheirHalfwayValue) {
  // The In and Out curves of a family mirror each other, so their halfway values add up to 1:
  // InBack -0.0876975 and OutBack 1.0876975, InBounce 0.234375 and OutBounce 0.765625. The InOut
  // curves cross 0.5 there.
  const std::vector<EaseCase> cases = {
      {Ease::Linear, 0.5f},
      {Ease::InQuad, 0.25f},
      {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},
      {Ease::InCubic, 0.125f},
      {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f},
      {Ease::InBack, 2.70158f * 0.125f - 1.70158f * 0.25f},  // -0.0876975: dips below the start
      {Ease::OutBack, 1.0876975f},                           // overshoots the end
      {Ease::InOutBack, 0.5f},
      {Ease::InSine, 1 - std::sqrt(0.5f)},
      {Ease::OutSine, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.5f},
      {Ease::OutBounce, 0.765625f},  // on the second hop: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75
      {Ease::InBounce, 0.234375f},
      {Ease::OutElastic, 1.015625f},  // 2^-5 * sin(150 degrees) + 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(enumName(c.ease));
    EXPECT_NEAR(easeValue(c.ease, 0), 0, 1e-6f);
    EXPECT_NEAR(easeValue(c.ease, 0.5f), c.atHalf, 1e-5f);
    EXPECT_NEAR(easeValue(c.ease, 1), 1, 1e-6f);
  }
}

TEST(Ease, NamesReadFromDesignerData) {
  Ease e = Ease::Linear;
  ASSERT_TRUE(enumFromName("InOutBack", e));
  EXPECT_EQ(e, Ease::InOutBack);
  // An unknown name is reported by the return value; what e holds afterwards is not checked.
  EXPECT_FALSE(enumFromName("Wobbly", e));
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::setQuiet(true); }
  void TearDown() override {
    Time::setTimeScale(1);
    Log::setQuiet(false);
  }
  // Must stay declared before go, whose initialiser calls create on it. A new fixture is built for
  // each test, so each starts with a fresh world and mover.
  World w;
  GameObject* go = w.create("mover");
};

// After 15 of 30 frames a linear move to 10 stands at 5, and after 29 it is still active. The last
// frame must give exactly 10, not a sum of small float steps, hence EXPECT_EQ. The ten extra
// frames show that the completion does not fire again.
TEST_F(TweenTest, MoveReachesItsEndExactlyAtItsDurationAndCompletesOnce) {
  int completed = 0;
  Tween t = tween::move(go->transform(), Vec3(10, 0, 0), 0.5f).ease(Ease::Linear).onComplete([&] { ++completed; });
  run(w, 15);
  EXPECT_NEAR(go->transform().position().x, 5, 1e-4f);
  run(w, 14);
  EXPECT_LT(go->transform().position().x, 10);
  EXPECT_TRUE(t.isActive());
  EXPECT_EQ(completed, 0);
  run(w, 1);  // 30 frames = 0.5 s
  EXPECT_EQ(go->transform().position(), Vec3(10, 0, 0));
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.isActive());
  run(w, 10);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  tween::move(go->transform(), Vec3(0, 0, 8), 1);
  run(w, 30);
  EXPECT_NEAR(go->transform().position().z, 6, 1e-3f);  // 8 * 0.75
}

TEST_F(TweenTest, TweenMadeDuringAFrameCountsFromTheNextFrame) {
  // Like a timer, a tween started in frame N's Update does not get frame N's time.
  Tween t;
  class Starter : public Component {
   public:
    Tween* out = nullptr;
    void Update() override {
      // The tween is made in frame 2, so frames 3 to 8 give it six steps of 1/60 s, its whole 0.1
      // s. If frame 2 counted too, x would already be above 0 after the first run.
      if (!out->isActive() && Time::frameCount() == 2)
        *out = tween::localMove(transform(), Vec3(1, 0, 0), 0.1f).ease(Ease::Linear);
    }
  };
  go->addComponent<Starter>()->out = &t;
  run(w, 2);
  EXPECT_EQ(go->transform().localPosition().x, 0);
  run(w, 6);  // 0.1 s after frame 2
  EXPECT_EQ(go->transform().localPosition().x, 1);
  EXPECT_FALSE(t.isActive());
}

// The delay ends on frame 30, one frame after the object was moved to x = 2. As the start is read
// then and not at creation, half way is 2 + 8 * 0.5 = 6; a start read at creation would give 5.
TEST_F(TweenTest, DelayWaitsThenReadsTheStartValue) {
  tween::move(go->transform(), Vec3(10, 0, 0), 1).ease(Ease::Linear).delay(0.5f);
  run(w, 29);
  go->transform().setPosition(Vec3(2, 0, 0));  // moved while the tween waits
  run(w, 1);
  EXPECT_NEAR(go->transform().position().x, 2, 1e-5f);
  run(w, 30);
  EXPECT_NEAR(go->transform().position().x, 6, 1e-4f);
  run(w, 30);
  EXPECT_EQ(go->transform().position().x, 10);
}

struct LoopCase {
  LoopType type;
  // Counts plays of 0.5 s each, the first included, so a tween completes at frame loops * 30.
  int loops;
  float sampleAt;  // seconds
  float expected;  // value then
  float final;     // after the last play
  int completeFrame;
};

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
  // At 0.6 s the second play is 0.1 s in, a fifth of its length: Restart reads 0.2, Yoyo runs back
  // from 1 and reads 0.8. At 2.2 s the fifth play, begun at 2.0 s, is 0.2 s in and reads 0.4.
  const std::vector<LoopCase> cases = {
      {LoopType::Restart, 3, 0.6f, 0.2f, 1, 90},
      {LoopType::Yoyo, 3, 0.6f, 0.8f, 1, 90},   // second play runs back
      {LoopType::Yoyo, 2, 0.9f, 0.2f, 0, 60},   // an even count ends on the start value
      {LoopType::Yoyo, 6, 2.2f, 0.4f, 0, 180},  // fifth play, forward again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enumName(c.type)) + " x" + std::to_string(c.loops));
    // Becomes the current world, so the tween without a target lands here and frameCount starts
    // from 0 for each case.
    World world;
    float v = -1;
    int completedAt = -1;
    Tweens::fromTo(nullptr, 0.0f, 1.0f, 0.5f, [&](float x) { v = x; })
        .ease(Ease::Linear)
        .loops(c.loops, c.type)
        .onComplete([&] { completedAt = Time::frameCount(); });
    for (int f = 1; f <= 200; ++f) {
      world.frame(kFrame);
      // Rounded, as a float product such as 0.6f * 60 need not come out as a whole number.
      if (f == static_cast<int>(std::lround(c.sampleAt * 60))) {
        EXPECT_NEAR(v, c.expected, 1e-4f);
      }
    }
    EXPECT_EQ(v, c.final);
    EXPECT_EQ(completedAt, c.completeFrame);
  }
}

TEST_F(TweenTest, EndlessLoopsNeverCompleteUntilKilled) {
  int completed = 0;
  Tween t = tween::scale(go->transform(), 2, 0.25f).loops(-1, LoopType::Yoyo).onComplete([&] { ++completed; });
  // Ten seconds are 40 plays of 0.25 s, with no completion among them. The kill(true) below then
  // sets the end value, a scale of 2, and runs onComplete once.
  run(w, 600);
  EXPECT_TRUE(t.isActive());
  t.kill(true);
  EXPECT_EQ(go->transform().localScale(), Vec3(2));
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillFromInsideCallbacks) {
  float v = 0;
  int completed = 0;
  // Declared before the chain because the update callback captures it by reference; it is filled
  // before the first frame can run that callback.
  Tween self;
  self = Tweens::fromTo(nullptr, 0.0f, 1.0f, 1, [&](float x) { v = x; })
             .ease(Ease::Linear)
             .onUpdate([&] {
               if (v >= 0.5f) self.kill();
             })
             .onComplete([&] { ++completed; });
  // A completion that kills another tween and starts a new one in its place.
  Tween other = tween::move(go->transform(), Vec3(5, 0, 0), 1);
  Tween replacement;
  // Both moves drive the same transform. The replacement ends at 0.25 + 0.5 = 0.75 s, while the
  // first move would run to 1 s and leave x at 5, so the final -5 also shows that the kill took
  // effect.
  tween::delayedCall(0.25f, [&] {
    other.kill();
    replacement = tween::move(go->transform(), Vec3(-5, 0, 0), 0.5f);
  });
  run(w, 120);
  EXPECT_FALSE(self.isActive());
  EXPECT_EQ(completed, 0);
  EXPECT_NEAR(v, 0.5f, 0.02f);
  EXPECT_FALSE(other.isActive());
  EXPECT_EQ(go->transform().position(), Vec3(-5, 0, 0));
}

// The object goes at once after frame 10 and the camera at the end of frame 11, both long before
// their tweens would complete at frame 60. The update callback counts from frame 11 on, so a
// single call after the destruction makes the total differ from 0.
TEST_F(TweenTest, DestroyedTargetEndsTheTweenQuietly) {
  GameObject* camObj = w.create("camera");
  Camera* cam = camObj->addComponent<Camera>();
  int calls = 0;
  Tween move = tween::move(go->transform(), Vec3(1, 0, 0), 1).onComplete([&] { ++calls; }).onUpdate([&] {
    if (Time::frameCount() > 10) ++calls;
  });
  Tween fov = tween::fieldOfView(*cam, 30, 1).onComplete([&] { ++calls; });
  run(w, 10);
  EXPECT_LT(cam->fieldOfView, 60);
  w.destroyNow(go);
  w.destroy(cam);  // at the end of the next frame
  run(w, 120);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(move.isActive());
  EXPECT_FALSE(fov.isActive());
  EXPECT_EQ(w.tweens().count(), 0u);
}

TEST_F(TweenTest, HandleStaysSafeAfterTheTweenEndedAndItsSlotWasReused) {
  Tween old = tween::localMove(go->transform(), Vec3(1, 0, 0), 0.1f);
  run(w, 10);
  ASSERT_FALSE(old.isActive());
  Tween fresh = tween::localMove(go->transform(), Vec3(3, 0, 0), 0.5f).ease(Ease::Linear);
  old.kill();
  old.pause();
  // If this chain reached the new tween in the reused slot, the 3 s delay or the endless loops
  // would keep it from ending at 3 after 30 frames.
  old.ease(Ease::InBack).loops(-1).delay(3);
  EXPECT_FALSE(old.isActive());
  EXPECT_FALSE(old.isPlaying());
  EXPECT_TRUE(fresh.isPlaying());
  run(w, 30);
  EXPECT_EQ(go->transform().localPosition().x, 3);
  EXPECT_FALSE(fresh.isActive());
  // A handle that was not given a tween takes the same calls and does nothing.
  Tween never;
  never.kill(true);
  EXPECT_FALSE(never.isActive());
}

// A paused tween is still active but not playing. It stops at 0.25 after 15 frames, sits out 60,
// and needs just the remaining 45 to reach 1.
TEST_F(TweenTest, PauseHoldsTheTweenAndPlayGoesOn) {
  float v = 0;
  Tween t = Tweens::fromTo(nullptr, 0.0f, 1.0f, 1, [&](float x) { v = x; }).ease(Ease::Linear);
  run(w, 15);
  t.pause();
  EXPECT_TRUE(t.isActive());
  EXPECT_FALSE(t.isPlaying());
  run(w, 60);
  EXPECT_NEAR(v, 0.25f, 1e-4f);
  t.play();
  run(w, 45);
  EXPECT_EQ(v, 1);
}

// The scaled tween gets 6 frames at normal speed, 0.1 s, then nothing for 54 frames, then 27
// frames at double speed, 0.9 s, which together make its 1 s. The real-time one gets all of the
// first 60 frames.
TEST_F(TweenTest, TimeScaleZeroStopsScaledTweensButNotRealTimeOnes) {
  float scaled = 0, real = 0;
  bool called = false;
  Tweens::fromTo(nullptr, 0.0f, 1.0f, 1, [&](float x) { scaled = x; }).ease(Ease::Linear);
  Tweens::fromTo(nullptr, 0.0f, 1.0f, 1, [&](float x) { real = x; }).ease(Ease::Linear).realTime();
  tween::delayedCall(0.5f, [&] { called = true; }).realTime();
  run(w, 6);
  Time::setTimeScale(0);
  run(w, 54);
  EXPECT_NEAR(scaled, 0.1f, 1e-4f);
  EXPECT_EQ(real, 1);
  EXPECT_TRUE(called);
  Time::setTimeScale(2);
  run(w, 27);  // 0.9 s of game time
  EXPECT_EQ(scaled, 1);
}

TEST_F(TweenTest, PunchSwingsAndReturnsToItsStart) {
  struct PunchCase {
    float elasticity;
    float lowest;  // the furthest it may swing behind the start
  };
  // With elasticity 0 the punch may not go behind the start at all; with 1 it must swing back past
  // 0.2 but not beyond 0.9.
  for (PunchCase c : {PunchCase{1, -0.9f}, PunchCase{0, 0}}) {
    SCOPED_TRACE(c.elasticity);
    Transform& t = w.create("punched")->transform();
    t.setLocalPosition(Vec3(4, 1, 0));
    tween::punchPosition(t, Vec3(1, 0, 0), 1.2f, 2, c.elasticity);
    // Offsets from the start x of 4, begun outside the possible range so that the first frame
    // replaces both.
    float lo = 10, hi = -10;
    for (int f = 0; f < 72; ++f) {
      w.frame(kFrame);
      lo = std::min(lo, t.localPosition().x - 4);
      hi = std::max(hi, t.localPosition().x - 4);
    }
    EXPECT_GT(hi, 0.5f);
    EXPECT_GE(lo, c.lowest - 1e-4f);
    if (c.elasticity > 0) {
      EXPECT_LT(lo, -0.2f);
    }
    EXPECT_EQ(t.localPosition(), Vec3(4, 1, 0));
  }
}

// The third play starts at 2.4 s, or frame 144, so frame 150 is inside it. If a play left an
// offset behind, the repeats would carry the scale away from 1.
TEST_F(TweenTest, PunchScaleRepeatedFromTheStartStaysAroundTheStart) {
  Transform& t = go->transform();
  Tween bounce = tween::punchScale(t, Vec3(0.25f), 1.2f, 2, 1).loops(-1);
  run(w, 150);  // into the third play
  EXPECT_NE(t.localScale(), Vec3(1));
  EXPECT_LT(std::abs(t.localScale().x - 1), 0.25f);
  bounce.kill();
  const Vec3 cut = t.localScale();
  run(w, 5);
  EXPECT_EQ(t.localScale(), cut);  // stays where it was cut
  EXPECT_FALSE(bounce.isActive());
}

TEST_F(TweenTest, ShortestRotationVersusFullTurns) {
  struct RotCase {
    RotateMode mode;
    float fromYaw, toYaw;
    float yawAtHalf;  // as read back, [0, 360)
  };
  // Half way from 350 to 10 is 0 by the short way through 360, but (350 + 10) / 2 = 180 by plain
  // interpolation.
  const std::vector<RotCase> cases = {
      {RotateMode::Shortest, 350, 10, 0},     // through north, 20 degrees
      {RotateMode::FullTurns, 350, 10, 180},  // the long way, 340 degrees
      {RotateMode::FullTurns, 0, 720, 0},     // two full turns: half way is one turn
      {RotateMode::Shortest, 0, 720, 0},      // no turn at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enumName(c.mode)) + " to " + std::to_string(c.toYaw));
    World world;
    Transform& t = world.create("spinner")->transform();
    t.setEulerAngles(Vec3(0, c.fromYaw, 0));
    tween::rotate(t, Vec3(0, c.toYaw, 0), 1, c.mode).ease(Ease::Linear);
    float quarterYaw = 0;
    for (int f = 1; f <= 60; ++f) {
      world.frame(kFrame);
      if (f == 15) quarterYaw = t.eulerAngles().y;
      if (f == 30) {
        // Folds readings just below 360 to just below 0, so 359.99 becomes -0.01 and compares near
        // 0, while 180 stays 180.
        EXPECT_NEAR(std::fmod(t.eulerAngles().y + 1, 360.0f) - 1, c.yawAtHalf, 0.05f);
      }
    }
    // Half way through two turns reads 0, just as no turn would; a quarter of 720 is 180 and tells
    // them apart.
    if (c.mode == RotateMode::FullTurns && c.toYaw == 720) {
      EXPECT_NEAR(quarterYaw, 180, 0.05f);
    }
    // Compares rotations instead of yaw numbers, since 720 reads back as 0.
    EXPECT_LT(math::angle(t.rotation(), math::euler(0, c.toYaw, 0)), 0.1f);
  }
}

TEST_F(TweenTest, GenericSetterTweensForFloatVec3AndColourAndRelativeEnds) {
  struct Target : Component {
    float alpha = 1;
    Vec3 offset{0};
    Color tint{1, 1, 1, 1};
  };
  auto* t = go->addComponent<Target>();
  Tweens::to(
      t, [t] { return t->alpha; }, [t](float a) { t->alpha = a; }, 0.0f, 1)
      .ease(Ease::Linear);
  Tweens::to(
      t, [t] { return t->offset; }, [t](const Vec3& v) { t->offset = v; }, Vec3(2, 4, 6), 1)
      .ease(Ease::Linear);
  Tweens::to(
      t, [t] { return t->tint; }, [t](const Color& c) { t->tint = c; }, Color{0, 0, 1, 0}, 1)
      .ease(Ease::Linear);
  go->transform().setPosition(Vec3(2, 0, 0));
  // A relative end is added to the start: 2 + 1 = 3.
  tween::move(go->transform(), Vec3(1, 0, 0), 1).relative();
  run(w, 30);
  EXPECT_NEAR(t->alpha, 0.5f, 1e-4f);
  EXPECT_NEAR(t->offset.y, 2, 1e-3f);
  EXPECT_NEAR(t->tint.r, 0.5f, 1e-4f);
  EXPECT_NEAR(t->tint.b, 1, 1e-6f);
  run(w, 30);
  EXPECT_EQ(t->alpha, 0);
  EXPECT_EQ(t->offset, Vec3(2, 4, 6));
  EXPECT_EQ(t->tint, (Color{0, 0, 1, 0}));
  EXPECT_EQ(go->transform().position(), Vec3(3, 0, 0));
}

TEST_F(TweenTest, KillTweensOfATransformLeavesOthersRunning) {
  Transform& a = go->transform();
  Transform& b = w.create("other")->transform();
  tween::move(a, Vec3(1, 0, 0), 1);
  tween::scale(a, 3, 1);
  Tween onB = tween::move(b, Vec3(1, 0, 0), 1);
  const void* material = &b;  // any address can tag a tween, as a material's tweens do
  Tween tagged = Tweens::fromTo(nullptr, 0.0f, 1.0f, 1, [](float) {}).tag(&a);
  run(w, 10);
  // Three tweens go: the move, the scale, and the one without a target that was tagged with this
  // address.
  EXPECT_EQ(tween::kill(a), 3);
  EXPECT_TRUE(onB.isActive());
  EXPECT_FALSE(tagged.isActive());
  // With true the tween is finished first, so b jumps to its end position.
  EXPECT_EQ(Tweens::killTweensOf(material, true), 1);
  EXPECT_EQ(b.position(), Vec3(1, 0, 0));
  EXPECT_EQ(w.tweens().count(), 0u);
}

TEST_F(TweenTest, ExceptionsInCallbacksAreWarningsAndTheFrameGoesOn) {
  std::vector<std::string> lines;
  int id = Log::addListener([&](const std::string& l) { lines.push_back(l); });
  bool later = false;
  tween::delayedCall(0.1f, [] { throw std::runtime_error("bad callback"); });
  Tweens::fromTo(nullptr, 0.0f, 1.0f, 0.1f, [](float) {}).onUpdate([] { throw std::logic_error("bad update"); });
  // Made after the two that throw and due in the same frame as the bad completion, so it shows
  // that the remaining tweens still get their turn.
  tween::delayedCall(0.1f, [&] { later = true; });
  run(w, 6);
  Log::removeListener(id);
  EXPECT_TRUE(later);
  // At least two lines, as the update callback may throw on several frames.
  ASSERT_GE(lines.size(), 2u);
  bool sawCompletion = false, sawUpdate = false;
  for (auto& l : lines) {
    EXPECT_EQ(l.rfind("warning: ", 0), 0u) << l;
    sawCompletion = sawCompletion || l.find("bad callback") != std::string::npos;
    sawUpdate = sawUpdate || l.find("bad update") != std::string::npos;
  }
  EXPECT_TRUE(sawCompletion);
  EXPECT_TRUE(sawUpdate);
}

}  // namespace

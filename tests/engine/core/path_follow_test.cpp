#include "engine/core/path_follow.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/fields.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

constexpr float kFrame = 1 / 60.f;

void run(World& w, int frames) {
  for (int i = 0; i < frames; ++i) w.frame(kFrame);
}

void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class PathFollowTest : public ::testing::Test {
 protected:
  World w;
  GameObject* go = w.create("walker");
  PathFollow* path = go->addComponent<PathFollow>();
  void SetUp() override {
    // An L of length 7 walked in 1.4 s: 5 units a second.
    path->wayPoints = {Vec3(0, 0, 0), Vec3(3, 0, 0), Vec3(3, 0, 4)};
    path->duration = 1.4f;
  }
};

TEST_F(PathFollowTest, WalksAtConstantSpeedAndArrivesAtTheLastPointOnTime) {
  int completed = 0;
  path->onComplete = [&] { ++completed; };
  path->play();
  EXPECT_EQ(go->transform().position(), Vec3(0, 0, 0));
  run(w, 18);  // 0.3 s: 1.5 units
  expectNear(go->transform().position(), Vec3(1.5f, 0, 0));
  run(w, 30);  // 0.8 s: 4 units, one past the corner
  expectNear(go->transform().position(), Vec3(3, 0, 1));
  run(w, 35);
  EXPECT_TRUE(path->isPlaying());
  run(w, 1);  // 84 frames = 1.4 s
  EXPECT_EQ(go->transform().position(), Vec3(3, 0, 4));
  EXPECT_EQ(path->progress(), 1);
  EXPECT_FALSE(path->isPlaying());
  EXPECT_EQ(completed, 1);
  run(w, 30);
  EXPECT_EQ(completed, 1);
}

TEST_F(PathFollowTest, PauseHoldsItsPlaceAndPlayGoesOnOrStartsOver) {
  path->play();
  run(w, 42);
  path->pause();
  EXPECT_FALSE(path->isPlaying());
  run(w, 60);
  expectNear(go->transform().position(), Vec3(3, 0, 0.5f));
  path->play();
  run(w, 42);
  EXPECT_EQ(go->transform().position(), Vec3(3, 0, 4));
  path->play();  // at the end: from the first point again
  run(w, 6);
  expectNear(go->transform().position(), Vec3(0.5f, 0, 0));
}

TEST_F(PathFollowTest, ClosedLoopingPathKeepsGoingAndFacesItsWay) {
  path->wayPoints = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 0, 2), Vec3(0, 0, 2)};
  path->closed = true;  // the way back to the first point makes 8 units
  path->loop = true;
  path->orientToPath = true;
  path->duration = 4;
  path->play();
  run(w, 60 * 5 + 30);  // 5.5 s: a full round, then 3 units
  EXPECT_TRUE(path->isPlaying());
  expectNear(go->transform().position(), Vec3(2, 0, 1), 1e-3f);
  expectNear(go->transform().forward(), Vec3(0, 0, 1), 1e-3f);
  run(w, 150);  // 8 s: two full rounds, back at the first point
  expectNear(go->transform().position(), Vec3(0, 0, 0), 1e-3f);
}

TEST_F(PathFollowTest, DestroyedWhileWalkingStopsQuietly) {
  path->play();
  run(w, 10);
  w.destroy(path);
  run(w, 100);
  EXPECT_EQ(w.tweens().count(), 0u);
  EXPECT_LT(go->transform().position().x, 1);
}

TEST_F(PathFollowTest, ReadsItsFieldsFromDesignerDataAndPlaysOnStart) {
  Json data = Json::parse(R"({"wayPoints": [[0, 0, 0], [0, 0, 6]], "duration": 2, "playOnStart": true,
                              "loop": false, "closed": false, "orientToPath": true, "realTime": false,
                              "ease": "InOutSine"})");
  LoadContext ctx;
  ctx.file = "test";
  FieldReader reader(data, ctx, "PathFollow");
  path->reflect(reader);
  reader.finish();
  ASSERT_TRUE(ctx.errors.empty()) << ctx.errors.front();
  EXPECT_EQ(path->ease, Ease::InOutSine);
  ASSERT_EQ(path->wayPoints.size(), 2u);
  run(w, 1);  // Start plays it; the walk counts from the next frame
  EXPECT_TRUE(path->isPlaying());
  run(w, 60);
  expectNear(go->transform().position(), Vec3(0, 0, 3),
             1e-3f);  // half way in time and, for a symmetric ease, in length
}

}  // namespace

/*
 * Pins down the conventions of the math helpers and of Random: the sign and order of turns,
 * clamping, rounding, and which ends of a range are included. Angles are in degrees. Turns are
 * mostly checked by applying them to axis vectors, because a quaternion and its negative stand for
 * the same turn and comparing components could fail wrongly. Random keeps global state, so its
 * tests seed it first.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"

using namespace engine;

namespace {
void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, PositiveYawTurnsForwardTowardRight) {
  for (float a : {0.0f, 30.0f, 90.0f, 135.0f, 270.0f}) {
    // At 90 degrees this gives (1, 0, 0): forward has become right. The opposite sign convention
    // would give (-1, 0, 0).
    float r = a * math::kDeg2Rad;
    expectVec(math::euler(0, a, 0) * Vec3(0, 0, 1), {std::sin(r), 0, std::cos(r)});
  }
}

TEST(Math, EulerAppliesZThenXThenY) {
  // Roll 90 (+x goes to +y), then pitch 90 (+y goes to +z), then yaw 90 (+z goes to +x).
  // Applying y first instead would end at -x.
  Quat q = math::euler(90, 90, 90);
  expectVec(q * Vec3(1, 0, 0), {1, 0, 0});
  // Pitch down 90: forward goes to -y (looking down).
  expectVec(math::euler(90, 0, 0) * Vec3(0, 0, 1), {0, -1, 0});
}

// Each axis alone turns about that axis; together they compose as z, then x, then y.
TEST(Math, EulerIsTheProductOfItsThreeAxisTurns) {
  // The last case goes beyond a full turn both ways: 400 equals 40 and -725 equals -5, so the
  // input needs no wrapping by the caller.
  const Vec3 cases[] = {{35, 0, 0}, {0, -120, 0}, {0, 0, 25}, {30, 45, 60}, {-80, 200, -15}, {400, -725, 90}};
  for (const Vec3& e : cases) {
    const Quat composed =
        math::angleAxis(e.y, {0, 1, 0}) * math::angleAxis(e.x, {1, 0, 0}) * math::angleAxis(e.z, {0, 0, 1});
    const Quat q = math::euler(e);
    for (const Vec3& v : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}) expectVec(q * v, composed * v, 1e-5f);
    // A product of unit turns has length 1; a drift here would scale the vectors it is applied to.
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
  }
}

TEST(Math, EulerReadBackIsInZeroTo360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{0, -90, 0}, {0, 270, 0}},
      {{-30, 0, 0}, {330, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{0, 450, 0}, {0, 90, 0}},
  };
  for (auto& c : cases) expectVec(math::eulerAngles(math::euler(c.in)), c.out, 1e-3f);
}

TEST(Math, AnglesBetweenVectors) {
  EXPECT_NEAR(math::angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90, 1e-4);
  EXPECT_NEAR(math::angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180, 1e-3);
  // Around +y, turning +z toward +x is positive.
  EXPECT_NEAR(math::signedAngle(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)), 90, 1e-4);
  EXPECT_NEAR(math::signedAngle(Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 1, 0)), -90, 1e-4);
}

TEST(Math, LookRotationAndRotateTowards) {
  Quat q = math::lookRotation(Vec3(1, 0, 0));
  expectVec(q * Vec3(0, 0, 1), {1, 0, 0});
  EXPECT_NEAR(math::eulerAngles(q).y, 90, 1e-3);
  // The whole turn is 90 degrees, so a step of 30 stops at 30, while a step of 500 ends at the
  // target instead of passing it. Quat(1, 0, 0, 0) has w first and is no turn at all.
  Quat half = math::rotateTowards(Quat(1, 0, 0, 0), q, 30);
  EXPECT_NEAR(math::eulerAngles(half).y, 30, 1e-3);
  EXPECT_NEAR(math::angle(math::rotateTowards(Quat(1, 0, 0, 0), q, 500), q), 0, 1e-3);
}

TEST(Math, InterpolationsClampAndMoveTowardsStops) {
  expectVec(math::lerp(Vec3(0), Vec3(10, 0, 0), 1.5f), {10, 0, 0});
  expectVec(math::lerp(Vec3(0), Vec3(10, 0, 0), -1.0f), {0, 0, 0});
  // The distance is 5, so a step of 2.5 covers half of it: (1.5, 2, 0). A step of 9 is longer than
  // the way and lands on the target.
  expectVec(math::moveTowards(Vec3(0), Vec3(3, 4, 0), 2.5f), {1.5f, 2, 0});
  expectVec(math::moveTowards(Vec3(0), Vec3(3, 4, 0), 9.0f), {3, 4, 0});
  Quat a(1, 0, 0, 0), b = math::euler(0, 90, 0);
  EXPECT_NEAR(math::eulerAngles(math::slerp(a, b, 0.5f)).y, 45, 1e-3);
  // Halfway, nlerp and slerp agree by symmetry; at other fractions they may differ.
  EXPECT_NEAR(math::eulerAngles(math::nlerp(a, b, 0.5f)).y, 45, 1e-3);
  EXPECT_NEAR(math::eulerAngles(math::slerp(a, b, 2.0f)).y, 90, 1e-3);
}

TEST(Math, RoundingSendsHalvesToEven) {
  // Ties go to the even neighbour, so 61.5 and 62.5 both give 62. Adding 0.5 and truncating would
  // give 63 for the second.
  struct Case {
    float in;
    int out;
  } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {61.5f, 62}, {62.5f, 62}, {2.4f, 2}};
  for (auto& c : cases) EXPECT_EQ(math::roundToInt(c.in), c.out) << c.in;
}

// Whole-number ranges leave out the upper end, so range(3, 6) yields 3, 4 or 5; float ranges may
// reach theirs. With 20000 draws, missing either 3 or 5 by chance is practically impossible.
TEST(Random, RangesFollowTheirEndRules) {
  Random::seed(7);
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 20000; ++i) {
    int v = Random::range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawMin |= v == 3;
    sawMaxMinusOne |= v == 5;
    float f = Random::range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    Vec2 d = Random::insideUnitCircle();
    ASSERT_LE(d.x * d.x + d.y * d.y, 1.0f + 1e-5f);
  }
  EXPECT_TRUE(sawMin && sawMaxMinusOne);
  // An empty range returns its lower end.
  EXPECT_EQ(Random::range(4, 4), 4);
}

TEST(Random, SeededRunsRepeat) {
  Random::seed(42);
  float a = Random::value();
  int b = Random::range(0, 1000);
  // The same seed repeats the values only if the calls follow in the same order, here value and
  // then range.
  Random::seed(42);
  EXPECT_EQ(Random::value(), a);
  EXPECT_EQ(Random::range(0, 1000), b);
}

TEST(Math, SaturatingAdditionHoldsAtTheEndsOfTheRange) {
  // INT32_MAX - 1 plus 120 would overflow, which is undefined for signed integers, so the sum must
  // stop at INT32_MAX. Sums within the range, such as -4 + 9, stay exact.
  struct Case {
    int a, b, sum;
  } cases[] = {{2, 3, 5},
               {INT32_MAX, 1, INT32_MAX},
               {INT32_MAX - 1, 120, INT32_MAX},
               {INT32_MAX, 0, INT32_MAX},
               {INT32_MIN, -1, INT32_MIN},
               {INT32_MAX, -5, INT32_MAX - 5},
               {-4, 9, 5}};
  for (auto& c : cases) EXPECT_EQ(engine::math::addSaturated(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

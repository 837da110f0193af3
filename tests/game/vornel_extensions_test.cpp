/*
 * Exercises the Vornel::Extensions helpers: random picks and shuffles, rounding, enum choice,
 * single-axis transform setters, time scale, and the mapping from interface to world. Random
 * helpers are checked either by collecting many draws into a set and comparing it with the allowed
 * results, or by reseeding and replaying the same draws. The generator, the time settings and the
 * screen size are global, so a test that depends on one sets it first. Transform and interface
 * tests build their own small world.
 */
#include "game/flow/vornel_extensions.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace VE = Vornel::Extensions;

namespace {

// The values neither start at zero nor follow one another, and the table below is out of value
// order, so code that assumed 0, 1, 2 or took the first table entry as the lowest would be caught.
enum class Pick { First = 3, Second = 7, Third = 9 };
// The unnamed parameter carries no data; its type alone selects this overload.
constexpr auto enumNames(Pick) {
  return std::array{std::pair{"Second", Pick::Second}, std::pair{"First", Pick::First},
                    std::pair{"Third", Pick::Third}};
}

// SetAlpha is given a plain struct with a color member, so no interface component is needed.
struct Label {
  engine::Color color{0.2f, 0.4f, 0.6f, 1.0f};
};

// Covers an excluded index at each end, in a vector and in a fixed array. With 3000 draws a
// permitted index is practically certain to turn up; how often each one does is not checked.
TEST(VornelExtensions, ExpectNNeverReturnsTheExpectedIndex) {
  std::vector<int> three{10, 20, 30};
  std::array<int, 3> fixed{10, 20, 30};
  std::set<int> seenLast, seenFirst;
  engine::Random::seed(5);
  for (int i = 0; i < 3000; ++i) {
    seenLast.insert(VE::GetRandomIndexExpectN(three, 2));
    seenFirst.insert(VE::GetRandomIndexExpectN(fixed, 0));
  }
  EXPECT_EQ(seenLast, (std::set<int>{0, 1}));   // a draw of 2 gives 1
  EXPECT_EQ(seenFirst, (std::set<int>{1, 2}));  // a draw of 0 gives 1
}

TEST(VornelExtensions, ItemNOrFallbacks) {
  std::vector<int> v{5, 6, 7};
  EXPECT_EQ(VE::GetItemNOrZero(v, 1), 6);
  // Index 3 is one past the end, and the fallback is the element at index 0, here 5, not the
  // number zero.
  EXPECT_EQ(VE::GetItemNOrZero(v, 3), 5);
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) seen.insert(VE::GetItemNOrRandom(v, 3));
  EXPECT_EQ(seen, (std::set<int>{5, 6, 7}));
  EXPECT_EQ(VE::GetItemNOrRandom(v, 2), 7);
}

TEST(VornelExtensions, SamplingWithoutRepeats) {
  std::vector<int> v{1, 2, 3, 4, 5, 6};
  // Asking for all six leaves no choice, so the result can be compared exactly.
  EXPECT_EQ(VE::GetRandomItemsWithoutRepeats(v, 6), v);  // everything, in source order
  for (int i = 0; i < 200; ++i) {
    auto s = VE::GetRandomItemsWithoutRepeats(v, 3);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s[0] < s[1] && s[1] < s[2]);  // distinct, in source order
  }
  std::array<int, 2> small{8, 9};
  auto more = VE::GetRandomItemsWithoutRepeats(small, 3);  // asks for more than there are
  // The result keeps the requested length: 3 - 2 = 1 missing item becomes a zero at the front,
  // followed by the real items in order.
  EXPECT_EQ(more, (std::vector<int>{0, 8, 9}));
}

TEST(VornelExtensions, ShuffleSwapsWithAnyPosition) {
  // Replays the draws: position i swaps with Random.range(0, n).
  std::vector<int> v{0, 1, 2, 3, 4};
  engine::Random::seed(99);
  std::vector<int> expect = v;
  // The upper bound is exclusive, so the index stays within 0 to 4. Shuffle must make these five
  // draws in this order; an additional or reordered draw would break the match.
  for (int i = 0; i < 5; ++i) std::swap(expect[i], expect[engine::Random::range(0, 5)]);
  engine::Random::seed(99);
  VE::Shuffle(v);
  EXPECT_EQ(v, expect);
}

TEST(VornelExtensions, RoundToSixDecimalsHalvesToEven) {
  EXPECT_FLOAT_EQ(VE::RoundToSixDemical(2.5e-6f), 2e-6f);
  EXPECT_FLOAT_EQ(VE::RoundToSixDemical(3.5e-6f), 4e-6f);
  EXPECT_FLOAT_EQ(VE::RoundToSixDemical(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(VE::RoundToSixDemical(1.2345674f), 1.234567f);
}

TEST(VornelExtensions, RandomEnums) {
  std::set<Pick> all, exceptFirst;
  for (int i = 0; i < 300; ++i) {
    all.insert(VE::GetRandomEnum<Pick>());
    exceptFirst.insert(VE::GetRandomEnumExceptFirst<Pick>());
  }
  EXPECT_EQ(all, (std::set<Pick>{Pick::First, Pick::Second, Pick::Third}));
  // First has the lowest value, 3, but stands second in the table, so this shows that exclusion
  // goes by value and not by position.
  EXPECT_EQ(exceptFirst, (std::set<Pick>{Pick::Second, Pick::Third}));  // lowest value excluded
}

TEST(VornelExtensions, AxisSettersKeepTheOtherAxes) {
  engine::World w;
  engine::GameObject* parent = w.create("P");
  parent->transform().setPosition({1, 2, 3});
  engine::GameObject* g = w.create("G", &parent->transform());
  g->transform().setLocalPosition({4, 5, 6});
  // The child starts at world (5, 7, 9). Setting world y to 10 under a parent at y 2 makes local y
  // 8, which is the 8 expected after the next setter.
  VE::SetYPosition(g->transform(), 10);
  EXPECT_EQ(g->transform().position(), engine::Vec3(5, 10, 9));
  VE::SetXLocalPosition(g->transform(), 0);
  EXPECT_EQ(g->transform().localPosition(), engine::Vec3(0, 8, 6));
  VE::SetYEulerAngles(g->transform(), 90);
  EXPECT_NEAR(g->transform().eulerAngles().y, 90, 1e-3);
  VE::SetZLocalScale(g->transform(), 3);
  EXPECT_EQ(g->transform().localScale(), engine::Vec3(1, 1, 3));
}

TEST(VornelExtensions, AlphaAndTimeScale) {
  Label l;
  VE::SetAlpha(l, 0.5f);
  EXPECT_EQ(l.color, (engine::Color{0.2f, 0.4f, 0.6f, 0.5f}));
  VE::SetTimeScale(2);
  // The fixed step grows with the scale, 0.02 x 2 = 0.04. Returning to normal scale also leaves
  // the global step at 0.02 for later tests.
  EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.04f);
  VE::SetNormalTimeScale();
  EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
}

TEST(VornelExtensions, WorldPointUnderAnInterfaceElement) {
  engine::Screen::setSize(540, 960);  // the canvas scales the 1080 x 1920 layout by 0.5
  engine::World w;
  auto* cam = w.create("Cam")->addComponent<engine::Camera>();
  cam->transform().setPosition({0, 10, 0});
  engine::GameObject* canvas = w.create("Canvas");
  canvas->addComponent<engine::Canvas>();
  // A panel anchored at the bottom-left corner, 540 x 960 layout pixels in: the screen's centre.
  engine::GameObject* panel = w.create("Panel", &canvas->transform());
  auto* pr = panel->addComponent<engine::UiRect>();
  pr->setAnchors({0, 0}, {0, 0});
  pr->anchoredPosition = {540, 960};
  pr->sizeDelta = {300, 200};
  // A button in the panel's top-right corner, pivot at its own bottom-left.
  engine::GameObject* button = w.create("Button", &panel->transform());
  auto* br = button->addComponent<engine::UiRect>();
  br->setAnchors({1, 1}, {1, 1});
  br->pivot = {0, 0};
  br->sizeDelta = {80, 80};
  w.frame(1.0f / 60.0f);

  // Panel centre: screen (270, 480), under the camera's forward axis.
  engine::Vec3 p = VE::GetWorldPointFromUIRect(panel->transform(), *cam);
  // The camera stands at (0, 10, 0), so a point at the screen's centre lies one unit straight
  // ahead, at (0, 10, 1).
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, 10, 1e-4);
  EXPECT_NEAR(p.z, 1, 1e-4);
  // Button pivot: the panel's top-right corner, (270 + 75, 480 + 50) on screen.
  EXPECT_EQ(br->screenPosition(), engine::Vec2(345, 530));
  // The pivot is what gets mapped, not the middle of the rectangle: the 80 x 80 button covers 40 x
  // 40 on screen, so its middle would be (365, 550).
  engine::Vec3 q = VE::GetWorldPointFromUIRect(button->transform(), *cam);
  engine::Vec3 expected = cam->screenToWorldPoint({345, 530, 1});
  EXPECT_NEAR(q.x, expected.x, 1e-4);
  EXPECT_NEAR(q.y, expected.y, 1e-4);
  // Right of and above the screen's centre must also be right of and above the camera in the
  // world.
  EXPECT_GT(q.x, 0);
  EXPECT_GT(q.y, 10);
}

}  // namespace

// The finish screen's ten-step map: which step shows done, next, failed or ahead for
// every map position, the step just won, and the farm icons trading sides on the wrap.
#include "game/ui/finish_map.h"

#include <cmath>
#include <string>

#include "engine/anim/clip_player.h"
#include "engine/ui/ui.h"
#include "game_flow_fixture.h"
#include "tests/support/source_paths.h"

namespace {

using Step = FinishMapView::Step;

// D done, C the one to play next, F failed, . ahead.
std::string steps(const FinishMapView& v) {
  std::string s;
  for (Step st : v.steps) s += st == Step::Done ? 'D' : st == Step::Current ? 'C' : st == Step::Failed ? 'F' : '.';
  return s;
}

TEST(FinishMapView, EveryPositionAfterAWinAndAfterALoss) {
  struct Case {
    int index;  // as the game manager left it
    bool won;
    const char* steps;
    int wonStep;
    bool swap;
  } cases[] = {
      {1, true, "DC........", 0, false},   {2, true, "DDC.......", 1, false},   {3, true, "DDDC......", 2, false},
      {4, true, "DDDDC.....", 3, false},   {5, true, "DDDDDC....", 4, false},   {6, true, "DDDDDDC...", 5, false},
      {7, true, "DDDDDDDC..", 6, false},   {8, true, "DDDDDDDDC.", 7, false},   {9, true, "DDDDDDDDDC", 8, false},
      {0, true, "DDDDDDDDDD", 9, true},  // the tenth win wrapped the position
      {0, false, "F.........", -1, false}, {1, false, "DF........", -1, false}, {2, false, "DDF.......", -1, false},
      {3, false, "DDDF......", -1, false}, {4, false, "DDDDF.....", -1, false}, {5, false, "DDDDDF....", -1, false},
      {6, false, "DDDDDDF...", -1, false}, {7, false, "DDDDDDDF..", -1, false}, {8, false, "DDDDDDDDF.", -1, false},
      {9, false, "DDDDDDDDDF", -1, false},
  };
  for (auto& c : cases) {
    for (bool replaced : {false, true}) {
      const FinishMapView v = FinishMapView::Of(c.index, replaced, c.won);
      EXPECT_EQ(steps(v), c.steps) << c.index << " won " << c.won;
      EXPECT_EQ(v.wonStep, c.wonStep) << c.index << " won " << c.won;
      EXPECT_EQ(v.iconsSwap, c.swap) << c.index << " won " << c.won;
      EXPECT_EQ(v.iconsReplaced, replaced);
    }
  }
}

class FinishMapTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    engine::Screen::setSize(540, 960);
    GameplayManager::playerSavesData = PlayerSavesData::CreateNewSavesData();
    engine::Assets::setRoot(source_paths::assets());
    ui_ = world_->instantiate(engine::Assets::loadTemplate("templates/ui/gameplay_ui.json"))->getComponent<UILogic>();
    ASSERT_NE(ui_, nullptr);
    ASSERT_EQ(ui_->finishMapLevelsImages.size(), 10u);
  }
  void TearDown() override {
    GameplayManager::playerSavesData.reset();
    GameFlowTest::TearDown();
  }
  void advance(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_->frame(1.0f / 60);
  }
  void show(int index, bool replaced, bool won) {
    GameplayManager::playerSavesData->finishMapLevelImageIndex = index;
    GameplayManager::playerSavesData->replaceFinishMapLevelsIcons = replaced;
    ui_->startRoutine(ui_->_ShowFinishMap(won));
  }
  engine::Color color(int step) { return ui_->finishMapLevelsImages[static_cast<size_t>(step)]->color; }
  bool popping(int step) { return ui_->finishMapLevelsAnimations[static_cast<size_t>(step)]->isPlaying(); }
  std::string sprite(const UILogic::Object& icon) { return icon->getComponent<engine::UiImage>()->sprite; }
  static void expectColor(const engine::Color& got, const engine::Color& want, int step) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << step;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << step;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << step;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << step;
  }
};

TEST_F(FinishMapTest, AWinPopsItsStepIntoTheDoneColourAndTheNextStepShowsAsCurrent) {
  const std::string left = sprite(ui_->finishMapFarmIconLeft), right = sprite(ui_->finishMapFarmIconRight);
  ASSERT_NE(left, right);
  show(4, false, true);
  EXPECT_TRUE(ui_->finishMap->activeInHierarchy());
  expectColor(color(3), ui_->finishMapCurrentLevelColor, 3);  // until it pops
  EXPECT_FALSE(popping(3));
  advance(0.55f);
  EXPECT_TRUE(popping(3));
  advance(0.5f);
  for (int i = 0; i < 10; ++i)
    expectColor(color(i),
                i < 4    ? ui_->finishMapCompleteLevelsColor
                : i == 4 ? ui_->finishMapCurrentLevelColor
                         : ui_->finishMapAheadLevelsColor,
                i);
  EXPECT_EQ(sprite(ui_->finishMapFarmIconLeft), left);
  EXPECT_EQ(sprite(ui_->finishMapFarmIconRight), right);
}

TEST_F(FinishMapTest, ALossShowsTheStepInTheFailColourAndAnimatesNothing) {
  show(6, true, false);
  advance(1.5f);
  for (int i = 0; i < 10; ++i) {
    expectColor(color(i),
                i < 6    ? ui_->finishMapCompleteLevelsColor
                : i == 6 ? ui_->finishMapFailLevelsColor
                         : ui_->finishMapAheadLevelsColor,
                i);
    EXPECT_FALSE(popping(i)) << i;
  }
}

TEST_F(FinishMapTest, TheTenthWinFillsTheRoadThenTheFarmIconsTradeSidesAndStaySo) {
  const std::string left = sprite(ui_->finishMapFarmIconLeft), right = sprite(ui_->finishMapFarmIconRight);
  show(0, true, true);                                  // the game manager wrapped the position and flipped the flag
  EXPECT_EQ(sprite(ui_->finishMapFarmIconLeft), left);  // as they stood on the way here
  advance(1.0f);
  for (int i = 0; i < 10; ++i) expectColor(color(i), ui_->finishMapCompleteLevelsColor, i);
  advance(0.6f);
  EXPECT_EQ(sprite(ui_->finishMapFarmIconLeft), right);
  EXPECT_EQ(sprite(ui_->finishMapFarmIconRight), left);
  // The next finish screen shows them swapped from the start; flipped back, they return.
  show(1, true, true);
  EXPECT_EQ(sprite(ui_->finishMapFarmIconLeft), right);
  show(1, false, true);
  EXPECT_EQ(sprite(ui_->finishMapFarmIconLeft), left);
}

}  // namespace

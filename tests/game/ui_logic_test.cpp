// The gameplay interface over the shipped interface template: the start screen,
// the tap, the level progress, the pig counters, the stolen-pig notice and the tips.
#include <cmath>

#include "engine/anim/clip.h"
#include "engine/anim/clip_player.h"
#include "engine/core/input.h"
#include "engine/ui/ui.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"
#include "game_flow_fixture.h"
#include "tests/support/source_paths.h"

namespace {

using LT = GameplayManager::LevelType;

// Each test gets a newly instantiated interface from the shipped template and a level that
// supplies only data. The interface reads its inputs from statics (GameplayManager,
// StandardLevelLogic), so SetUp gives them known values and TearDown clears those that would
// outlive the world. Tests then call UILogic directly and move time by stepping frames.
class UiLogicTest : public GameFlowTest {
 protected:
  // The base SetUp runs first because the objects below are created in world_. Some tests call
  // TearDown and SetUp themselves to restart within a loop, so this must rebuild everything a test
  // relies on.
  void SetUp() override {
    GameFlowTest::SetUp();
    engine::Screen::setSize(540, 960);
    engine::Input::reset();
    GameplayManager::playerSavesData = PlayerSavesData::CreateNewSavesData();
    GameplayManager::currentLevelType = LT::Standard;
    StandardLevelLogic::levelHasBots = false;
    StandardLevelLogic::pigsCountOnLevel = 8;
    StandardLevelLogic::bots.clear();
    StandardLevelLogic::mainPlayerSettings = nullptr;

    // A level that is never woken: it only carries the leaders the counters read.
    level_ = world_->create("Level");
    // Switched off before any component is added, so the logic and the two leaders below it are
    // inactive from the start.
    level_->setActive(false);
    auto* logic = level_->addComponent<StandardLevelLogic>();
    leader_ = world_->create("Leader", &level_->transform())->addComponent<PlayerBehaviour>();
    bot_ = world_->create("Bot", &level_->transform())->addComponent<PlayerBehaviour>();
    logic->mainPlayerBehaviour = leader_;
    // The logic is never woken, so the instance pointer is set by hand; TearDown clears it.
    StandardLevelLogic::_instance = logic;

    // The template path below is relative, so the asset root has to be set before it is loaded.
    engine::Assets::setRoot(source_paths::assets());
    ui_ = world_->instantiate(engine::Assets::loadTemplate("templates/ui/gameplay_ui.json"))->getComponent<UILogic>();
    ASSERT_NE(ui_, nullptr);
  }
  // The statics hold raw pointers to the level logic and the bot, so they are cleared before the
  // base class takes the world down.
  void TearDown() override {
    StandardLevelLogic::_instance = nullptr;
    StandardLevelLogic::bots.clear();
    StandardLevelLogic::levelHasBots = false;
    GameplayManager::playerSavesData.reset();
    engine::Input::reset();
    GameFlowTest::TearDown();
  }

  // Sets up one bot and gives both leaders crowds of the wanted length. The tests that use it call
  // it before the interface is launched, because having bots changes which elements are shown.
  void withBots(int mine, int theirs) {
    StandardLevelLogic::levelHasBots = true;
    StandardLevelLogic::bots = {bot_};
    leader_->collectedPigs.resize(mine);
    bot_->collectedPigs.resize(theirs);
  }

  // Game time runs on the virtual clock, 60 frames a second.
  void advance(float seconds) {
    // Rounds to the nearest whole frame, so 1.1 s is 66 frames even if the float product lands
    // slightly below 66.
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_->frame(1.0f / 60);
  }
  // A tap in the middle of the screen, as a finger would.
  void tapScreen() {
    // The centre of the 540 x 960 screen chosen in SetUp. Press and release each get their own
    // frame, so a tap also moves the clock on by two frames.
    const engine::Vec2 p(270, 480);
    engine::SyntheticPointer::press(p);
    world_->frame(1.0f / 60);
    engine::SyntheticPointer::release(p);
    world_->frame(1.0f / 60);
  }
  // The start screen and the tap, then the tap-to-start wait.
  void launchAndTap() {
    // The 1.1 s goes just past the one-second wait after the tap, so callers see the gameplay
    // panel already showing.
    ui_->LaunchSceneUI();
    tapScreen();
    advance(1.1f);
  }

  static bool on(const UILogic::Object& o) { return o && o->activeInHierarchy(); }
  static bool on(const UILogic::Text& t) { return t && t->gameObject().activeInHierarchy(); }
  static std::string text(const UILogic::Text& t) { return t ? t->text : "<none>"; }
  // Alpha is left out of the comparison, and 1e-3 per channel absorbs rounding from animated
  // colours.
  static bool sameColor(const engine::Color& a, const engine::Color& b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f;
  }

  // SetUp replaces these pointers, so a copy taken before a restart inside a test must not be used
  // after it.
  engine::GameObject* level_ = nullptr;
  PlayerBehaviour* leader_ = nullptr;
  PlayerBehaviour* bot_ = nullptr;
};

// Follows one launch through three moments: the idle start screen, the frames right after the tap,
// and the state once the wait is over.
TEST_F(UiLogicTest, StartScreenWaitsForTheTapThenShowsTheLevelNumbersAndTheEmptyCounter) {
  ui_->LaunchSceneUI();
  advance(0.5f);
  EXPECT_EQ(text(ui_->currentLevelNumber), "1");
  EXPECT_EQ(text(ui_->nextLevelNumber), "2");
  EXPECT_TRUE(on(ui_->launchScreen));
  EXPECT_TRUE(on(ui_->startGameplayButton));
  EXPECT_TRUE(on(ui_->openShopButton));
  EXPECT_TRUE(on(ui_->openRoomButton));
  EXPECT_FALSE(on(ui_->levelProgress));

  tapScreen();
  EXPECT_FALSE(on(ui_->startGameplayButton));
  // Checks the button component, not its object: it stops responding at once, while the object is
  // expected off only after the hide clip has run.
  EXPECT_FALSE(ui_->openShopButtonButton->enabled());
  // The bars are switched on under the panel, which shows after the wait.
  EXPECT_TRUE(ui_->levelProgressBar->activeSelf());
  // activeSelf is needed here because on() would give false while the parent panel is still
  // hidden.
  EXPECT_TRUE(ui_->levelProgressBarBackGround->activeSelf());
  EXPECT_FLOAT_EQ(ui_->levelProgressBarImage->fillAmount, 0);
  EXPECT_FALSE(on(ui_->levelProgress));

  advance(1.1f);
  EXPECT_TRUE(on(ui_->levelProgress));
  EXPECT_TRUE(on(ui_->pigsCount));
  EXPECT_EQ(text(ui_->pigsCountText), "0/8");
  EXPECT_TRUE(on(ui_->currentLevelNumber));
  EXPECT_FALSE(on(ui_->botProgressBar));
  // The hide clips end with the start screen and its buttons off.
  EXPECT_FALSE(on(ui_->launchScreen));
  EXPECT_FALSE(on(ui_->openShopButton));
  EXPECT_FALSE(on(ui_->openRoomButton));
}

// The labels are the completed count plus one and plus two, so 41 gives "42" and "43". No frame
// runs between launch and check, so the texts must be set within LaunchSceneUI itself.
TEST_F(UiLogicTest, LevelNumbersFollowTheCompletedLevels) {
  struct Case {
    int levelsComplete;
    const char *current, *next;
  } cases[] = {{0, "1", "2"}, {1, "2", "3"}, {41, "42", "43"}};
  for (const Case& c : cases) {
    GameplayManager::playerSavesData->levelsComplete = c.levelsComplete;
    ui_->LaunchSceneUI();
    EXPECT_EQ(text(ui_->currentLevelNumber), c.current) << c.levelsComplete;
    EXPECT_EQ(text(ui_->nextLevelNumber), c.next) << c.levelsComplete;
  }
}

TEST_F(UiLogicTest, WithBotsTheLevelLabelReplacesTheCounterAndCrowdsAreBareNumbers) {
  withBots(3, 5);
  launchAndTap();
  EXPECT_FALSE(on(ui_->pigsCount));
  EXPECT_TRUE(on(ui_->levelNumberInsteadPigCount));
  EXPECT_EQ(text(ui_->levelNumberInsteadPigCountText), "Level 1");
  EXPECT_FALSE(on(ui_->currentLevelNumber));
  EXPECT_FALSE(on(ui_->nextLevelNumber));
  // Goes through pointers to the members, and a failure names the object concerned or says that
  // the reference is missing.
  for (const auto* o :
       {&ui_->mainPlayerIcon, &ui_->botIcon, &ui_->mainPlayerPigsCount, &ui_->botPigsCount, &ui_->botProgressBar})
    EXPECT_TRUE(on(*o)) << (*o ? (*o)->name : "missing");

  // The counters take the crowd lengths, 3 and 5, without the "/8" used on a level without bots.
  ui_->ChangeCollectedPigsCount();
  EXPECT_EQ(text(ui_->mainPlayerPigsCountText), "3");
  EXPECT_EQ(text(ui_->botPigsCountText), "5");
}

// The pig joins about half a second after the tap, while the counter is still hidden. The further
// 0.6 s passes the one-second mark, and showing the counter then must not put back "0/8".
TEST_F(UiLogicTest, APigThatJoinsInTheSecondAfterTheTapIsCountedWhenTheCounterShows) {
  ui_->LaunchSceneUI();
  advance(0.5f);
  tapScreen();
  advance(0.5f);
  leader_->collectedPigs.resize(1);
  ui_->ChangeCollectedPigsCount();
  advance(0.6f);
  EXPECT_TRUE(on(ui_->pigsCount));
  EXPECT_EQ(text(ui_->pigsCountText), "1/8");
}

TEST_F(UiLogicTest, WithoutBotsTheCounterShowsCollectedOfAll) {
  leader_->collectedPigs.resize(3);
  ui_->ChangeCollectedPigsCount();
  EXPECT_EQ(text(ui_->pigsCountText), "3/8");
}

TEST_F(UiLogicTest, TheNextLevelBadgeIsColouredOnlyWhenTheBarIsFullOrTheResultIsKnown) {
  // Colours are copied by value because the loop below destroys this interface. The asserts make
  // sure the three differ, otherwise a wrong colour could pass unnoticed.
  const engine::Color badge = ui_->nextLevelImage->color;
  const engine::Color current = ui_->currentLevelImage->color;
  const engine::Color fail = ui_->finishMapFailLevelsColor;
  ASSERT_FALSE(sameColor(badge, current));
  ASSERT_FALSE(sameColor(badge, fail));
  // A width of zero or more goes to ProgressBarUI; the -1 in the last row selects
  // CompleteNextLevelImage. That row starts from a bar at 0.3 and still expects a full bar, in the
  // fail colour.
  struct Case {
    const char* what;
    float width;  // ProgressBarUI argument, or < 0 for CompleteNextLevelImage
    bool won;     // for CompleteNextLevelImage
    float fill;   // expected fill
    engine::Color color;
    bool pops;
  } cases[] = {
      {"0.99", 0.99f, false, 0.99f, badge, false},
      {"1", 1.0f, false, 1.0f, current, true},
      {"lost at 0.3", -1, false, 1.0f, fail, true},
  };
  for (const Case& c : cases) {
    TearDown();  // a fresh interface per case
    SetUp();
    ui_->ActivateProgressBar();
    ui_->ProgressBarUI(0.3f);
    if (c.width >= 0)
      ui_->ProgressBarUI(c.width);
    else
      ui_->CompleteNextLevelImage(c.won);
    // The pop is checked after one frame, while its clip is still running; the half second that
    // follows lets fill and colour settle.
    world_->frame(1.0f / 60);
    EXPECT_EQ(ui_->nextLevelImageAnimation->isPlaying(), c.pops) << c.what;
    advance(0.5f);
    EXPECT_FLOAT_EQ(ui_->levelProgressBarImage->fillAmount, c.fill) << c.what;
    EXPECT_TRUE(sameColor(ui_->nextLevelImage->color, c.color)) << c.what;
  }
}

// Each steal restarts the countdown. The notice is still up 1.3 s after the second steal and gone
// by 1.6 s, and its disappearance sets the running count back to zero.
TEST_F(UiLogicTest, PlayerStealsCloseTogetherAddUpAndTheNoticeGoesAfterTheLast) {
  ui_->PlayerHasStolenAPig(false);
  EXPECT_TRUE(on(ui_->pigWasStolenText));
  EXPECT_TRUE(on(ui_->pigWasStolenPlayerIcon));
  EXPECT_FALSE(on(ui_->pigWasStolenBotIcon));
  EXPECT_EQ(text(ui_->pigWasStolenText), "+1");
  advance(1.0f);
  ui_->PlayerHasStolenAPig(false);
  EXPECT_EQ(text(ui_->pigWasStolenText), "+2");
  advance(1.3f);  // 2.3 s after the first steal, 1.3 s after the second
  EXPECT_TRUE(on(ui_->pigWasStolenText));
  advance(0.3f);
  EXPECT_FALSE(on(ui_->pigWasStolenText));
  EXPECT_FALSE(on(ui_->pigWasStolenPlayerIcon));
  EXPECT_EQ(ui_->playerStoledPigs, 0);
  // A new steal after the notice went away counts from one again.
  ui_->PlayerHasStolenAPig(false);
  EXPECT_EQ(text(ui_->pigWasStolenText), "+1");
}

// The bot steals while the player's notice is still up. The icon and number switch to the bot, and
// the player's count stays at 1, since the two are kept apart.
TEST_F(UiLogicTest, ABotStealAfterAPlayerStealShowsTheBotAndItsOwnCount) {
  ui_->PlayerHasStolenAPig(false);
  advance(1.0f);
  ui_->PlayerHasStolenAPig(true);
  EXPECT_TRUE(on(ui_->pigWasStolenBotIcon));
  EXPECT_FALSE(on(ui_->pigWasStolenPlayerIcon));
  EXPECT_EQ(text(ui_->pigWasStolenText), "+1");
  EXPECT_EQ(ui_->playerStoledPigs, 1);
  EXPECT_EQ(ui_->botStoledPigs, 1);
}

TEST_F(UiLogicTest, TheBonusTipShowsAfterTheTapUnlessItWasHiddenBefore) {
  for (bool hiddenFirst : {false, true}) {
    TearDown();  // a fresh interface per case
    SetUp();
    // Has to come after SetUp, which sets the type to Standard, and before the launch that reads
    // it.
    GameplayManager::currentLevelType = LT::BonusWashPigs;
    ui_->LaunchSceneUI();  // bonus levels skip the start screen
    // Hides the tip before its delay has passed; the delayed step must then leave it off, while
    // the main tutorial still appears.
    if (hiddenFirst) ui_->TurnOffWashAllPigsTip();
    EXPECT_FALSE(on(ui_->launchScreen));
    advance(1.1f);
    EXPECT_EQ(on(ui_->washAllPigsTip), !hiddenFirst) << hiddenFirst;
    EXPECT_TRUE(on(ui_->mainTutorial)) << hiddenFirst;
    EXPECT_FALSE(on(ui_->levelProgress)) << hiddenFirst;
  }
}

TEST_F(UiLogicTest, TheStandardTipIsNotShownAndTheMainTutorialStaysHiddenOnceHidden) {
  GameplayManager::playerSavesData->levelsComplete = 5;
  launchAndTap();
  EXPECT_FALSE(on(ui_->mainTutorial));  // a standard level's own logic turns it on

  ui_->TurnOnMainTutorial();
  EXPECT_TRUE(on(ui_->mainTutorial));
  ui_->TurnOnMainTutorial();  // may be asked again while it shows
  EXPECT_TRUE(on(ui_->mainTutorial));
  // Hiding is final: the later TurnOnMainTutorial call has no effect, even with another half
  // second to act.
  ui_->TurnOffMainTutorial();
  advance(0.5f);
  EXPECT_FALSE(on(ui_->mainTutorial));
  ui_->TurnOnMainTutorial();
  advance(0.5f);
  EXPECT_FALSE(on(ui_->mainTutorial));
}

// Bots are present so that the bot bar would otherwise be shown. The panel itself is on, so
// activeSelf shows that each bar was left off.
TEST_F(UiLogicTest, DotsStyleNeverActivatesTheBars) {
  ui_->uiProgressType = UILogic::UIProgressType::Dots;
  withBots(0, 0);
  launchAndTap();
  EXPECT_TRUE(on(ui_->levelProgress));
  EXPECT_FALSE(ui_->levelProgressBar->activeSelf());
  EXPECT_FALSE(ui_->levelProgressBarBackGround->activeSelf());
  EXPECT_FALSE(ui_->botProgressBar->activeSelf());
}

// The save is marked when the tip is turned on, not when it is dismissed, and the tap-to-skip hint
// comes and goes with the tip.
TEST_F(UiLogicTest, StealTipTurnsOnOnceAndIsRecordedInTheSave) {
  ui_->TurnOffYouCanStealPigsTip();  // not shown: nothing to do
  EXPECT_FALSE(on(ui_->youCanStealPigsTip));
  ui_->TurnOnYouCanStealPigsTip();
  EXPECT_TRUE(on(ui_->youCanStealPigsTip));
  EXPECT_TRUE(on(ui_->tapToSkipTip));
  EXPECT_TRUE(GameplayManager::playerSavesData->youCanStealPigsTipWasShown);
  ui_->TurnOffYouCanStealPigsTip();
  EXPECT_FALSE(on(ui_->youCanStealPigsTip));
  EXPECT_FALSE(on(ui_->tapToSkipTip));
  EXPECT_FALSE(ui_->youCanStealPigsTipIsActive);
}

TEST_F(UiLogicTest, PerfectTextPicksALineOnceAndANewSkinOnlyRecordsItself) {
  engine::GameObject* holder = world_->create("Manager");
  // Inactive before the component is added, as with the level, so Instance is assigned by hand
  // below.
  holder->setActive(false);
  auto* gm = holder->addComponent<GameplayManager>();
  gm->gameplaySettings = std::make_shared<GameplaySettings>();
  gm->gameplaySettings->perfectText = {"GREAT!", "SUPER!"};
  GameplayManager::Instance = gm;

  // With a new skin the call stores the flag and index 4 and shows no praise text.
  ui_->PerfectTextUI(true, "Cowboy", 4);
  EXPECT_TRUE(ui_->newSkinUnlocked);
  EXPECT_EQ(ui_->newSkinUnlockedIndex, 4);
  EXPECT_FALSE(on(ui_->perfectTextObject));

  ui_->PerfectTextUI(false, "", 0);
  ASSERT_TRUE(on(ui_->perfectTextObject));
  const std::string first = text(ui_->perfectTextLabel);
  EXPECT_TRUE(first == "GREAT!" || first == "SUPER!") << first;
  // While it shows, another call leaves it alone.
  for (int i = 0; i < 10; ++i) ui_->PerfectTextUI(false, "", 0);
  EXPECT_EQ(text(ui_->perfectTextLabel), first);
  // The manager belongs to this test's world and TearDown does not clear this pointer, so it is
  // cleared here.
  GameplayManager::Instance = nullptr;
}

}  // namespace

/*
 * Checks the game manager's flow through the fixture: which level a saved record leads to, what a
 * finish changes in that record, which analytics events go out and what reaches the disk. A
 * typical test writes progress, starts a scene, perhaps finishes it, and then reads the record,
 * the events or the world. Saves are written on a writer thread, which is why some tests call
 * Flush before they touch the file. Scenes started in one test share its save folder and event
 * list, so later cases see what earlier ones left.
 */
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>

#include "engine/core/haptics.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "game_flow_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_program.h"

namespace {

// Stand-ins for the bonus level logics, registered under their names unless the
// real ones are already there.
class FakeBonusLogic : public engine::Component {};
class FakeBonusLogic2 : public engine::Component {};
// The initialiser does the registering, before the tests run; the bool exists just to give it a
// place.
[[maybe_unused]] const bool kWash = engine::Registry::component("WashPigsLevelLogic")
                                        ? true
                                        : engine::registerComponent<FakeBonusLogic>("WashPigsLevelLogic");
[[maybe_unused]] const bool kSheep = engine::Registry::component("CollectSheepsLevelLogic")
                                         ? true
                                         : engine::registerComponent<FakeBonusLogic2>("CollectSheepsLevelLogic");

using LT = GameplayManager::LevelType;

// Changes three fields of the stored record and leaves the rest, such as coins, as they were. Call
// it before startScene, which picks the level from this record.
void setProgress(int levelsComplete, int currentLevel, bool previousWasBonus) {
  auto d = GameplayManager::GetPlayersSaves();
  d->levelsComplete = levelsComplete;
  d->currentLevel = currentLevel;
  d->previousWasBonus = previousWasBonus;
  SaveSystem::SavePlayer(*d);
}

TEST_F(GameFlowTest, FirstLaunchBuildsTheFirstMainLevelAndReportsIt) {
  // Switched off beforehand, so the check below shows that the scene turns haptics on.
  engine::Haptics::setEnabled(false);
  GameplayManager* gm = startScene();
  EXPECT_EQ(builtLevelName(), "LEVEL 1");
  EXPECT_FALSE(gm->level_random);
  EXPECT_EQ(GameplayManager::currentLevelType, LT::Standard);
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOff);
  EXPECT_EQ(ui_->launchSceneUICalls, 1);
  EXPECT_TRUE(engine::Haptics::enabled());
  EXPECT_EQ(GameplayManager::mainCamera.get(), camera_);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(engine::sdk::eventToJsonLine(events()[0]),
            R"({"name":"level_start","params":{"level_number":0,"level_name":"standard_1","level_count":0,)"
            R"("level_random":0,"level_type":"normal"}})");
  // The start event above reports the count before this level, 0, while the saved record already
  // includes it, 1.
  EXPECT_EQ(SaveSystem::LoadPlayer()->level_count, 1);
  EXPECT_FALSE(gm->audioManagerData->SoundsON == false);  // copied from the record's audio (true)
}

// A paused app can be killed: going to the background writes the record at once, and only
// while the gameplay scene runs.
TEST_F(GameFlowTest, GoingToTheBackgroundSavesTheRecord) {
  startScene();
  const auto save = dir_ / "savesData.json";
  // Without this wait the pending write could put the file back after the remove below, and the
  // later checks would prove nothing.
  SaveSystem::Flush();  // the level start's save, written on the writer thread
  ASSERT_TRUE(std::filesystem::exists(save));
  std::filesystem::remove(save);
  // Changed in memory alone, so finding 77 in the file shows that the pause wrote it.
  GameplayManager::playerSavesData->coins = 77;
  world_->setPaused(true, engine::PauseReason::Background);
  // No Flush comes before this check: the write has to be finished by the time setPaused returns.
  ASSERT_TRUE(std::filesystem::exists(save));
  EXPECT_EQ(nlohmann::json::parse(slurp(save))["coins"], 77);

  world_->setPaused(false, engine::PauseReason::Background);
  // Removed again so that a file found after the overlay pause could come from that pause alone.
  std::filesystem::remove(save);
  world_->setPaused(true, engine::PauseReason::Overlay);  // an ad's pause leaves the file alone
  EXPECT_FALSE(std::filesystem::exists(save));
}

// The quest table lives in the player template, which may go once the scene has gone (a
// cleared asset cache): nothing may point into it after the manager ends.
TEST_F(GameFlowTest, TheQuestTableGoesWithTheGameplayScene) {
  startScene("settings/gameplay_play.json");
  ASSERT_NE(GameplayManager::questsSettings, nullptr);
  world_.reset();
  EXPECT_EQ(GameplayManager::questsSettings, nullptr);
}

// A bonus is due at 3 levels complete unless the last level was one; then LEVEL 4 follows. Past
// the five main levels, currentLevel is an index into the random list: 1 gives its second entry,
// while 9 is out of range and falls back to the first.
TEST_F(GameFlowTest, LevelChoiceFollowsProgress) {
  struct Case {
    int levelsComplete, currentLevel;
    bool previousWasBonus;
    const char* level;
    bool random;
    LT type;
  } cases[] = {
      {0, 0, false, "LEVEL 1", false, LT::Standard},  // 0 is a multiple of 3 but no bonus yet
      {3, 3, false, "Wash", false, LT::BonusWashPigs},
      {3, 3, true, "LEVEL 4", false, LT::Standard},
      {4, 4, false, "LEVEL 5", false, LT::Standard},  // L - 1 < N - 1 still
      {5, 1, false, "DEBUG LEVEL R2", true, LT::Standard},
      {7, 9, false, "TEST R1", true, LT::Standard},  // beyond the list: entry 0
  };
  for (auto& c : cases) {
    setProgress(c.levelsComplete, c.currentLevel, c.previousWasBonus);
    GameplayManager* gm = startScene();
    EXPECT_EQ(builtLevelName(), c.level) << c.levelsComplete;
    EXPECT_EQ(gm->level_random, c.random) << c.levelsComplete;
    EXPECT_EQ(GameplayManager::currentLevelType, c.type) << c.levelsComplete;
  }
}

// The progress is the same in the three cases and makes a bonus due, so the kind can differ only
// through the settings' templates. Bonus scenes start in TapOn, where the first standard level
// starts in TapOff.
TEST_F(GameFlowTest, BonusKindComesFromTheTemplatesLogic) {
  struct Case {
    const char* settings;
    LT type;
    const char* name;
  } cases[] = {
      {"settings/gameplay.json", LT::BonusWashPigs, "bonus_wash_pigs"},
      {"settings/gameplay_sheep.json", LT::BonusCollectSheeps, "bonus_collect_sheeps"},
      {"settings/gameplay_room.json", LT::Room, "bonus_room_destroy"},
  };
  for (auto& c : cases) {
    setProgress(3, 3, false);
    GameplayManager* gm = startScene(c.settings);
    EXPECT_EQ(GameplayManager::currentLevelType, c.type) << c.settings;
    EXPECT_EQ(gm->level_name, c.name) << c.settings;
    EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOn);
    EXPECT_EQ(strParam(events().back(), "level_type"), "bonus");
  }
}

// A level whose root carries no logic would leave an empty field idling: it is refused,
// and the fault ends the run.
TEST_F(GameFlowTest, BonusLevelWithoutItsLogicIsRefused) {
  setProgress(3, 3, false);
  startScene("settings/gameplay_plain_bonus.json");
  EXPECT_NE(world_->assetFault().find("levels/bonus_plain.json: /components: a level's root carries the logic"),
            std::string::npos)
      << world_->assetFault();
}

// With 5 levels complete, currentLevel picks from the random list. Index 1 is the level named
// DEBUG LEVEL R2 in the table further up, and it is reported as standard_R2.
TEST_F(GameFlowTest, AnalyticsNamesDropTheMarkerWords) {
  struct Case {
    int currentLevel;
    const char* name;
  } cases[] = {{0, "standard_R1"}, {1, "standard_R2"}, {2, "standard_R3"}};
  for (auto& c : cases) {
    setProgress(5, c.currentLevel, false);
    EXPECT_EQ(startScene()->level_name, c.name);
  }
}

// The table fits 46 + 2 * L with a ceiling of 120: level 3 gives 46 + 6 = 52, level 36 gives 118,
// level 37 reaches 120 and level 80 stays there.
TEST_F(GameFlowTest, CoinsForAWin) {
  struct Case {
    int L, coins;
  } cases[] = {{1, 48}, {3, 52}, {36, 118}, {37, 120}, {80, 120}, {0, 46}};
  for (auto& c : cases) EXPECT_EQ(GameplayManager::CoinsForWin(c.L), c.coins) << c.L;
}

TEST_F(GameFlowTest, WinningWalksTheMainListThenDrawsRandomLevels) {
  int allWins = 0;  // bonus wins move the finish map too
  for (int win = 1; win <= 10; ++win) {
    GameplayManager* gm = startScene();
    // A reference to the live record, so the checks after FinishLevel see its changes; the coins
    // are copied first to measure the gain.
    auto& save = *GameplayManager::playerSavesData;
    const int coinsBefore = save.coins;
    const bool bonus = GameplayManager::currentLevelType != LT::Standard;
    gm->FinishLevel(true);
    ++allWins;
    // The index wraps after ten wins of either kind: the ninth leaves 9, the tenth 0, and from
    // then on the icons are marked for replacement.
    EXPECT_EQ(save.finishMapLevelImageIndex, allWins % 10);
    EXPECT_EQ(save.replaceFinishMapLevelsIcons, allWins >= 10);
    if (bonus) {
      EXPECT_TRUE(save.previousWasBonus);
      // Bonus wins don't count towards the ten. After the third win the next scene is a bonus with
      // win at 4; this takes it back to 3 and the loop makes it 4 again for the standard level.
      --win;
      continue;
    }
    EXPECT_EQ(save.levelsComplete, win);
    EXPECT_EQ(save.coins - coinsBefore, GameplayManager::CoinsForWin(win));
    // Four wins lead up to the fifth and last main level. From the fifth win on, currentLevel is a
    // random index into a list of three.
    if (win <= 4)
      EXPECT_EQ(save.currentLevel, win);
    else
      EXPECT_TRUE(save.currentLevel >= 0 && save.currentLevel < 3);
    EXPECT_EQ(ui_->earnedMoney, GameplayManager::CoinsForWin(win));
  }
  startScene();
  EXPECT_TRUE(startScene()->level_random || GameplayManager::currentLevelType != LT::Standard);
}

// A lost bonus still counts as played, so a standard level comes next. Losing that one clears
// previousWasBonus while levelsComplete stays at 3, which makes the bonus due again.
TEST_F(GameFlowTest, BonusCadenceSurvivesALostLevel) {
  setProgress(3, 3, false);
  GameplayManager* gm = startScene();
  ASSERT_EQ(GameplayManager::currentLevelType, LT::BonusWashPigs);
  gm->FinishLevel(false);
  auto save = SaveSystem::LoadPlayer();
  EXPECT_TRUE(save->previousWasBonus);
  EXPECT_EQ(save->bonusLevelsComplete, 1);
  EXPECT_EQ(save->levelsComplete, 3);

  gm = startScene();
  ASSERT_EQ(GameplayManager::currentLevelType, LT::Standard);
  const int coins = GameplayManager::playerSavesData->coins;
  ui_->earnedMoney = -1;  // shows that the finish screen is handed the lost level's 0
  gm->FinishLevel(false);
  save = SaveSystem::LoadPlayer();
  EXPECT_FALSE(save->previousWasBonus);
  EXPECT_EQ(save->levelsComplete, 3);
  EXPECT_EQ(save->coins, coins);
  EXPECT_EQ(ui_->earnedMoney, 0);

  startScene();
  EXPECT_EQ(GameplayManager::currentLevelType, LT::BonusWashPigs);
}

TEST_F(GameFlowTest, FinishingTwiceChangesNothing) {
  GameplayManager* gm = startScene();
  gm->FinishLevel(true);
  SaveSystem::Flush();  // saves are written on the writer thread
  const std::string saved = engine::readFile(SaveSystem::Path()).value();
  const size_t sent = events().size();
  gm->FinishLevel(true);
  gm->FinishLevel(false);
  // An unwanted second save could still be waiting for the writer thread; flushing first lets the
  // comparison catch it.
  SaveSystem::Flush();
  EXPECT_EQ(engine::readFile(SaveSystem::Path()).value(), saved);
  EXPECT_EQ(events().size(), sent);
}

// Halves go to the even number: 61.5 and 62.5 are both reported as 62, and 3.4 becomes 3.
TEST_F(GameFlowTest, LevelFinishEventCountsThisLevelAndRoundsTheTime) {
  struct Case {
    float seconds;
    int reported;
  } cases[] = {{61.5f, 62}, {62.5f, 62}, {3.4f, 3}};
  for (auto& c : cases) {
    GameplayManager* gm = startScene();
    // Moves the start back in time, so the test needn't play for a minute.
    gm->startSceneTime = engine::Time::time() - c.seconds;
    gm->FinishLevel(true);
    const auto& e = events().back();
    EXPECT_EQ(e.name, "level_finish");
    EXPECT_EQ(intParam(e, "time"), c.reported) << c.seconds;
    EXPECT_EQ(intParam(e, "level_count"), GameplayManager::playerSavesData->level_count);
    EXPECT_EQ(strParam(e, "result"), "win");
    std::vector<std::string> keys;
    for (auto& [k, v] : e.params) keys.push_back(k);
    // Comparing vectors checks the order of the keys as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"level_number", "level_name", "level_count", "level_random", "level_type",
                                              "result", "time"}));
  }
  // Index 0 is the first level's start event, so 1 is its finish.
  EXPECT_EQ(intParam(events()[1], "level_count"), 1);   // the first level's finish
  EXPECT_EQ(intParam(events()[1], "level_number"), 0);  // not yet advanced
}

TEST_F(GameFlowTest, LevelEventsReachTheSocialLoggerOnlyWhenItIsInitialised) {
  GameplayManager* gm = startScene();
  EXPECT_TRUE(socialEvents().empty());
  // Switched on after level_start has gone out. The single social event below shows that the
  // earlier one is not sent later.
  engine::sdk::SocialSdk::instance().setInitialized(true);
  gm->FinishLevel(false);
  ASSERT_EQ(socialEvents().size(), 1u);
  EXPECT_EQ(socialEvents()[0].name, "level_finish");
  EXPECT_EQ(strParam(socialEvents()[0], "result"), "lose");
}

// SetUp leaves the preset at 0, so even the first scene has to choose another one. Fog and camera
// background must match, or the field's far edge would stand out against the sky.
TEST_F(GameFlowTest, ColourPresetsNeverRepeatAndApplyTheFog) {
  int previous = GameplayManager::currentColorPreset;
  for (int i = 0; i < 30; ++i) {
    startScene();
    int now = GameplayManager::currentColorPreset;
    EXPECT_NE(now, previous);
    const auto& preset = GameplayManager::Instance->gameplaySettings->sceneColors[now];
    EXPECT_EQ(engine::RenderSettings::fogColor, preset.fog);
    EXPECT_EQ(camera_->backgroundColor, preset.fog);
    previous = now;
  }
  GameplayManager::currentColorPreset = 0;
  // With one preset there is nothing else to choose, so here the index may repeat.
  startScene("settings/gameplay_one_preset.json");
  EXPECT_EQ(GameplayManager::currentColorPreset, 0);
}

// One completed level makes no bonus due, so the sheep level can come only from the override; its
// type is still read from the template's own logic.
TEST_F(GameFlowTest, DebugOverrideBuildsTheGivenTemplate) {
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/bonus_sheep.json");
  setProgress(1, 1, false);
  GameplayManager* gm = startScene();
  EXPECT_EQ(builtLevelName(), "Sheep");
  EXPECT_EQ(GameplayManager::currentLevelType, LT::BonusCollectSheeps);
  EXPECT_FALSE(gm->level_random);
  GameplayManager::debugLevelOverride = nullptr;
}

// The fixed step shrinks with the scale, 0.02 * 0.25 = 0.005, which keeps 50 steps to a real
// second in slow motion. Going back to normal also keeps the slow scale out of later tests.
TEST_F(GameFlowTest, TimeScaleSetsTheFixedStep) {
  GameplayManager::SetTimeScale(0.25f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.25f);
  EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.005f);
  GameplayManager::SetNormalTimeScale();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
}

TEST_F(GameFlowTest, KillingTheProgramWhileItSavesNeverLeavesAnUnreadableFile) {
  // Puts a whole record in place first, so even a child killed before its first write leaves
  // something to load.
  SaveSystem::SavePlayer(*PlayerSavesData::CreateNewSavesData());
  // The wait before the kill grows by 1.5 ms a round, from 2 ms to 18.5 ms, so the kills land at
  // different points of the saving.
  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto d = PlayerSavesData::CreateNewSavesData();
      // Has no exit: the child ends by the kill and so can't return into the test and run TearDown
      // on the shared folder.
      for (int i = 0;; ++i) {
        d->coins = i;
        d->shopUnlockSaves->resize(12 + i % 50);  // files of changing length
        SaveSystem::SavePlayer(*d);
      }
    }
    ::usleep(2000 + round * 1500);
    ::kill(child, SIGKILL);
    // Waiting for the child to be gone makes sure that nothing of it is still writing when the
    // file is loaded.
    int status = 0;
    ::waitpid(child, &status, 0);
    engine::Log::setQuiet(true);
    auto loaded = SaveSystem::LoadPlayer();
    ASSERT_TRUE(loaded) << "round " << round << ": " << engine::readFile(SaveSystem::Path()).value_or("<none>");
  }
}

// A due bonus level whose template lacks what its kind needs would build half a level: the
// next standard level is played instead, with one warning naming the file and the part.
TEST_F(GameFlowTest, ABonusTemplateMissingAPartGivesWayToTheNextStandardLevel) {
  const struct {
    const char* level;
    const char* says;
  } cases[] = {
      {"levels/bonus_wash_no_pen.json", "the pen needs three markers"},
      {"levels/bonus_wash_no_nav.json", "navigation surface"},
      {"levels/rules_sheep_without_barn.json", "CollectSheepsLevelLogic.barn is not set"},
      {"levels/rules_sheep_without_surface.json", "navigation surface"},
      {"levels/rules_sheep_barn_off_the_ground.json", "the barn area"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // No level is finished in this test, so nothing marks the bonus as played and it stays due in
    // each case.
    auto d = GameplayManager::GetPlayersSaves();
    d->levelsComplete = 3;
    d->currentLevel = 3;
    SaveSystem::SavePlayer(*d);
    // A copy, so that replacing the bonus list leaves the loaded settings object as it was.
    auto settings =
        std::make_shared<GameplaySettings>(*engine::Assets::load<GameplaySettings>("settings/gameplay.json"));
    settings->bonusLevel = {engine::Assets::loadTemplate(c.level)};
    // Has to exist before startScene, as the warning is logged while the scene is built.
    LogCapture log;
    startScene(settings);
    EXPECT_EQ(builtLevelName(), "LEVEL 4");
    EXPECT_EQ(GameplayManager::currentLevelType, GameplayManager::LevelType::Standard);
    EXPECT_EQ(strParam(events().back(), "level_type"), "normal");
    const std::string warning = "warning: " + std::string(c.level) + ": ";
    // The line must begin with the template's path and also contain the missing part, so a warning
    // about another file doesn't pass.
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
      return l.rfind(warning, 0) == 0 && l.find(c.says) != std::string::npos;
    })) << (log.lines.empty() ? "" : log.lines.back());
  }
}

}  // namespace

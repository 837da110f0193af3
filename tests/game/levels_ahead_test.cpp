// The next level's navigation baked ahead: which levels are guessed, and that a shipped
// level's set-up adopts the mesh baked ahead, byte for byte the one it would bake itself.
#include "game/flow/levels_ahead.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_bake_ahead.h"
#include "engine/nav/nav_mesh_surface.h"
#include "game/flow/gameplay_manager.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_dir.h"

namespace {

class LevelsAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDir("hogwash-levels-ahead");
    engine::DataFolder::set(dir_.string());
    SaveSystem::ResetPath();
    engine::Assets::setRoot(source_paths::assets());
    engine::Log::setQuiet(true);
    engine::Random::seed(1);
    GameplayManager::debugLevelOverride = nullptr;
    build_ = engine::Assets::load<engine::BuildSettings>("settings/build.json");
    settings_ = engine::Assets::load<GameplaySettings>("settings/gameplay.json");
    LevelsAhead::gameplayScene = build_->scenes[1];
    engine::forgetNavBakes();
  }
  void TearDown() override {
    engine::NavBakeAhead::stop();
    engine::forgetNavBakes();
    LevelsAhead::gameplayScene.clear();
    GameplayManager::debugLevelOverride = nullptr;
    engine::Log::setQuiet(false);
    SaveSystem::Flush();
    std::filesystem::remove_all(dir_);
  }

  // The gameplay scene set up as the game sets it up; the level's navigation mesh.
  std::vector<unsigned char> setUpLevel() {
    engine::World w;
    w.setScenes(build_->scenes);
    w.loadSceneNow(1);
    std::vector<engine::NavMeshSurface*> s = w.findObjectsOfType<engine::NavMeshSurface>();
    EXPECT_EQ(s.size(), 1u);
    return s.empty() ? std::vector<unsigned char>{} : s[0]->meshData();
  }

  std::filesystem::path dir_;
  std::shared_ptr<engine::BuildSettings> build_;
  std::shared_ptr<GameplaySettings> settings_;
};

TEST_F(LevelsAheadTest, EachKindOfShippedLevelAdoptsTheMeshBakedAheadByteForByte) {
  const char* const levels[] = {
      "levels/main/level_02.json",         // main, no rivals
      "levels/main/level_12.json",         // two rivals and a farmer
      "levels/random/random_07.json",      // after the main list
      "levels/bonus/wash_pigs.json",       // the bonus levels
      "levels/bonus/collect_sheeps.json",  //
      "levels/bonus/destroy_room.json",    //
      "levels/bonus/chickens.json",        //
  };
  for (const char* level : levels) {
    SCOPED_TRACE(level);
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(level);
    engine::forgetNavBakes();
    const std::vector<unsigned char> own = setUpLevel();
    ASSERT_FALSE(own.empty());
    engine::forgetNavBakes();
    LevelsAhead::Bake(*settings_, *PlayerSavesData::CreateNewSavesData());
    engine::NavBakeAhead::wait();
    const engine::NavBakeCounts before = engine::navBakeCounts();
    EXPECT_EQ(setUpLevel(), own);
    EXPECT_EQ(engine::navBakeCounts().run, before.run) << "the set-up baked its mesh itself";
  }
}

TEST_F(LevelsAheadTest, TheGuessFollowsTheSave) {
  const auto& gs = *settings_;
  const struct {
    int levelsComplete, currentLevel;
    bool previousWasBonus;
    std::vector<engine::Template> want;
  } cases[] = {
      {0, 0, false, {gs.MainLevelsList[0]}},    // a new player
      {7, 7, false, {gs.MainLevelsList[7]}},    // no bonus due
      {8, 8, false, gs.bonusLevel},             // a bonus due: any may be drawn
      {8, 8, true, {gs.MainLevelsList[8]}},     // the bonus was played
      {25, 3, true, {gs.RandomLevelsList[3]}},  // past the main list
      {3, 99, true, {gs.MainLevelsList[0]}},    // an index out of the list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelsComplete);
    PlayerSavesData save;
    save.levelsComplete = c.levelsComplete;
    save.currentLevel = c.currentLevel;
    save.previousWasBonus = c.previousWasBonus;
    EXPECT_EQ(LevelsAhead::Next(gs, save), c.want);
  }
  GameplayManager::debugLevelOverride = gs.RandomLevelsList[1];
  EXPECT_EQ(LevelsAhead::Next(gs, PlayerSavesData{}), std::vector{gs.RandomLevelsList[1]});
}

TEST_F(LevelsAheadTest, TheFirstLevelIsBakedFromTheSaveOnDisk) {
  std::ofstream(SaveSystem::Path()) << R"({"levelsComplete": 5, "currentLevel": 5, "previousWasBonus": true,
                                          "playerAcceptedPolicy": true})";
  LevelsAhead::BakeFirst(SaveSystem::Path());
  engine::NavBakeAhead::wait();
  const engine::NavBakeCounts before = engine::navBakeCounts();
  EXPECT_FALSE(setUpLevel().empty());
  EXPECT_EQ(engine::navBakeCounts().run, before.run) << "level 6's set-up baked its mesh itself";
}

}  // namespace

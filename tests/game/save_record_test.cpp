#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/player_saves_data.h"
#include "tests/support/log_capture.h"
#include "tests/support/source_paths.h"

namespace fs = std::filesystem;

namespace {

class SaveRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hogwash-save-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    engine::DataFolder::set(dir.string());
    SaveSystem::ResetPath();
  }
  void TearDown() override {
    engine::setWriteFailureAfterBytes(-1);
    SaveSystem::Flush();  // saves still being written go first
    fs::remove_all(dir);
  }
  // The files on disk, once the saves still being written on the writer thread have landed.
  void writeSave(const std::string& text) {
    SaveSystem::Flush();
    std::ofstream(SaveSystem::Path()) << text;
  }
  std::string readSave() {
    SaveSystem::Flush();  // saves are written on the file writer's thread
    return engine::readFile(SaveSystem::Path()).value_or("");
  }
  static std::string slurp(const fs::path& p) {
    SaveSystem::Flush();
    return engine::readFile(p.string()).value_or("<missing>");
  }
  static fs::path fixture(const std::string& name) { return fs::path(source_paths::fixtures()) / "saves" / name; }
  int leftoverTemps() const {
    int n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) n += e.path().filename().string().ends_with(".tmp");
    return n;
  }
  fs::path dir;
};

TEST_F(SaveRecordTest, FirstLaunchRecordAndItsCompactFile) {
  LogCapture log;
  auto data = GameplayManager::GetPlayersSaves();
  ASSERT_EQ(log.lines, (std::vector<std::string>{"warning: SAVE FILE NOT FOUND!"}));
  EXPECT_FALSE(fs::exists(SaveSystem::Path()));  // written by the caller's first save
  ASSERT_TRUE(data->shopUnlockSaves && data->roomItemsPurchased);
  ASSERT_EQ(data->shopUnlockSaves->size(), 12u);
  EXPECT_TRUE((*data->shopUnlockSaves)[0].unlocked && (*data->shopUnlockSaves)[0].wasDressed);
  for (size_t i = 1; i < 12; ++i) EXPECT_FALSE((*data->shopUnlockSaves)[i].unlocked);
  EXPECT_EQ(*data->roomItemsPurchased, std::vector<bool>(10, false));
  EXPECT_TRUE(data->audio);
  EXPECT_EQ(data->coins, 0);

  SaveSystem::SavePlayer(*data);
  std::string text = readSave();
  EXPECT_EQ(text.rfind("{\"levelsComplete\":0,\"level_count\":0,", 0), 0u) << text;
  EXPECT_NE(text.find("\"shopUnlockSaves\":[{\"unlocked\":true,\"wasDressed\":true},{\"unlocked\":false"),
            std::string::npos);
  // The quests' keys follow every older key.
  EXPECT_NE(text.find("\"youCanStealPigsTipWasShown\":false,\"questCompleteFirstLevel\":0,"), std::string::npos)
      << text;
  const std::string last = "\"questComplete40Levels\":0}";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos);
}

TEST_F(SaveRecordTest, RoundTripKeepsEveryField) {
  auto data = PlayerSavesData::CreateNewSavesData();
  data->levelsComplete = 7;
  data->coins = 321;
  data->currentSkinIndex = 3;
  (*data->shopUnlockSaves)[3] = {true, false};
  (*data->roomItemsPurchased)[9] = true;
  data->youCanStealPigsTipWasShown = true;
  SaveSystem::SavePlayer(*data);
  auto back = SaveSystem::LoadPlayer();
  ASSERT_TRUE(back);
  EXPECT_EQ(engine::toCompactJson(*back), engine::toCompactJson(*data));
}

TEST_F(SaveRecordTest, RepairOfPartialFiles) {
  struct Case {
    const char* file;
    size_t skins;
    bool firstUnlocked;
    size_t rooms;
    bool audio;
  } cases[] = {
      // Only some keys: the rest are 0 / false, lists are filled.
      {R"({"levelsComplete":4,"coins":10})", 12, true, 10, false},
      // An empty skin list gets entry 0 unlocked plus 11 locked.
      {R"({"shopUnlockSaves":[],"audio":true})", 12, true, 10, true},
      // Five entries are kept (the first locked here) and 7 locked ones added.
      {R"({"shopUnlockSaves":[{"unlocked":false,"wasDressed":false},{},{},{},{}]})", 12, false, 10, false},
      // Thirteen entries stay thirteen; the room array holds one entry per room item.
      {R"({"shopUnlockSaves":[{},{},{},{},{},{},{},{},{},{},{},{},{}],"roomItemsPurchased":[true]})", 13, false, 10,
       false},
      {R"({"roomItemsPurchased":[true,true,true,true,true,true,true,true,true,true,true,true]})", 12, true, 10, false},
      // Keys from another version are ignored.
      {R"({"coins":5,"someFutureKey":{"x":1}})", 12, true, 10, false},
  };
  LogCapture log;
  for (auto& c : cases) {
    writeSave(c.file);
    auto d = GameplayManager::GetPlayersSaves();
    ASSERT_TRUE(d->shopUnlockSaves) << c.file;
    EXPECT_EQ(d->shopUnlockSaves->size(), c.skins) << c.file;
    EXPECT_EQ((*d->shopUnlockSaves)[0].unlocked, c.firstUnlocked) << c.file;
    EXPECT_EQ(d->roomItemsPurchased->size(), c.rooms) << c.file;
    EXPECT_EQ(d->audio, c.audio) << c.file;
    for (size_t i = 5; i < d->shopUnlockSaves->size() && c.skins == 12; ++i)
      EXPECT_FALSE((*d->shopUnlockSaves)[i].unlocked) << c.file;
  }
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SaveRecordTest, FilesThatHoldNoRecordGiveAFirstLaunchRecord) {
  const std::string beyondDouble = slurp(fixture("number_beyond_double.json"));
  for (const std::string& bad : {std::string("{not json"), std::string("[1,2,3]"), std::string(""), beyondDouble}) {
    LogCapture log;
    writeSave(bad);
    auto d = GameplayManager::GetPlayersSaves();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"warning: SAVE TYPE IS OUT OF DATE!"})) << bad;
    EXPECT_TRUE(d->audio) << bad;
    EXPECT_EQ(d->shopUnlockSaves->size(), 12u);
    EXPECT_EQ(readSave(), bad);  // the damaged file stays until the next save
  }
}

TEST_F(SaveRecordTest, BadFieldsAreResetAndTheRestKept) {
  struct Case {
    const char* file;
    const char* named;  // the one warning's list
    int coins, levelsComplete, currentLevel, currentSkinIndex, finishMap;
    bool audio, firstSkinUnlocked, secondSkinUnlocked;
  } cases[] = {
      {R"({"coins":"500","levelsComplete":40,"audio":true})", "coins", 0, 40, 0, 0, 0, true, true, false},
      {R"({"audio":1,"coins":12})", "audio", 12, 0, 0, 0, 0, true, true, false},
      {R"({"levelsComplete":7.0,"coins":3})", "levelsComplete", 3, 0, 0, 0, 0, false, true, false},
      {R"({"coins":4294967396,"levelsComplete":2})", "coins", 0, 2, 0, 0, 0, false, true, false},
      {R"({"coins":-3,"currentLevel":-5,"levelsComplete":9})", "currentLevel, coins", 0, 9, 0, 0, 0, false, true,
       false},
      {R"({"currentLevel":-2147483648,"coins":8})", "currentLevel", 8, 0, 0, 0, 0, false, true, false},
      {R"({"currentSkinIndex":12,"finishMapLevelImageIndex":10,"coins":1})",
       "finishMapLevelImageIndex, currentSkinIndex", 1, 0, 0, 0, 0, false, true, false},
      {R"({"currentSkinIndex":-1,"finishMapLevelImageIndex":9})", "currentSkinIndex", 0, 0, 0, 0, 9, false, true,
       false},
      // A bad entry of the skin list resets that value only; the unlocked skins stay.
      {R"({"shopUnlockSaves":[{"unlocked":true,"wasDressed":true},{"unlocked":"yes","wasDressed":true},)"
       R"({"unlocked":true,"wasDressed":false}],"currentSkinIndex":2,"coins":5})",
       "shopUnlockSaves/1/unlocked", 5, 0, 0, 2, 0, false, true, false},
      {R"({"shopUnlockSaves":7,"coins":5})", "shopUnlockSaves", 5, 0, 0, 0, 0, false, true, false},
      {R"({"roomItemsPurchased":[true,2],"coins":6})", "roomItemsPurchased/1", 6, 0, 0, 0, 0, false, true, false},
  };
  for (auto& c : cases) {
    LogCapture log;
    writeSave(c.file);
    auto d = GameplayManager::GetPlayersSaves();
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{std::string("warning: save file: bad values reset, the rest kept: ") + c.named}))
        << c.file;
    EXPECT_EQ(d->coins, c.coins) << c.file;
    EXPECT_EQ(d->levelsComplete, c.levelsComplete) << c.file;
    EXPECT_EQ(d->currentLevel, c.currentLevel) << c.file;
    EXPECT_EQ(d->currentSkinIndex, c.currentSkinIndex) << c.file;
    EXPECT_EQ(d->finishMapLevelImageIndex, c.finishMap) << c.file;
    EXPECT_EQ(d->audio, c.audio) << c.file;
    ASSERT_GE(d->shopUnlockSaves->size(), 12u) << c.file;
    EXPECT_EQ((*d->shopUnlockSaves)[0].unlocked, c.firstSkinUnlocked) << c.file;
    EXPECT_EQ((*d->shopUnlockSaves)[1].unlocked, c.secondSkinUnlocked) << c.file;
  }
}

TEST_F(SaveRecordTest, AFileFromBeforeQuestsLoadsUnchangedAndKeepsItsKeysInOrder) {
  const std::string old = slurp(fixture("before_quests.json"));
  ASSERT_EQ(old.back(), '}');
  writeSave(old);
  LogCapture log;
  auto d = GameplayManager::GetPlayersSaves();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_EQ(d->levelsComplete, 14);
  EXPECT_EQ(d->coins, 730);
  EXPECT_EQ(d->currentSkinIndex, 3);
  EXPECT_TRUE((*d->shopUnlockSaves)[3].unlocked);
  EXPECT_EQ(d->questProgress, (std::array<int, PlayerSavesData::kQuestCount>{}));
  // Written back: the old file's text, key for key and value for value, then the quests at 0.
  SaveSystem::SavePlayer(*d);
  std::string quests;
  for (const char* key : PlayerSavesData::kQuestKeys) quests += std::string(",\"") + key + "\":0";
  EXPECT_EQ(readSave(), old.substr(0, old.size() - 1) + quests + "}");
}

TEST_F(SaveRecordTest, BadQuestValuesResetThoseQuestsAndKeepTheRest) {
  struct Case {
    const char* file;
    const char* named;  // the warning's list
    int cow, levels25, tips;
  } cases[] = {
      {R"({"questHitCow":"1","questComplete25Levels":7,"coins":3})", "questHitCow", 0, 7, 0},
      {R"({"questHitCow":true,"questCompleteAllTutors":5})", "questHitCow", 0, 0, 5},
      {R"({"questHitCow":2,"questComplete25Levels":25})", "questHitCow", 0, 25, 0},
      {R"({"questComplete25Levels":26,"questHitCow":1})", "questComplete25Levels", 1, 0, 0},
      {R"({"questComplete25Levels":-1,"questCompleteAllTutors":31})", "questComplete25Levels", 0, 0, 31},
      {R"({"questCompleteAllTutors":32,"questHitCow":1,"questComplete25Levels":1.5})",
       "questComplete25Levels, questCompleteAllTutors", 1, 0, 0},
  };
  using Q = PlayersSkins::QuestType;
  for (auto& c : cases) {
    LogCapture log;
    writeSave(c.file);
    auto d = GameplayManager::GetPlayersSaves();
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{std::string("warning: save file: bad values reset, the rest kept: ") + c.named}))
        << c.file;
    EXPECT_EQ(d->questProgress[static_cast<size_t>(Q::HitCow)], c.cow) << c.file;
    EXPECT_EQ(d->questProgress[static_cast<size_t>(Q::Complete25Levels)], c.levels25) << c.file;
    EXPECT_EQ(d->questProgress[static_cast<size_t>(Q::CompleteAllTutors)], c.tips) << c.file;
  }
  writeSave(R"({"questHitCow":"1","coins":3})");
  EXPECT_EQ(GameplayManager::GetPlayersSaves()->coins, 3);
}

TEST_F(SaveRecordTest, ValuesAtTheEdgesOfTheirRangesAreKept) {
  writeSave(R"({"coins":2147483647,"levelsComplete":2147483647,"currentLevel":2147483647,"finishMapLevelImageIndex":9,)"
            R"("currentSkinIndex":11,"previousBonusLevelIndex":-7})");
  LogCapture log;
  auto d = GameplayManager::GetPlayersSaves();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_EQ(d->coins, INT_MAX);
  EXPECT_EQ(d->levelsComplete, INT_MAX);
  EXPECT_EQ(d->currentLevel, INT_MAX);  // checked against its list when the level is chosen
  EXPECT_EQ(d->currentSkinIndex, 11);
  EXPECT_EQ(d->previousBonusLevelIndex, -7);  // nothing reads it
}

TEST_F(SaveRecordTest, ADamagedFileIsCopiedAsideBeforeASaveReplacesIt) {
  const char* damaged[] = {"{\"coins\":", R"({"coins":"1"})", R"({"coins":-2})", R"({"coins":[3]})"};
  for (const char* text : damaged) {
    writeSave(text);
    auto d = GameplayManager::GetPlayersSaves();
    SaveSystem::SavePlayer(*d);
    EXPECT_EQ(slurp(SaveSystem::BackupPath()), text);
    SaveSystem::SavePlayer(*d);  // the second save replaces our own good file: no further copy
    EXPECT_EQ(slurp(SaveSystem::BackupPath()), text);
  }
  // The last three copies are kept, the newest first.
  EXPECT_EQ(slurp(SaveSystem::BackupPath(1)), damaged[2]);
  EXPECT_EQ(slurp(SaveSystem::BackupPath(2)), damaged[1]);
  EXPECT_FALSE(fs::exists(SaveSystem::BackupPath(3)));
  EXPECT_EQ(SaveSystem::LoadPlayer()->coins, 0);

  // A file that loaded cleanly is replaced without a copy.
  SaveSystem::Flush();  // saves still being written go first
  fs::remove_all(dir);
  engine::DataFolder::set(dir.string());
  SaveSystem::ResetPath();
  writeSave(R"({"coins":4})");
  SaveSystem::SavePlayer(*GameplayManager::GetPlayersSaves());
  EXPECT_FALSE(fs::exists(SaveSystem::BackupPath()));
}

TEST_F(SaveRecordTest, AFileThatCannotBeReadIsNeverOverwritten) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"the save path is a folder", [&] { fs::create_directories(fs::path(SaveSystem::Path()) / "keep"); }},
      {"the data folder is a file",
       [&] {
         SaveSystem::Flush();  // saves still being written go first
         fs::remove_all(dir);
         std::ofstream(dir) << "not a folder";
       }},
      {"a name too long for the file system",
       [&] {
         engine::DataFolder::set(dir.string() + "/" + std::string(300, 'd'));
         SaveSystem::ResetPath();
       }},
  };
  for (auto& c : cases) {
    SaveSystem::Flush();  // saves still being written go first
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::DataFolder::set(dir.string());
    SaveSystem::ResetPath();
    c.arrange();
    LogCapture log;
    auto d = GameplayManager::GetPlayersSaves();
    ASSERT_EQ(log.lines.size(), 2u) << c.what;
    EXPECT_EQ(log.lines[0], "warning: SAVE TYPE IS OUT OF DATE!") << c.what;
    EXPECT_NE(log.lines[1].find("playing on without saving"), std::string::npos) << log.lines[1];
    EXPECT_TRUE(d->audio) << c.what;
    d->coins = 50;
    SaveSystem::SavePlayer(*d);  // quietly skipped: the load said so
    EXPECT_EQ(log.lines.size(), 2u) << c.what;
    std::error_code ec;
    SaveSystem::Flush();  // saves still being written go first
    fs::remove_all(dir, ec);
  }
  SaveSystem::Flush();  // saves still being written go first
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directories(fs::path(dir) / "savesData.json" / "keep");
  engine::DataFolder::set(dir.string());
  SaveSystem::ResetPath();
  LogCapture log;
  GameplayManager::GetPlayersSaves();
  SaveSystem::SavePlayer(*PlayerSavesData::CreateNewSavesData());
  EXPECT_TRUE(fs::is_directory(dir / "savesData.json" / "keep"));
  EXPECT_EQ(leftoverTemps(), 0);
}

TEST_F(SaveRecordTest, DeleteReportsWhatHappened) {
  LogCapture log;
  EXPECT_TRUE(SaveSystem::DeleteSaves());
  SaveSystem::SavePlayer(*PlayerSavesData::CreateNewSavesData());
  EXPECT_TRUE(SaveSystem::DeleteSaves());
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"warning: SAVE FILE NOT FOUND!", "warning: SAVE FILE SUCCESFULLY DELETED!"}));
  EXPECT_FALSE(fs::exists(SaveSystem::Path()));

  // Something that cannot be removed (here a folder in the file's place) is reported as a failure.
  fs::create_directories(fs::path(SaveSystem::Path()) / "keep");
  log.lines.clear();
  SavesDebug debug;
  debug.savesData = PlayerSavesData::CreateNewSavesData();
  debug.savesData->coins = 9;
  EXPECT_FALSE(SaveSystem::DeleteSaves());
  debug.DeleteSaves();
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].rfind("warning: could not delete the save file ", 0), 0u) << log.lines[0];
  EXPECT_EQ(debug.savesData->coins, 9);  // the record is kept while its file is
  EXPECT_TRUE(fs::exists(SaveSystem::Path()));
}

TEST_F(SaveRecordTest, AnInterruptedWriteNeverTearsTheSaveFile) {
  auto data = PlayerSavesData::CreateNewSavesData();
  data->coins = 100;
  SaveSystem::SavePlayer(*data);
  const std::string good = readSave();
  data->coins = 999999;
  const size_t size = engine::toCompactJson(*data).size();
  // Die after every possible number of bytes: the file on disk is always the old, whole one.
  for (long cut : {0L, 1L, 17L, static_cast<long>(size / 2), static_cast<long>(size - 1)}) {
    LogCapture log;
    engine::setWriteFailureAfterBytes(cut);
    SaveSystem::SavePlayer(*data);
    SaveSystem::Flush();  // the write fails on the writer thread: one warning, play goes on
    engine::setWriteFailureAfterBytes(-1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("warning: could not write the save file", 0), 0u);
    EXPECT_EQ(readSave(), good) << "cut after " << cut;
    EXPECT_EQ(leftoverTemps(), 0) << "the failed write's temporary file is removed";
    auto back = SaveSystem::LoadPlayer();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->coins, 100);
  }
  SaveSystem::SavePlayer(*data);
  EXPECT_EQ(SaveSystem::LoadPlayer()->coins, 999999);
}

// Saves go to the writer thread as they are made: each takes the record as it was, and the
// last one made is the one on disk, whatever the writer was still doing.
TEST_F(SaveRecordTest, SavesLandInTheOrderTheyWereMade) {
  auto data = PlayerSavesData::CreateNewSavesData();
  for (int coins = 1; coins <= 40; ++coins) {
    data->coins = coins;
    SaveSystem::SavePlayer(*data);
  }
  data->coins = 0;                       // changed after the last save: not written
  auto back = SaveSystem::LoadPlayer();  // waits for the writes
  ASSERT_TRUE(back);
  EXPECT_EQ(back->coins, 40);
  EXPECT_EQ(leftoverTemps(), 0);
}

TEST_F(SaveRecordTest, SavesDebugViewsTheLiveRecord) {
  SavesDebug debug;
  auto d = GameplayManager::GetPlayersSaves(&debug);
  EXPECT_EQ(debug.savesData.get(), d.get());
  debug.savesData->coins = 42;
  debug.SaveChanges();
  debug.ReloadSaves();
  EXPECT_EQ(debug.savesData->coins, 42);
  LogCapture log;
  debug.DeleteSaves();
  EXPECT_EQ(debug.savesData->coins, 0);
  EXPECT_FALSE(fs::exists(SaveSystem::Path()));
}

}  // namespace

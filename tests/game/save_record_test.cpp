#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/player_saves_data.h"
#include "tests/support/log_capture.h"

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
    fs::remove_all(dir);
  }
  void writeSave(const std::string& text) { std::ofstream(SaveSystem::Path()) << text; }
  std::string readSave() { return engine::readFile(SaveSystem::Path()).value_or(""); }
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
  const std::string last = "\"youCanStealPigsTipWasShown\":false}";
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
      // Thirteen entries stay thirteen; a short room array keeps its length.
      {R"({"shopUnlockSaves":[{},{},{},{},{},{},{},{},{},{},{},{},{}],"roomItemsPurchased":[true]})", 13, false, 1,
       false},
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

TEST_F(SaveRecordTest, UnreadableFilesGiveAFirstLaunchRecord) {
  for (const char* bad : {"{not json", "[1,2,3]", R"({"coins":"many"})", R"({"shopUnlockSaves":7})"}) {
    LogCapture log;
    writeSave(bad);
    auto d = GameplayManager::GetPlayersSaves();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"warning: SAVE TYPE IS OUT OF DATE!"})) << bad;
    EXPECT_TRUE(d->audio) << bad;
    EXPECT_EQ(d->shopUnlockSaves->size(), 12u);
    EXPECT_EQ(readSave(), bad);  // the damaged file stays until the next save
  }
}

TEST_F(SaveRecordTest, DeleteReportsWhatHappened) {
  LogCapture log;
  SaveSystem::DeleteSaves();
  SaveSystem::SavePlayer(*PlayerSavesData::CreateNewSavesData());
  SaveSystem::DeleteSaves();
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"warning: SAVE FILE NOT FOUND!", "warning: SAVE FILE SUCCESFULLY DELETED!"}));
  EXPECT_FALSE(fs::exists(SaveSystem::Path()));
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
    SaveSystem::SavePlayer(*data);  // logs a warning, play goes on
    engine::setWriteFailureAfterBytes(-1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("warning: could not write the save file", 0), 0u);
    EXPECT_EQ(readSave(), good) << "cut after " << cut;
    auto back = SaveSystem::LoadPlayer();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->coins, 100);
  }
  SaveSystem::SavePlayer(*data);
  EXPECT_EQ(SaveSystem::LoadPlayer()->coins, 999999);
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

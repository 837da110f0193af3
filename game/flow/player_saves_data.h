#pragma once
// The player's whole progress, its file in the data folder, and the skin table row.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/resource.h"

struct ShopUnlockSaves {
  bool unlocked = false;
  bool wasDressed = false;

  template <class V>
  void reflect(V& v) {
    v("unlocked", unlocked);
    v("wasDressed", wasDressed);
  }
};

struct PlayerSavesData {
  int levelsComplete = 0;
  int level_count = 0;
  int finishMapLevelImageIndex = 0;
  bool replaceFinishMapLevelsIcons = false;
  int currentLevel = 0;
  bool audio = false;
  bool previousWasBonus = false;
  int previousBonusLevelIndex = 0;
  int bonusLevelsComplete = 0;
  int beAwareFarmerTipWasShown = 0;
  int mapSceneWasLoaded = 0;
  int currentSkinIndex = 0;
  std::optional<std::vector<ShopUnlockSaves>> shopUnlockSaves;
  bool playerAcceptedPolicy = false;
  int coins = 0;
  std::optional<std::vector<bool>> roomItemsPurchased;
  bool youCanStealPigsTipWasShown = false;
  // Progress of each skin quest, by PlayersSkins::QuestType (see skin_quests.h). Their
  // keys come after all others, so files written before quests existed load unchanged.
  static constexpr int kQuestCount = 11;
  std::array<int, kQuestCount> questProgress{};
  static constexpr std::array<const char*, kQuestCount> kQuestKeys = {"questCompleteFirstLevel",
                                                                      "questCompleteBonusLevel",
                                                                      "questHitAnyPumpkin",
                                                                      "questHitChicken",
                                                                      "questHitCow",
                                                                      "questHitTheFarmer",
                                                                      "questCompleteAllTutors",
                                                                      "questCompleteBonusLevelCollectChickens",
                                                                      "questCompleteBonusLevelDestroyRoom",
                                                                      "questComplete25Levels",
                                                                      "questComplete40Levels"};

  // The file's keys, in this order.
  template <class V>
  void reflect(V& v) {
    v("levelsComplete", levelsComplete);
    v("level_count", level_count);
    v("finishMapLevelImageIndex", finishMapLevelImageIndex);
    v("replaceFinishMapLevelsIcons", replaceFinishMapLevelsIcons);
    v("currentLevel", currentLevel);
    v("audio", audio);
    v("previousWasBonus", previousWasBonus);
    v("previousBonusLevelIndex", previousBonusLevelIndex);
    v("bonusLevelsComplete", bonusLevelsComplete);
    v("beAwareFarmerTipWasShown", beAwareFarmerTipWasShown);
    v("mapSceneWasLoaded", mapSceneWasLoaded);
    v("currentSkinIndex", currentSkinIndex);
    v("shopUnlockSaves", shopUnlockSaves);
    v("playerAcceptedPolicy", playerAcceptedPolicy);
    v("coins", coins);
    v("roomItemsPurchased", roomItemsPurchased);
    v("youCanStealPigsTipWasShown", youCanStealPigsTipWasShown);
    for (size_t i = 0; i < questProgress.size(); ++i) v(kQuestKeys[i], questProgress[i]);
  }

  static constexpr int kSkinCount = 12;
  static constexpr int kRoomItemCount = 10;
  static constexpr int kFinishMapSteps = 10;
  static std::shared_ptr<PlayerSavesData> CreateNewSavesData();

  // Names of the fields whose values the game cannot use: a negative counter, an
  // index outside its list (the level index is checked against its list when the
  // level is chosen).
  std::vector<std::string> OutOfRangeFields() const;
  // Sets the named fields to their first-launch values.
  void ResetFields(const std::vector<std::string>& names);
};

struct PlayersSkins {
  enum class QuestType : int {
    CompleteFirstLevel = 0,
    CompleteBonusLevel = 1,
    HitAnyPumpkin = 2,
    HitChicken = 3,
    HitCow = 4,
    HitTheFarmer = 5,
    CompleteAllTutors = 6,
    CompleteBonusLevelCollectChickens = 7,
    CompleteBonusLevelDestroyRoom = 8,
    Complete25Levels = 9,
    Complete40Levels = 10,
  };

  engine::Handle<engine::GameObject> accessory;
  engine::TextureRef skinTexture;
  engine::SpriteRef shopIcon;
  QuestType questType = QuestType::CompleteFirstLevel;

  template <class V>
  void reflect(V& v) {
    v("accessory", accessory);
    v("skinTexture", skinTexture);
    v("shopIcon", shopIcon);
    v("questType", questType);
  }
};

constexpr auto enumNames(PlayersSkins::QuestType) {
  using Q = PlayersSkins::QuestType;
  return std::array{std::pair{"CompleteFirstLevel", Q::CompleteFirstLevel},
                    std::pair{"CompleteBonusLevel", Q::CompleteBonusLevel},
                    std::pair{"HitAnyPumpkin", Q::HitAnyPumpkin},
                    std::pair{"HitChicken", Q::HitChicken},
                    std::pair{"HitCow", Q::HitCow},
                    std::pair{"HitTheFarmer", Q::HitTheFarmer},
                    std::pair{"CompleteAllTutors", Q::CompleteAllTutors},
                    std::pair{"CompleteBonusLevelCollectChickens", Q::CompleteBonusLevelCollectChickens},
                    std::pair{"CompleteBonusLevelDestroyRoom", Q::CompleteBonusLevelDestroyRoom},
                    std::pair{"Complete25Levels", Q::Complete25Levels},
                    std::pair{"Complete40Levels", Q::Complete40Levels}};
}

// Reads, writes and deletes the save file. A file that did not load cleanly is
// copied to "savesData.json.bad" (the last few kept) before a save replaces it; a
// file that could not be read at all (permission, I/O) is never replaced: the run
// plays on without saving.
class SaveSystem {
 public:
  // The data folder followed by "/savesData.json", formed on first use.
  static const std::string& Path();
  // Takes the record as it is now and writes it on the file writer's thread; a later
  // save is written after an earlier one. A failure is one warning line, given on this
  // thread by the next save or Flush.
  static void SavePlayer(const PlayerSavesData& data);
  // Waits until every save made so far is on disk (or has failed, with its line).
  // Loading, deleting and the end of the program do it first.
  static void Flush();
  static std::shared_ptr<PlayerSavesData> LoadPlayer();
  // False, with a warning, when there was a file and it could not be removed.
  static bool DeleteSaves();
  // Forms the path again after the data folder moved (tests, --data-dir).
  static void ResetPath();

  static constexpr int kBackupsKept = 3;
  // "savesData.json.bad", then ".bad.1" ... for older copies.
  static std::string BackupPath(int age = 0);
};

// Debug view of the live record; the developer overlay shows and edits it.
struct SavesDebug {
  std::shared_ptr<PlayerSavesData> savesData;

  template <class V>
  void reflect(V&) {}

  void ReloadSaves();
  void SaveChanges();
  void DeleteSaves();
};

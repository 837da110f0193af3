#pragma once
// Quests that unlock skins. Each row of the skin table names a quest by its
// QuestType; the save record keeps every quest's progress (questProgress). The
// events of play count towards them: a level won, a pumpkin, chicken, cow or the
// farmer hit by the player's crowd, a tip the player followed. When a quest reaches
// its goal, every locked skin that names it is unlocked (not yet worn, so the shop
// button shows its badge) and the HUD is told, so the finish screen can celebrate.
//
//   SkinQuests::Count(PlayersSkins::QuestType::HitAnyPumpkin);   // a prop's hit
//   SkinQuests::LevelWon(static_cast<int>(currentLevelType));    // the game manager, on a win
//
// Progress is written with the record's next save (the level's finish saves).
#include <string>
#include <vector>

#include "game/flow/player_saves_data.h"

class SkinQuests {
 public:
  using QuestType = PlayersSkins::QuestType;

  // The tips the player follows in play: bit i of the tips quest's value.
  enum class Tip : int { Main = 0, WashPigs = 1, CollectSheep = 2, CollectChickens = 3, DestroyFurniture = 4 };
  static constexpr int kTipCount = 5;
  static constexpr int kAllTips = (1 << kTipCount) - 1;

  // Steps a quest needs (the tips quest: one per tip).
  static int Goal(QuestType type);
  // Steps done, from the stored value (the tips quest counts its bits).
  static int Steps(const PlayerSavesData& save, QuestType type);
  static bool Done(const PlayerSavesData& save, QuestType type) { return Steps(save, type) >= Goal(type); }
  // The largest value the save file may hold for the quest at `index`.
  static int MaxStored(int index);

  // One event of the quest, on the gameplay scene's record; unlocks its skins at the goal.
  static void Count(QuestType type);
  // A tip the player followed (hid by playing), once per tip.
  static void CountTip(Tip tip);
  // A finished level that was won, by the level kind (GameplayManager::LevelType).
  static void LevelWon(int levelType);

  // The skin whose quest the panels show: the lowest locked skin of the table, or -1.
  static int CurrentQuestSkin(const PlayerSavesData& save, const std::vector<PlayersSkins>& table);
  // "<description>\n3/25": the quest's line from `descriptions` (by type) and its progress.
  static std::string Label(const PlayerSavesData& save, QuestType type, const std::vector<std::string>& descriptions);

  // Unlocks every locked skin whose quest is done; returns the last one unlocked, or -1.
  static int UnlockDoneSkins(PlayerSavesData& save, const std::vector<PlayersSkins>& table);

 private:
  static void advance(QuestType type, int value);
};

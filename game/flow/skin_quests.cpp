/*
 * Turns play events into stored quest progress and unlocks skins from it. Count and CountTip work
 * out a new value and hand it to advance, which writes it, rescans the skin table through
 * UnlockDoneSkins and tells the HUD only if a skin was unlocked. The event methods work on
 * GameplayManager's current record and do nothing without one, while Steps, Label and the table
 * scans take the record as an argument.
 */
#include "game/flow/skin_quests.h"

#include <algorithm>
#include <bit>

#include "game/flow/gameplay_manager.h"
#include "game/level/main_player_settings.h"
#include "game/ui/ui_logic.h"

using Q = PlayersSkins::QuestType;
using LevelType = GameplayManager::LevelType;

int SkinQuests::Goal(QuestType type) {
  switch (type) {
    case Q::CompleteAllTutors:
      return kTipCount;
    case Q::Complete25Levels:
      return 25;
    case Q::Complete40Levels:
      return 40;
    default:
      return 1;
  }
}

int SkinQuests::Steps(const PlayerSavesData& save, QuestType type) {
  const int i = static_cast<int>(type);
  // An index outside the stored quests gives 0 steps; as Goal is at least 1, such a quest never
  // counts as done.
  if (i < 0 || i >= PlayerSavesData::kQuestCount) return 0;
  const int v = save.questProgress[static_cast<size_t>(i)];
  // The value is a bit mask: 5 (binary 101) means tips 0 and 2, so 2 steps of 5. The mask drops
  // unknown bits, which keeps the result within Goal.
  if (type == Q::CompleteAllTutors) return std::popcount(static_cast<unsigned>(v & kAllTips));
  return std::clamp(v, 0, Goal(type));
}

int SkinQuests::MaxStored(int index) {
  const auto type = static_cast<QuestType>(index);
  return type == Q::CompleteAllTutors ? kAllTips : Goal(type);
}

void SkinQuests::advance(QuestType type, int value) {
  PlayerSavesData* save = GameplayManager::playerSavesData.get();
  if (!save) return;
  // Stored before the table is looked up, so the progress stays even when no settings are loaded;
  // a later advance scans all rows and catches up.
  save->questProgress[static_cast<size_t>(type)] = value;
  const MainPlayerSettings* table = GameplayManager::questsSettings;
  if (!table) return;
  const int unlocked = UnlockDoneSkins(*save, table->playersSkins);
  if (unlocked < 0) return;
  if (UILogic* ui = GameplayManager::Instance ? GameplayManager::Instance->uiLogic.get() : nullptr)
    ui->PerfectTextUI(true, "", unlocked);
}

void SkinQuests::Count(QuestType type) {
  const PlayerSavesData* save = GameplayManager::playerSavesData.get();
  // Adding 1 to the tips mask would corrupt it, so tips go through CountTip. The Done test stops
  // the counter at its goal, and a finished quest is not announced again.
  if (!save || type == Q::CompleteAllTutors || Done(*save, type)) return;
  advance(type, Steps(*save, type) + 1);
}

void SkinQuests::CountTip(Tip tip) {
  const PlayerSavesData* save = GameplayManager::playerSavesData.get();
  if (!save) return;
  const int v = save->questProgress[static_cast<size_t>(Q::CompleteAllTutors)];
  const int bit = 1 << static_cast<int>(tip);
  if (v & bit) return;
  advance(Q::CompleteAllTutors, v | bit);
}

void SkinQuests::LevelWon(int levelType) {
  const auto type = static_cast<LevelType>(levelType);
  if (type == LevelType::Standard) {
    Count(Q::CompleteFirstLevel);
    Count(Q::Complete25Levels);
    Count(Q::Complete40Levels);
    return;
  }
  // The kind's own quest last, so the finish screen celebrates the rarer skin.
  Count(Q::CompleteBonusLevel);
  if (type == LevelType::BonusCollectChickens) Count(Q::CompleteBonusLevelCollectChickens);
  if (type == LevelType::Room) Count(Q::CompleteBonusLevelDestroyRoom);
}

int SkinQuests::UnlockDoneSkins(PlayerSavesData& save, const std::vector<PlayersSkins>& table) {
  if (!save.shopUnlockSaves) return -1;
  auto& skins = *save.shopUnlockSaves;
  int last = -1;
  for (size_t i = 0; i < skins.size() && i < table.size(); ++i) {
    if (skins[i].unlocked || !Done(save, table[i].questType)) continue;
    skins[i].unlocked = true;  // not worn yet: the shop button shows its badge
    // Later rows overwrite earlier ones: if rows 2 and 5 unlock together, both are marked but only
    // 5 is returned.
    last = static_cast<int>(i);
  }
  return last;
}

int SkinQuests::CurrentQuestSkin(const PlayerSavesData& save, const std::vector<PlayersSkins>& table) {
  if (!save.shopUnlockSaves) return -1;
  const auto& skins = *save.shopUnlockSaves;
  for (size_t i = 0; i < skins.size() && i < table.size(); ++i)
    if (!skins[i].unlocked) return static_cast<int>(i);
  return -1;
}

std::string SkinQuests::Label(const PlayerSavesData& save, QuestType type,
                              const std::vector<std::string>& descriptions) {
  const auto i = static_cast<size_t>(type);
  std::string label = i < descriptions.size() ? descriptions[i] : std::string();
  label += "\n";
  label += std::to_string(Steps(save, type));
  label += "/";
  label += std::to_string(Goal(type));
  return label;
}

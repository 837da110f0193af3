/*
 * Makes the first-launch record and repairs a loaded one. Loading asks OutOfRangeFields for the
 * keys whose numbers are unusable, then hands them to ResetFields, which takes the replacements
 * from a fresh record. The two agree only through the key names that reflect gives. The SavesDebug
 * methods reload, write or delete the record they hold.
 */
#include "game/flow/player_saves_data.h"

#include <algorithm>
#include <climits>
#include <map>

#include "engine/core/registry.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/skin_quests.h"

HW_ASSET(SavesDebug);

std::shared_ptr<PlayerSavesData> PlayerSavesData::CreateNewSavesData() {
  auto d = std::make_shared<PlayerSavesData>();
  d->audio = true;
  // A default-made record has no lists at all; both get their full length here, with only skin 0
  // unlocked.
  d->shopUnlockSaves = std::vector<ShopUnlockSaves>(kSkinCount);
  (*d->shopUnlockSaves)[0] = {true, true};
  d->roomItemsPurchased = std::vector<bool>(kRoomItemCount, false);
  return d;
}

std::vector<std::string> PlayerSavesData::OutOfRangeFields() const {
  // The skin list is padded to 12 after loading, so an index below that is always valid.
  const int skins = std::max(kSkinCount, shopUnlockSaves ? static_cast<int>(shopUnlockSaves->size()) : 0);
  // Both bounds are inclusive: kFinishMapSteps is 10, so 9 passes and 10 is reported.
  const struct {
    const char* name;
    int value, min, max;
  } rules[] = {
      {"levelsComplete", levelsComplete, 0, INT_MAX},
      {"level_count", level_count, 0, INT_MAX},
      {"finishMapLevelImageIndex", finishMapLevelImageIndex, 0, kFinishMapSteps - 1},
      {"currentLevel", currentLevel, 0, INT_MAX},
      {"bonusLevelsComplete", bonusLevelsComplete, 0, INT_MAX},
      {"mapSceneWasLoaded", mapSceneWasLoaded, 0, INT_MAX},
      {"currentSkinIndex", currentSkinIndex, 0, skins - 1},
      {"coins", coins, 0, INT_MAX},
  };
  std::vector<std::string> bad;
  for (auto& r : rules)
    if (r.value < r.min || r.value > r.max) bad.push_back(r.name);
  // A quest holds at most its goal (the tips quest: its set of tips).
  for (int i = 0; i < kQuestCount; ++i) {
    const int v = questProgress[static_cast<size_t>(i)];
    if (v < 0 || v > SkinQuests::MaxStored(i)) bad.push_back(kQuestKeys[static_cast<size_t>(i)]);
  }
  return bad;
}

void PlayerSavesData::ResetFields(const std::vector<std::string>& names) {
  auto fresh = CreateNewSavesData();
  // Both passes visit the same keys with the same field types, which makes the cast back from void
  // valid. The pointers lead into fresh, so it must outlive the second pass.
  std::map<std::string, const void*> from;
  auto collect = [&](const char* name, auto& field, unsigned = 0) { from[name] = &field; };
  fresh->reflect(collect);
  auto assign = [&](const char* name, auto& field, unsigned = 0) {
    if (std::find(names.begin(), names.end(), name) != names.end())
      field = *static_cast<const std::remove_reference_t<decltype(field)>*>(from.at(name));
  };
  reflect(assign);
}

void SavesDebug::ReloadSaves() { GameplayManager::GetPlayersSaves(this); }

void SavesDebug::SaveChanges() {
  if (savesData) SaveSystem::SavePlayer(*savesData);
}

// Other holders of the old record keep it; only this view's pointer changes.
void SavesDebug::DeleteSaves() {
  if (SaveSystem::DeleteSaves()) savesData = PlayerSavesData::CreateNewSavesData();
}

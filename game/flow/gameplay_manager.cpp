/*
 * Sets up a gameplay scene from the saved progress, builds its level and settles the result. Awake
 * loads the save, finds the main camera, resets state that outlives a scene and then builds the
 * debug level, a due bonus level or a standard level, in that order of preference. GenerateLevel
 * relies on currentLevelType being set beforehand. Start reports and counts the level Awake has
 * built. FinishLevel updates the save from which the next scene chooses its level.
 */
#include "game/flow/gameplay_manager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/haptics.h"
#include "engine/core/hash.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/ads/analytics_manager.h"
#include "game/bonus/bonus_level_check.h"
#include "game/flow/levels_ahead.h"
#include "game/flow/particles_pool_system.h"
#include "game/flow/skin_quests.h"
#include "game/flow/vornel_extensions.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"
#include "game/level/main_player_settings.h"
#include "game/level/standard_level_logic.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(GameplayManager);

const int GameplayManager::HASH_ANIM_RunSpeed = engine::nameHash("RunSpeed");
const int GameplayManager::HASH_ANIM_Run = engine::nameHash("Run");
const int GameplayManager::HASH_ANIM_FinishFun = engine::nameHash("FinishFun");
const int GameplayManager::HASH_ANIM_FinishFunSpeed = engine::nameHash("FinishFunSpeed");
const int GameplayManager::HASH_ANIM_Jump = engine::nameHash("Jump");
const int GameplayManager::HASH_ANIM_Stunned = engine::nameHash("Stunned");
const int GameplayManager::HASH_ANIM_Throwing = engine::nameHash("Throwing");
const int GameplayManager::HASH_ANIM_FinalFalling = engine::nameHash("FinalFalling");
const int GameplayManager::HASH_ANIM_WaitChasingEnd = engine::nameHash("WaitChasingEnd");
const int GameplayManager::HASH_ANIM_WaitChasingEndTrigger = engine::nameHash("WaitChasingEndTrigger");
const int GameplayManager::HASH_ANIM_Fly = engine::nameHash("Fly");

// Loads the save, or makes a new one, and fills in the parts an incomplete save lacks, so callers
// can index the skins and room items without checking their length.
std::shared_ptr<PlayerSavesData> GameplayManager::GetPlayersSaves(SavesDebug* debug) {
  std::shared_ptr<PlayerSavesData> data = SaveSystem::LoadPlayer();
  if (!data) data = PlayerSavesData::CreateNewSavesData();
  if (!data->shopUnlockSaves) data->shopUnlockSaves.emplace();
  auto& skins = *data->shopUnlockSaves;
  if (static_cast<int>(skins.size()) < PlayerSavesData::kSkinCount) {
    // An empty list gets a first skin with both flags set; a list that is merely short keeps its
    // entries and is padded with unset ones.
    if (skins.empty()) skins.push_back({true, true});
    while (static_cast<int>(skins.size()) < PlayerSavesData::kSkinCount) skins.push_back({false, false});
  }
  // One entry per room item: a short list is padded with unbought items and entries
  // past the last item are dropped, so every scene indexes it safely and the next
  // save writes it whole.
  if (!data->roomItemsPurchased) data->roomItemsPurchased.emplace();
  data->roomItemsPurchased->resize(PlayerSavesData::kRoomItemCount, false);
  // The debug object shares this save rather than a copy, so a change made through either is seen
  // by both.
  if (debug) debug->savesData = data;
  return data;
}

void GameplayManager::SavePlayer() {
  if (playerSavesData) SaveSystem::SavePlayer(*playerSavesData);
}

void GameplayManager::SetTimeScale(float changeValue) { Vornel::Extensions::SetTimeScale(changeValue); }

void GameplayManager::SetNormalTimeScale() { Vornel::Extensions::SetNormalTimeScale(); }

// The component on a level template's root that runs it, by level type.
static const std::pair<const char*, GameplayManager::LevelType> kLevelLogic[] = {
    {"StandardLevelLogic", GameplayManager::LevelType::Standard},
    {"WashPigsLevelLogic", GameplayManager::LevelType::BonusWashPigs},
    {"CollectSheepsLevelLogic", GameplayManager::LevelType::BonusCollectSheeps},
    {"CollectChickensLevelLogicv2", GameplayManager::LevelType::BonusCollectChickens},
    {"RoomLevelLogic", GameplayManager::LevelType::Room},
};

// The first table row whose component the template carries decides; a template with none of them
// gets the caller's fallback.
GameplayManager::LevelType GameplayManager::LevelTypeOf(const engine::TemplateAsset& t, LevelType fallback) {
  for (auto& [name, type] : kLevelLogic)
    if (t.hasComponent(name)) return type;
  return fallback;
}

bool GameplayManager::IsLevelLogic(const std::string& typeName) {
  for (auto& [name, type] : kLevelLogic)
    if (typeName == name) return true;
  return false;
}

int GameplayManager::CoinsForWin(int levelsComplete) {
  // The factor grows by 0.1 per level and stops at 5: 0 levels give 20 + 26 = 46 coins, 10 give
  // 66, and from 37 on it stays at 120.
  float scaled = 20.0f * std::clamp(static_cast<float>(levelsComplete) * 0.1f + 1.3f, 0.0f, 5.0f);
  return 20 + engine::math::roundToInt(scaled);
}

void GameplayManager::Awake() {
  playerSavesData = GetPlayersSaves(savesDebug.get());
  // Holds the same save object that the game changes; OnDestroy disarms it.
  saveWhenAway_.arm(playerSavesData);
  Instance = this;  // the particle pool reads the settings through Instance
  if (!ParticlesPoolSystem::Instance && particlePoolSystemTemplate)
    engine::World::current().instantiate(particlePoolSystemTemplate);

  // Cleared before the search, so a scene without a main camera leaves null here and not the
  // camera of an earlier scene.
  mainCamera = nullptr;
  mainCameraTransform = nullptr;
  mainCameraParent = nullptr;
  for (engine::Camera* cam : engine::World::current().findObjectsOfType<engine::Camera>())
    if (cam->isMain) {
      mainCamera = cam;
      mainCameraTransform = &cam->transform();
      mainCameraParent = cam->transform().parent();
      break;
    }

  // Points into the player template, not at a spawned player, and is null if the settings name no
  // player.
  questsSettings =
      gameplaySettings->player ? gameplaySettings->player->prototypeComponent<MainPlayerSettings>() : nullptr;

  finishLevel = false;
  // These statics outlive a scene, so they are emptied before the new level is built and not after
  // it.
  DestroyablesLogic::allBucketsOnScene.clear();
  CowBehaviour::cowHead = nullptr;

  // The starting state for a standard level; GenerateLevel switches the others to TapOn.
  currentControlState = ControlState::TapOff;
  startSceneTime = engine::Time::time();
  // Copied from the save first, because ApplySoundsON mutes or unmutes by this flag.
  audioManagerData->SoundsON = playerSavesData->audio;
  audioManagerData->ApplySoundsON();

  if (debugLevelOverride) {
    // The type has to be known before the level is built: GenerateLevel names the level by it, and
    // SheepBehaviour::Awake reads it.
    currentLevelType = LevelTypeOf(*debugLevelOverride, currentLevelType);
    GenerateLevel(debugLevelOverride);
  } else if (BuildBonusLevel()) {
    return;  // the haptics switch stays as it was after a bonus level is built
  } else {
    BuildStandardLevel();
  }
  engine::Haptics::setEnabled(true);
}

// With bonusLevelEvery at 3 a bonus is due after 3, 6 or 9 completed levels. The check for a
// positive interval stands before the remainder, which would otherwise divide by zero. Finishing a
// bonus leaves levelsComplete as it was, so previousWasBonus is what keeps the same count from
// calling for another one straight away.
bool GameplayManager::BonusLevelDue(const GameplaySettings& gs, const PlayerSavesData& save) {
  return !gs.bonusLevel.empty() && !save.previousWasBonus && gs.bonusLevelEvery > 0 && save.levelsComplete != 0 &&
         save.levelsComplete % gs.bonusLevelEvery == 0;
}

const engine::Template* GameplayManager::StandardLevelFor(const GameplaySettings& gs, const PlayerSavesData& save,
                                                          bool* fromMainList) {
  const int L = save.levelsComplete;
  const int N = static_cast<int>(gs.MainLevelsList.size());
  // True while fewer levels are complete than the main list holds: with 5 main levels, counts 0 to
  // 4 use that list and 5 onwards the random one.
  const bool main = L - 1 < N - 1;
  if (fromMainList) *fromMainList = main;
  const auto& list = main ? gs.MainLevelsList : gs.RandomLevelsList;
  if (list.empty()) return nullptr;
  // A saved index outside the chosen list, say after the list got shorter, falls back to its first
  // level.
  const int index = save.currentLevel >= 0 && save.currentLevel < static_cast<int>(list.size()) ? save.currentLevel : 0;
  return &list[index];
}

// Returns false with nothing built when no bonus is due or the drawn one can't be played; Awake
// then goes on to a standard level.
bool GameplayManager::BuildBonusLevel() {
  const GameplaySettings& gs = *gameplaySettings;
  if (!BonusLevelDue(gs, *playerSavesData)) return false;
  const engine::Template& bonus = gs.bonusLevel[engine::Random::range(0, static_cast<int>(gs.bonusLevel.size()))];
  if (!bonus) return false;
  // Checked on the template, before anything of it is put into the world.
  if (const std::string missing = bonuscheck::MissingPart(*bonus); !missing.empty()) {
    engine::Log::warning(missing + "; the next standard level is played instead");
    return false;
  }
  currentLevelType = LevelTypeOf(*bonus, LevelType::BonusWashPigs);
  GenerateLevel(bonus);
  return true;
}

void GameplayManager::BuildStandardLevel() {
  bool main = false;
  const engine::Template* level = StandardLevelFor(*gameplaySettings, *playerSavesData, &main);
  level_random = !main;
  // StandardLevelFor returns null just for an empty list, and a scene can't go on without a level.
  if (!level)
    throw std::runtime_error(std::string("the gameplay settings list no level in ") +
                             (main ? "MainLevelsList" : "RandomLevelsList"));
  currentLevelType = LevelType::Standard;
  GenerateLevel(*level);
}

void GameplayManager::Start() {
  if (AnalyticsManager::Instance) AnalyticsManager::Instance->OnLevelStart(level_name, level_random, LevelKind());
  // Saved as the level starts, so one that is left halfway still counts. The sum stops at the
  // integer limit instead of overflowing.
  playerSavesData->level_count = engine::math::addSaturated(playerSavesData->level_count, 1);
  SavePlayer();
}

void GameplayManager::OnDestroy() {
  saveWhenAway_.disarm();
  // If a newer manager has already taken over Instance, the shared pointers are its own by now and
  // must be left alone.
  if (Instance.get() == this) {
    mainCameraTransform = nullptr;
    mainCameraParent = nullptr;
    questsSettings = nullptr;  // part of the player template, which may go with the scene
  }
}

const char* GameplayManager::LevelKind() const { return currentLevelType == LevelType::Standard ? "normal" : "bonus"; }

// Starts the search again from the front after each cut, so a match formed by joining the two ends
// goes too. The word must not be empty, or the loop would not end.
static std::string removeAll(std::string s, const std::string& word) {
  for (size_t at; (at = s.find(word)) != std::string::npos;) s.erase(at, word.size());
  return s;
}

void GameplayManager::GenerateLevel(const engine::Template& level) {
  SetSceneColors();
  switch (currentLevelType) {
    case LevelType::Standard:
      // Strips the editing prefixes for analytics: "TEST LEVEL 3" becomes "standard_3".
      level_name = "standard_" + removeAll(removeAll(removeAll(level->name(), "LEVEL "), "DEBUG "), "TEST ");
      break;
    case LevelType::BonusWashPigs:
      level_name = "bonus_wash_pigs";
      break;
    case LevelType::BonusCollectSheeps:
      level_name = "bonus_collect_sheeps";
      break;
    case LevelType::BonusCollectChickens:
      level_name = "bonus_collect_chickens";
      break;
    case LevelType::Room:
      level_name = "bonus_room_destroy";
      break;
  }
  engine::World::current().instantiate(level);
  // Bonus levels accept touches at once; a standard level gets its start through
  // StartGameplayButtonPressed.
  if (currentLevelType != LevelType::Standard) currentControlState = ControlState::TapOn;
  if (uiLogic) uiLogic->LaunchSceneUI();
}

void GameplayManager::SetSceneColors() {
  const int count = static_cast<int>(gameplaySettings->sceneColors.size());
  int index = engine::Random::range(0, count);
  // Drawing the current preset again moves on to the next one, wrapping at the end: with 3
  // presets, a repeated 2 becomes 0. A single preset simply stays.
  if (index == currentColorPreset) index = index + 1 < count ? index + 1 : 0;
  SetColorPreset(index);
}

void GameplayManager::SetColorPreset(int index) {
  auto& presets = gameplaySettings->sceneColors;
  // Also catches an empty preset list, for which SetSceneColors passes 0.
  if (index < 0 || index >= static_cast<int>(presets.size())) return;
  currentColorPreset = index;
  engine::RenderSettings::fogColor = presets[index].fog;
  // The background matches the fog, so distant objects fade into it without an edge.
  if (mainCamera) mainCamera->backgroundColor = presets[index].fog;
  for (int i = 0; i < static_cast<int>(presets.size()); ++i) presets[i].Icon = i == index ? greenIcon : grayIcon;
}

void GameplayManager::ExitFromPlayMode() {
  for (auto& p : gameplaySettings->sceneColors) p.Icon = grayIcon;
}

void GameplayManager::StartGameplayButtonPressed() {
  if (currentLevelType == LevelType::Standard && StandardLevelLogic::_instance)
    StandardLevelLogic::_instance->StartGameplayButtonPressed();
}

void GameplayManager::FinishLevel(bool winOrLose) {
  // The first result stands; later calls can't pay coins or move progress again.
  if (finishLevel) return;
  currentControlState = ControlState::TapOff;
  finishLevel = true;
  if (AnalyticsManager::Instance)
    AnalyticsManager::Instance->OnLevelFinish(startSceneTime, level_name, level_random, winOrLose, LevelKind());

  PlayerSavesData& save = *playerSavesData;
  const GameplaySettings& gs = *gameplaySettings;
  if (currentLevelType == LevelType::Standard) {
    if (winOrLose) {
      save.levelsComplete = engine::math::addSaturated(save.levelsComplete, 1);
      const int L = save.levelsComplete;
      const int N = static_cast<int>(gs.MainLevelsList.size());
      // The same test as in StandardLevelFor, made on the raised count, so the stored index fits
      // the list that will be read next. With 5 main levels the fourth win steps to the next main
      // level, and the fifth draws an index into the random list. A loss changes neither count nor
      // index, so the level can be played again.
      if (L - 1 < N - 1)
        save.currentLevel = engine::math::addSaturated(save.currentLevel, 1);
      else
        save.currentLevel = engine::Random::range(0, static_cast<int>(gs.RandomLevelsList.size()));
    }
    save.previousWasBonus = false;
  } else {
    // A bonus level counts as done whether won or lost, and it leaves the standard progress alone.
    save.previousWasBonus = true;
    save.bonusLevelsComplete = engine::math::addSaturated(save.bonusLevelsComplete, 1);
  }

  int coins = 0;
  if (winOrLose) {
    save.finishMapLevelImageIndex += 1;
    // The index runs from 0 to 9; the tenth step returns it to 0 and flips the icon flag.
    if (save.finishMapLevelImageIndex > 9) {
      save.finishMapLevelImageIndex = 0;
      save.replaceFinishMapLevelsIcons = !save.replaceFinishMapLevelsIcons;
    }
    // Uses the count already raised above, so the first standard win pays for 1 level: 20 + 28 =
    // 48 coins.
    coins = CoinsForWin(save.levelsComplete);
    save.coins = engine::math::addSaturated(save.coins, coins);
    SkinQuests::LevelWon(static_cast<int>(currentLevelType));
  }
  // Written before the finish screen starts, so quitting there loses no progress. The bake needs
  // the updated save too, since that decides which level comes next.
  SavePlayer();
  LevelsAhead::Bake(gs, save);  // the next level's navigation, while the finish screen shows

  if (winOrLose)
    Sounds::Play("win");
  else
    audioManagerData->GameOverSound(mainCamera ? mainCamera->transform().position() : engine::Vec3(0));
  if (uiLogic) uiLogic->startRoutine(uiLogic->_FinishLevelUI(winOrLose, coins));
  if (winOrLose && konfetiFX) konfetiFX->setActive(true);
  // Called last, when the save is written and the finish screen has been started.
  if (onLevelFinished) onLevelFinished(*this, winOrLose, coins);
}

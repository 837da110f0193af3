#pragma once
// The gameplay scene's manager: save record, level choice and building, colour
// presets, and the end of a level.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/camera.h"
#include "engine/core/object.h"
#include "game/flow/gameplay_settings.h"
#include "game/flow/player_saves_data.h"
#include "game/flow/save_when_away.h"

class UILogic;
class MainPlayerSettings;

class GameplayManager : public engine::Component {
 public:
  enum class LevelType : int {
    Standard = 0,
    BonusWashPigs = 1,
    BonusCollectSheeps = 2,
    BonusCollectChickens = 3,
    Room = 4
  };
  enum class ControlState : int { TapOn = 0, TapOff = 1 };

  // Designer data
  std::shared_ptr<GameplaySettings> gameplaySettings;
  std::shared_ptr<AudioManager> audioManagerData;
  std::shared_ptr<SavesDebug> savesDebug;
  std::shared_ptr<AISettings> aiSettings;
  engine::Handle<UILogic> uiLogic;
  engine::Handle<engine::GameObject> konfetiFX;
  engine::Template particlePoolSystemTemplate;
  engine::TextureRef grayIcon, greenIcon;
  // Run time
  float startSceneTime = 0;
  std::string level_name;
  bool level_random = false;

  template <class V>
  void reflect(V& v) {
    v("gameplaySettings", gameplaySettings, engine::kRequired);
    v("audioManagerData", audioManagerData, engine::kRequired);
    v("savesDebug", savesDebug);
    v("aiSettings", aiSettings, engine::kRequired);
    v("uiLogic", uiLogic);
    v("konfetiFX", konfetiFX);
    v("particlePoolSystemTemplate", particlePoolSystemTemplate);
    v("grayIcon", grayIcon);
    v("greenIcon", greenIcon);
  }

  static inline engine::Handle<GameplayManager> Instance;
  static inline std::shared_ptr<PlayerSavesData> playerSavesData;
  static inline engine::Handle<engine::Camera> mainCamera;
  static inline engine::Transform* mainCameraTransform = nullptr;
  static inline engine::Transform* mainCameraParent = nullptr;
  static inline ControlState currentControlState = ControlState::TapOff;
  static inline LevelType currentLevelType = LevelType::Standard;
  static inline MainPlayerSettings* questsSettings = nullptr;
  static inline int currentColorPreset = 0;
  static inline bool finishLevel = false;

  static const int HASH_ANIM_RunSpeed;
  static const int HASH_ANIM_Run;
  static const int HASH_ANIM_FinishFun;
  static const int HASH_ANIM_FinishFunSpeed;
  static const int HASH_ANIM_Jump;
  static const int HASH_ANIM_Stunned;
  static const int HASH_ANIM_Throwing;
  static const int HASH_ANIM_FinalFalling;
  static const int HASH_ANIM_WaitChasingEnd;
  static const int HASH_ANIM_WaitChasingEndTrigger;
  static const int HASH_ANIM_Fly;

  // The development override of the level ("running inside the editor"): set
  // from the command line, it plays this template instead of the chosen level.
  static inline engine::Template debugLevelOverride;
  // Told about every finished level (the program prints its line from it).
  static inline std::function<void(const GameplayManager&, bool won, int coinsEarned)> onLevelFinished;

  static std::shared_ptr<PlayerSavesData> GetPlayersSaves(SavesDebug* savesDebug = nullptr);
  static void SavePlayer();
  static void SetTimeScale(float changeValue);
  static void SetNormalTimeScale();

  // The scene cannot go on without it: a failure to set up ends the run.
  bool essential() const override { return true; }
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void StartGameplayButtonPressed();
  void FinishLevel(bool winOrLose);
  void SetColorPreset(int index);
  void ExitFromPlayMode();
  void GenerateLevel(const engine::Template& level);

  static void methods(engine::MethodTable<GameplayManager>& m) {
    m("StartGameplayButtonPressed", &GameplayManager::StartGameplayButtonPressed);
    m("ExitFromPlayMode", &GameplayManager::ExitFromPlayMode);
  }

  // The kind a template's logic component gives; `fallback` when it has none.
  static LevelType LevelTypeOf(const engine::TemplateAsset& t, LevelType fallback);
  // Whether a component of this type runs a level (sits on a level template's root).
  static bool IsLevelLogic(const std::string& typeName);
  static int CoinsForWin(int levelsComplete);
  // Whether the gameplay scene builds a bonus level next (one drawn from the list) for this save.
  static bool BonusLevelDue(const GameplaySettings& gs, const PlayerSavesData& save);
  // The standard level this save plays next; null when its list is empty. fromMainList
  // tells which list it comes from.
  static const engine::Template* StandardLevelFor(const GameplaySettings& gs, const PlayerSavesData& save,
                                                  bool* fromMainList = nullptr);

 private:
  SaveWhenAway saveWhenAway_;
  // Builds the bonus level when one is due and its template is whole.
  bool BuildBonusLevel();
  void BuildStandardLevel();
  void SetSceneColors();
  const char* LevelKind() const;
};

constexpr auto enumNames(GameplayManager::LevelType) {
  using L = GameplayManager::LevelType;
  return std::array{std::pair{"Standard", L::Standard}, std::pair{"BonusWashPigs", L::BonusWashPigs},
                    std::pair{"BonusCollectSheeps", L::BonusCollectSheeps},
                    std::pair{"BonusCollectChickens", L::BonusCollectChickens}, std::pair{"Room", L::Room}};
}
constexpr auto enumNames(GameplayManager::ControlState) {
  using C = GameplayManager::ControlState;
  return std::array{std::pair{"TapOn", C::TapOn}, std::pair{"TapOff", C::TapOff}};
}

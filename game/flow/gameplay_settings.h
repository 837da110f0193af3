/*
 * Plain data structs that describe their own fields: a reflect template hands each field to a
 * visitor under a text key, so one function serves whichever visitor is passed, such as the
 * FieldReader that fills a struct from JSON. GameplaySettings nests SceneColors in its sceneColors
 * list, while AISettings stands alone. Level choice reads the level lists through GameplayManager,
 * and the particle pool gets its effects from GetParticlesTemplates. A new member stays at its
 * default until reflect names it too.
 */
#pragma once
// The gameplay settings assets: tuning, colours, camera, templates and level lists.
#include <array>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/resource.h"
#include "game/flow/audio_manager.h"

struct SceneColors {
  engine::TextureRef Icon;  // the designer-view mark; green for the active preset
  // The number Set() hands to GameplayManager::SetColorPreset, whose parameter is an index. It
  // comes from the data, and nothing here ties it to the element's place in sceneColors, so
  // reordering the list does not renumber the presets.
  int id = 0;
  engine::Color fog{0.5f, 0.5f, 0.5f, 1};

  // The quoted names are the keys of the stored data: renaming one leaves the old value unread,
  // while renaming only the member does no harm.
  template <class V>
  void reflect(V& v) {
    v("Icon", Icon);
    v("id", id);
    v("fog", fog);
  }
  // Applies this preset while the game runs.
  void Set();
};

// The numbers start at zero, so real tuning has to come from the data. Templates start empty, and
// the pool and LevelsAhead test them before use. GameplayManager holds this object by shared
// pointer, so a change made at run time shows to every holder of it.
struct GameplaySettings {
  // Carries no weight despite its name: createOnStart is how many inactive copies the pool makes
  // ahead, so 2 gives two. The pool skips an entry whose ps is empty.
  struct FXAndWeight {
    engine::Template ps;
    int createOnStart = 0;
  };

  // Gameplay mechanics
  float playerSpeed = 0;
  float playerPaintSpeed = 0;
  float playerRotationSens = 0;
  float advancedRotationAngle = 0;
  float advancedRotationSens = 0;
  int completePercent = 0;
  float hoseHorizontalMoveSens = 0;
  float hoseVerticalMoveSens = 0;
  // Colours
  engine::Color mainPlayerClearColor, mainPlayerDirtColor;
  engine::Color playerPigsClearColor, playerPigsDirtColor;
  engine::Color playerCircleColor, playerCircleHighlightColor;
  engine::Color botClearColor, botDirtColor;
  engine::Color botsPigsClearColor, botsPigsDirtColor;
  engine::Color botsCircleColor, botsCircleHighlightColor;
  engine::Color zaborHighlightColor;
  // Camera
  engine::Vec3 startSceneCameraOffset{0}, startSceneCameraRotation{0};
  engine::Vec3 startSceneCameraOffsetWithBot{0}, startSceneCameraRotationWithBot{0};
  engine::Vec3 bonusCameraPosition{0}, bonusCameraRotation{0};
  engine::Vec3 cameraOffset{0};
  engine::Vec3 cameraPigCollectAdd{0}, cameraPigCollectAddWithBot{0};
  engine::Vec3 cameraRotation{0};
  engine::Vec3 finishCameraPosition{0}, finishCameraRotation{0};
  float lerpSpeed = 0;
  float cameraFinishFOV = 0;
  float pigCollectFOVAdd = 0;
  // Templates
  engine::Template player;
  engine::Template hoseTemplate;
  engine::Template showMudDirectionTemplate;
  engine::Template dirtLineRenderer;
  // A further preloaded effect needs a member here, a key in reflect and a slot in
  // GetParticlesTemplates, whose array size is fixed at 10. An effect left out of that array still
  // plays, but its pool is made with one copy at first use and its copies are not set to switch
  // off when they stop.
  engine::Template collectPigFX, pigGetInMudFX, pigHitZaborFX, dustFX, waterFX, farmerFallDownFX, pigPaintFX, featherFX,
      speakerFX, stealPigFX;
  // Scene colours
  std::vector<SceneColors> sceneColors;
  // Finish texts
  std::vector<std::string> perfectText;
  // Levels
  engine::Template debugLevel;
  // Which entry gets built is not known ahead, so LevelsAhead::Next returns the whole list when a
  // bonus is due, and each added level means one more mesh to bake.
  std::vector<engine::Template> bonusLevel;
  int bonusLevelEvery = 0;
  // The finish screen of every this-many-th won standard level leads to the farm map (0: never).
  int mapSceneEvery = 0;
  // GameplayManager::StandardLevelFor picks from one of these two lists and can report which. It
  // returns null when the chosen list is empty, so callers must check before using the result.
  std::vector<engine::Template> MainLevelsList;
  std::vector<engine::Template> RandomLevelsList;

  // The ten pooled effects, in pool order, two copies each at start.
  std::array<FXAndWeight, 10> GetParticlesTemplates() const;

  template <class V>
  void reflect(V& v) {
    v("playerSpeed", playerSpeed);
    v("playerPaintSpeed", playerPaintSpeed);
    v("playerRotationSens", playerRotationSens);
    v("advancedRotationAngle", advancedRotationAngle);
    v("advancedRotationSens", advancedRotationSens);
    v("completePercent", completePercent);
    v("hoseHorizontalMoveSens", hoseHorizontalMoveSens);
    v("hoseVerticalMoveSens", hoseVerticalMoveSens);
    v("mainPlayerClearColor", mainPlayerClearColor);
    v("mainPlayerDirtColor", mainPlayerDirtColor);
    v("playerPigsClearColor", playerPigsClearColor);
    v("playerPigsDirtColor", playerPigsDirtColor);
    v("playerCircleColor", playerCircleColor);
    v("playerCircleHighlightColor", playerCircleHighlightColor);
    v("botClearColor", botClearColor);
    v("botDirtColor", botDirtColor);
    v("botsPigsClearColor", botsPigsClearColor);
    v("botsPigsDirtColor", botsPigsDirtColor);
    v("botsCircleColor", botsCircleColor);
    v("botsCircleHighlightColor", botsCircleHighlightColor);
    v("zaborHighlightColor", zaborHighlightColor);
    v("startSceneCameraOffset", startSceneCameraOffset);
    v("startSceneCameraRotation", startSceneCameraRotation);
    v("startSceneCameraOffsetWithBot", startSceneCameraOffsetWithBot);
    v("startSceneCameraRotationWithBot", startSceneCameraRotationWithBot);
    v("bonusCameraPosition", bonusCameraPosition);
    v("bonusCameraRotation", bonusCameraRotation);
    v("cameraOffset", cameraOffset);
    v("cameraPigCollectAdd", cameraPigCollectAdd);
    v("cameraPigCollectAddWithBot", cameraPigCollectAddWithBot);
    v("cameraRotation", cameraRotation);
    v("finishCameraPosition", finishCameraPosition);
    v("finishCameraRotation", finishCameraRotation);
    v("lerpSpeed", lerpSpeed);
    v("cameraFinishFOV", cameraFinishFOV);
    v("pigCollectFOVAdd", pigCollectFOVAdd);
    v("player", player);
    v("hoseTemplate", hoseTemplate);
    v("showMudDirectionTemplate", showMudDirectionTemplate);
    v("dirtLineRenderer", dirtLineRenderer);
    v("collectPigFX", collectPigFX);
    v("pigGetInMudFX", pigGetInMudFX);
    v("pigHitZaborFX", pigHitZaborFX);
    v("dustFX", dustFX);
    v("waterFX", waterFX);
    v("farmerFallDownFX", farmerFallDownFX);
    v("pigPaintFX", pigPaintFX);
    v("featherFX", featherFX);
    v("speakerFX", speakerFX);
    v("stealPigFX", stealPigFX);
    v("sceneColors", sceneColors);
    v("perfectText", perfectText);
    v("debugLevel", debugLevel);
    v("bonusLevel", bonusLevel);
    v("bonusLevelEvery", bonusLevelEvery);
    v("mapSceneEvery", mapSceneEvery);
    // These two are the only keys here marked required, since the standard level is drawn from
    // them.
    v("MainLevelsList", MainLevelsList, engine::kRequired);
    v("RandomLevelsList", RandomLevelsList, engine::kRequired);
  }
};

// Tuning for three kinds of bot. The aggressive kind has no decision or direction interval, only
// speed, acceleration and rotation speed, so code that handles all three alike cannot expect those
// two values from it.
struct AISettings {
  float easyBotChangesDecisionsEvery = 0, mediumBotChangesDecisionsEvery = 0;
  float easyBotChangesDirectionEvery = 0, mediumBotChangesDirectionEvery = 0;
  float easyBotMaxSpeed = 0, mediumBotMaxSpeed = 0, aggressiveBotMaxSpeed = 0;
  float easyBotAcceleration = 0, mediumBotAcceleration = 0, aggressiveBotAcceleration = 0;
  float easyBotRotationSpeed = 0, mediumBotRotationSpeed = 0, aggressiveBotRotationSpeed = 0;

  // The keys run bot by bot while the members above run quantity by quantity. Each call names its
  // own member, so a new quantity needs one line in each group that uses it.
  template <class V>
  void reflect(V& v) {
    v("easyBotChangesDecisionsEvery", easyBotChangesDecisionsEvery);
    v("easyBotChangesDirectionEvery", easyBotChangesDirectionEvery);
    v("easyBotMaxSpeed", easyBotMaxSpeed);
    v("easyBotAcceleration", easyBotAcceleration);
    v("easyBotRotationSpeed", easyBotRotationSpeed);
    v("mediumBotChangesDecisionsEvery", mediumBotChangesDecisionsEvery);
    v("mediumBotChangesDirectionEvery", mediumBotChangesDirectionEvery);
    v("mediumBotMaxSpeed", mediumBotMaxSpeed);
    v("mediumBotAcceleration", mediumBotAcceleration);
    v("mediumBotRotationSpeed", mediumBotRotationSpeed);
    v("aggressiveBotMaxSpeed", aggressiveBotMaxSpeed);
    v("aggressiveBotAcceleration", aggressiveBotAcceleration);
    v("aggressiveBotRotationSpeed", aggressiveBotRotationSpeed);
  }
};

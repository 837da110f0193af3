/*
 * Works out which levels may be built next and queues a navigation layout for each. Next chooses,
 * Bake adds the gameplay scene to each choice, and BakeFirst feeds Bake from the files on disk.
 * Settings or a scene that fail to load end the work quietly.
 */
#include "game/flow/levels_ahead.h"

#include "engine/core/assets.h"
#include "engine/core/files.h"
#include "engine/nav/nav_bake_ahead.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/surface_awake.h"

namespace {
constexpr const char* kGameplaySettings = "settings/gameplay.json";
}

std::vector<engine::Template> LevelsAhead::Next(const GameplaySettings& gs, const PlayerSavesData& save) {
  if (GameplayManager::debugLevelOverride) return {GameplayManager::debugLevelOverride};
  if (GameplayManager::BonusLevelDue(gs, save)) return gs.bonusLevel;
  const engine::Template* level = GameplayManager::StandardLevelFor(gs, save);
  // Covers both a null pointer from an empty list and a list entry that holds no template.
  if (level && *level) return {*level};
  return {};
}

void LevelsAhead::Bake(const GameplaySettings& gs, const PlayerSavesData& save) {
  engine::Template scene;
  if (!gameplayScene.empty()) {
    try {
      scene = engine::Assets::loadTemplate(gameplayScene);
    } catch (const engine::AssetError&) {
      return;  // the scene load reports it
    }
  }
  std::vector<engine::NavLayout> layouts;
  // Three bonus levels make three layouts, each with the same scene; empty entries are skipped.
  for (const engine::Template& level : Next(gs, save))
    if (level)
      layouts.push_back(
          {scene ? std::vector{scene} : std::vector<engine::Template>{}, {level}, SurfaceAwake::kLayerMask});
  engine::NavBakeAhead::bake(std::move(layouts));
}

void LevelsAhead::BakeFirst(const std::string& saveFile) {
  std::shared_ptr<GameplaySettings> gs;
  try {
    gs = engine::Assets::load<GameplaySettings>(kGameplaySettings);
  } catch (const engine::AssetError&) {
    return;
  }
  // Starting from a new save means a missing or unreadable file gives a fresh player's first
  // level.
  std::shared_ptr<PlayerSavesData> save = PlayerSavesData::CreateNewSavesData();
  if (engine::FileText file = engine::readFileChecked(saveFile); file.status == engine::FileText::Ok) {
    // The false turns parse exceptions off, so malformed text gives a value that fails is_object.
    engine::Json j = engine::Json::parse(file.text, nullptr, false);
    if (j.is_object()) {
      engine::LoadContext ctx;
      ctx.strict = false;
      engine::FieldReader r(j, ctx, "");
      save->reflect(r);
    }
  }
  Bake(*gs, *save);
}

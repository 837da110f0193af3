#pragma once
// The levels the gameplay scene may build next, and their navigation meshes baked on a
// worker before that: the first level while the launch scene runs, the next one while the
// finish screen shows. A guess that turns out wrong costs nothing but the worker's time:
// the level then bakes its own mesh, as it always did.
#include <string>
#include <vector>

#include "engine/core/fields.h"

struct GameplaySettings;
struct PlayerSavesData;

class LevelsAhead {
 public:
  // The gameplay scene, whose objects stand beside the level (set once at start-up).
  static inline std::string gameplayScene;

  // What the gameplay scene's Awake may build with this save: the development override;
  // else, when a bonus level is due, every bonus level (one is drawn at random); else
  // the standard level.
  static std::vector<engine::Template> Next(const GameplaySettings& gs, const PlayerSavesData& save);
  // Bakes the navigation of those levels on the worker; returns at once.
  static void Bake(const GameplaySettings& gs, const PlayerSavesData& save);
  // The first level's, from the settings and the save file as they are on disk (read
  // quietly: the game's own load reports their faults). Meant for the read-ahead worker,
  // once the settings are parsed.
  static void BakeFirst(const std::string& saveFile);
};

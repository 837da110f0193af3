/*
 * Checks designer data that names scenes by build index, and switches scene when a launcher
 * starts.
 */
#include "engine/core/build_settings.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
HW_ASSET(BuildSettings);
HW_COMPONENT(SceneLauncher);

void BuildSettings::validate(LoadContext& ctx) const {
  // Called for the faults it reports under "/scenes/i"; the returned template is dropped.
  for (size_t i = 0; i < scenes.size(); ++i) loadTemplateFor(scenes[i], ctx, jsonIndex("/scenes", i));
  // With an empty list even the default index 0 is an error.
  if (startScene < 0 || startScene >= static_cast<int>(scenes.size()))
    ctx.error("/startScene", "no scene with build index " + std::to_string(startScene) + " (the list holds " +
                                 std::to_string(scenes.size()) + ")");
}

void SceneLauncher::Start() { World::current().loadScene(buildIndex); }

void SceneLauncher::checkCalls(TreeCheck& check) const {
  const int n = TreeCheck::sceneCount();
  // A negative count skips the check, while 0 rejects every index.
  if (n >= 0 && (buildIndex < 0 || buildIndex >= n))
    check.error("/buildIndex", "no scene with build index " + std::to_string(buildIndex) + " (the build list holds " +
                                   std::to_string(n) + ")");
}
}  // namespace engine

#include "engine/core/build_settings.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
HW_ASSET(BuildSettings);
HW_COMPONENT(SceneLauncher);

void SceneLauncher::Start() { World::current().loadScene(buildIndex); }
}  // namespace engine

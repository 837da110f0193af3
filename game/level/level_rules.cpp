// What every level template must hold, checked when a level is first placed and by
// --check-assets. Levels live under levels/; a new kind of level or a new actor
// with needs adds its line to the tables here.
#include <string>

#include "engine/core/object.h"
#include "engine/core/tree_check.h"
#include "game/bonus/bonus_level_check.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/mud_settings.h"

namespace {

using engine::GameObject;

// The first object of the tree (inactive ones included) with a component of this type.
const GameObject* findCarrier(const GameObject& go, const std::string& type) {
  if (go.componentByTypeName(type)) return &go;
  for (const engine::Transform* c : go.transform().children())
    if (const GameObject* found = findCarrier(c->gameObject(), type)) return found;
  return nullptr;
}

bool hasBigMud(const GameObject& level) {
  for (auto* mud : level.getComponentsInChildren<MudSettings>(true))
    if (mud->mudType == MudSettings::MudType::Big) return true;
  return false;
}

bool hasNavigationSurface(const GameObject& level) { return findCarrier(level, "NavMeshSurface") != nullptr; }

// A level whose objects carry `actor` must also hold what `present` looks for.
struct Need {
  const char* actor;
  bool (*present)(const GameObject& level);
  const char* what;
};
const Need kNeeds[] = {
    {"BotAI", hasBigMud, "a big mud pool (MudSettings with mudType Big)"},
    {"FarmerBehaviour", hasNavigationSurface, "a navigation surface (NavMeshSurface)"},
};

void checkLevel(const GameObject& root, engine::TreeCheck& check) {
  bool logic = false;
  for (auto& c : root.components()) logic = logic || (c->type() && GameplayManager::IsLevelLogic(c->type()->name));
  if (!logic)
    check.error("/components",
                "a level's root carries the logic that runs it (StandardLevelLogic or a "
                "bonus level's logic); this one has none");
  if (const std::string missing = bonuscheck::MissingPart(root); !missing.empty()) check.error("/components", missing);
  for (const Need& n : kNeeds)
    if (const GameObject* actor = findCarrier(root, n.actor); actor && !n.present(root))
      check.error(check.pathOf(*actor), std::string("'") + actor->name + "' carries " + n.actor +
                                            ", so the level needs " + n.what + "; it has none");
}

[[maybe_unused]] const bool registered = engine::addTemplateRule({"levels/", checkLevel});

}  // namespace

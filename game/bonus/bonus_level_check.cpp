#include "game/bonus/bonus_level_check.h"

#include <memory>

#include "engine/core/assets.h"
#include "game/bonus/collect_sheeps_level_logic.h"
#include "game/bonus/room_level_logic.h"
#include "game/bonus/wash_pigs_level_logic.h"

namespace bonuscheck {

namespace {
// One line per bonus kind: the logic on the level's root and what it needs.
struct Kind {
  const char* logic;
  std::string (*missingPart)(const engine::GameObject& root);
};
const Kind kKinds[] = {
    {"WashPigsLevelLogic", &WashPigsLevelLogic::MissingPart},
    {"CollectSheepsLevelLogic", &CollectSheepsLevelLogic::MissingPart},
    {"RoomLevelLogic", &RoomLevelLogic::MissingPart},
};
}  // namespace

std::string MissingPart(const engine::GameObject& root) {
  for (const Kind& k : kKinds)
    if (root.componentByTypeName(k.logic)) return k.missingPart(root);
  return "";
}

std::string MissingPart(const engine::TemplateAsset& level) {
  // An inert copy that keeps its faults to itself: other faults of the file are the
  // loader's to report when the level is placed.
  engine::LoadContext faults;
  std::unique_ptr<engine::GameObject> root(
      engine::instantiateTemplate(level, nullptr, nullptr, nullptr, true, &faults));
  const std::string missing = root ? MissingPart(*root) : "";
  return missing.empty() ? missing : level.file + ": " + missing;
}

}  // namespace bonuscheck

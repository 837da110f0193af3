#include "game/level/destroyables_logic.h"

#include "engine/core/log.h"
#include "game/level/standard_level_logic.h"

engine::Transform* DestroyablesLogic::GetNearestBucket() {
  std::vector<DestroyablesLogic*> live;
  for (auto& b : allBucketsOnScene) {
    if (b) live.push_back(b.get());
  }
  if (live.empty()) {
    engine::Log::warning("Error -> DestroyablesLogic , GetNearestBucket()");
    return nullptr;
  }
  if (live.size() == 1 || !StandardLevelLogic::mainPlayer) return &live.front()->transform();
  const engine::Vec3 from = StandardLevelLogic::mainPlayer->transform().position();
  DestroyablesLogic* best = live.front();
  float bestD = glm::dot(best->transform().position() - from, best->transform().position() - from);
  for (size_t i = 1; i < live.size(); ++i) {
    const engine::Vec3 d = live[i]->transform().position() - from;
    if (float dd = glm::dot(d, d); dd < bestD) {
      bestD = dd;
      best = live[i];
    }
  }
  return &best->transform();
}

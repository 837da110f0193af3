// Where props and cows' heads must stand, checked for every template when it is first
// placed and by --check-assets: a prop on a layer that leaders and pigs never touch would
// never react, one on a leader's, a pig's or a cow head's layer would be taken for one.
#include <string>

#include "engine/core/object.h"
#include "engine/core/tree_check.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"

namespace {

constexpr int kNavigationLayer = 9, kLeaderLayer = 10, kPigLayer = 11, kCowHeadLayer = 14;

bool propLayerOk(int layer) {
  if (layer == kNavigationLayer || layer == kLeaderLayer || layer == kPigLayer || layer == kCowHeadLayer) return false;
  return engine::Physics::layersCollide(layer, kLeaderLayer) && engine::Physics::layersCollide(layer, kPigLayer);
}

void checkPlaces(const engine::GameObject& go, engine::TreeCheck& check) {
  if (go.getComponent<DestroyablesLogic>() && !propLayerOk(go.layer))
    check.error(check.pathOf(go), "'" + go.name + "' carries DestroyablesLogic on physics layer " +
                                      std::to_string(go.layer) +
                                      "; a prop stands on a layer that meets leaders (10) and pigs (11) and is "
                                      "none of 9, 10, 11 and 14");
  if (auto* cow = go.getComponent<CowBehaviour>())
    if (const engine::Collider* head = cow->headCollider.get(); head && head->gameObject().layer != kCowHeadLayer)
      check.error(check.pathOf(head->gameObject()), "'" + head->gameObject().name + "', the head collider of cow '" +
                                                        go.name + "', is on physics layer " +
                                                        std::to_string(head->gameObject().layer) +
                                                        "; cow heads stand on layer 14");
  for (const engine::Transform* c : go.transform().children()) checkPlaces(c->gameObject(), check);
}

[[maybe_unused]] const bool registered = engine::addTemplateRule({"", checkPlaces});

}  // namespace

#pragma once
// The wash-the-pigs bonus level: a pen of muddy pigs and a hose whose water spot
// follows the finger. Each pig needs two hits of water; the level is won when the
// last one is clean. There is no timer and no way to lose.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"

struct GameplaySettings;
class PigBehaviour;

class WashPigsLevelLogic : public engine::Component {
 public:
  // The hose's root is held inside this box (world x, then z); its height never changes.
  static constexpr float kHoseMaxX = 4.4f;
  static constexpr float kHoseMinZ = -12.f, kHoseMaxZ = 10.f;

  // Designer data: the pen. Element 0 gives one x and one z bound, element 1 the other
  // x bound, element 2 the other z bound.
  std::vector<engine::Handle<engine::GameObject>> bonusLevelPigsArea;

  template <class V>
  void reflect(V& v) {
    v("bonusLevelPigsArea", bonusLevelPigsArea, engine::kRequired);
  }

  // Run time
  std::shared_ptr<GameplaySettings> gameplaySettings;
  engine::Handle<engine::GameObject> hose;
  engine::Vec3 startHosePosition{0};
  engine::Vec2 startTouch{0};
  engine::Vec3 direction{0};
  std::vector<engine::Handle<PigBehaviour>> pigs;
  // Pigs of this level that are not clean yet; a pig leaves the list at its second wash.
  static inline std::vector<engine::Handle<PigBehaviour>> bonusPigs;
  static inline engine::Handle<WashPigsLevelLogic> _instance;

  void Awake() override;
  void Update() override;

  // Why a level tree built from a template cannot be played as this level, or empty.
  static std::string MissingPart(const engine::GameObject& root);

 private:
  void ChoosePigs();
  void DragHose();
  bool dragging_ = false;  // a press that reached the level is held
};

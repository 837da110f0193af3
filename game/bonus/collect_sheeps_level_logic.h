#pragma once
// The collect-the-sheep bonus level: the player steers the leader pig like a
// virtual joystick and herds the flock over the barn line into the barn. Sheep
// flee along the leader's heading when it comes close (SheepBehaviour); one that
// an escape carries past the line runs into the barn and counts. The last one in
// wins the level; it cannot be lost.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine
struct GameplaySettings;
class MainPlayerSettings;
class SheepBehaviour;

class CollectSheepsLevelLogic : public engine::Component {
 public:
  // Where the barn stands: past this line a fleeing sheep is in, and then it
  // heads for a point of the barn's floor area.
  static constexpr float kBarnLineZ = 12.8f;
  static constexpr float kBarnMinX = -3.45f, kBarnMaxX = 4.3f;
  static constexpr float kBarnMinZ = 18.8f, kBarnMaxZ = 26.f;

  // Designer data. The barn is the model standing over the barn area; it gives a
  // little bounce each time a sheep comes in.
  engine::Handle<engine::GameObject> levelEdgePoint;
  float mainPlayerScale = 1;
  float sheepsRadiusDetection = 2.5f;
  engine::Handle<engine::GameObject> barn;

  template <class V>
  void reflect(V& v) {
    v("levelEdgePoint", levelEdgePoint);
    v("mainPlayerScale", mainPlayerScale);
    v("sheepsRadiusDetection", sheepsRadiusDetection);
    v("barn", barn);
  }

  // Run time
  std::shared_ptr<GameplaySettings> gameplaySettings;
  engine::Handle<engine::NavMeshAgent> mainPlayerAgent;
  // The leader's animator, kept from its PlayerBehaviour before that goes.
  engine::Handle<engine::Animator> mainPlayerAnimator;
  bool tapDown = false;
  engine::Vec2 startTouch{0};
  engine::Vec3 direction{0};
  float targetSpeed = 0;
  engine::Vec3 lastDustFXPosition{0};
  std::vector<engine::Handle<SheepBehaviour>> sheeps;

  static inline engine::Handle<CollectSheepsLevelLogic> _instance;
  static inline engine::Handle<engine::GameObject> mainPlayer;
  static inline engine::Handle<MainPlayerSettings> mainPlayerSettings;
  static inline float levelRadius = 0;
  // World units per physics step; kept from one level to the next.
  static inline float forwardSpeed = 0;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  // A sheep has crossed into the barn: it no longer counts as out. The last one
  // wins the level. A sheep already counted changes nothing.
  void SheepIsInBarn(SheepBehaviour* c);

  // What a sheep level's template lacks to be played (a navigation surface, the barn,
  // walkable ground in the barn area), or empty.
  static std::string MissingPart(const engine::GameObject& root);

  static bool InBarnArea(const engine::Vec3& p) {
    return p.x >= kBarnMinX && p.x <= kBarnMaxX && p.z >= kBarnMinZ && p.z <= kBarnMaxZ;
  }

 private:
  void CreateMainPlayer();
  void TouchInput();
  void MainPlayerMovement(float dt);
  void CameraMovement(float dt);
  engine::Tween barnBounce_;
};

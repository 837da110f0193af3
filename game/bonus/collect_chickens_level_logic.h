#pragma once
// The chickens track: the leader runs clockwise round a circular track while the
// finger is held, sliding steers it up to 45 degrees off the track's direction,
// mud pools on the track make it dirty for a moment (a dirty leader paints the
// ground), and once it reaches the end zone it runs to the corn, jumps, and the
// level is won. The chickens on the track flee ahead of it into the barn.
#include <memory>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/fx/texture_paint.h"

namespace engine {
class Animator;
class MeshRenderer;
class NavMeshAgent;
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine
struct GameplaySettings;
class ChickenBehaviour;
class MainPlayerSettings;
class MudSettings;
class UILogic;

class CollectChickensLevelLogicv2 : public engine::Component {
 public:
  // Designer data
  engine::Handle<engine::GameObject> levelEdgePoint;
  engine::Handle<engine::GameObject> playersSpawnPoint;
  engine::Handle<engine::GameObject> playersFinalPoint;
  engine::Handle<engine::GameObject> trackCenter;
  engine::Handle<engine::GameObject> trackMinRadius, trackMaxRadius, trackMiddleRadius;
  std::vector<engine::Handle<engine::GameObject>> ambarPolygon;
  std::vector<engine::Handle<engine::GameObject>> endDetectionPolygon;
  engine::Handle<engine::PaintTarget> groundPaintTarget;
  engine::Handle<engine::GameObject> finalFX;
  engine::Vec3 startSceneCameraPosition{0}, startSceneCameraRotation{0};
  bool moveCameraToFinishPos = false;
  engine::Vec3 finishSceneCameraPosition{0}, finishSceneCameraRotation{0};
  engine::Vec3 cameraGameplayOffset{0, 12, 10};
  float cameraAngle = 0;
  float rotationCalculateAngle = -90;
  float rotationSens = 60;
  float playersSpeed = 8;
  float chickensSpeed = 9;
  float deltaAngle = 20;
  engine::PaintBrush _brush;

  template <class V>
  void reflect(V& v) {
    v("levelEdgePoint", levelEdgePoint, engine::kRequired);
    v("playersSpawnPoint", playersSpawnPoint, engine::kRequired);
    v("playersFinalPoint", playersFinalPoint, engine::kRequired);
    v("trackCenter", trackCenter, engine::kRequired);
    v("trackMinRadius", trackMinRadius, engine::kRequired);
    v("trackMaxRadius", trackMaxRadius, engine::kRequired);
    v("trackMiddleRadius", trackMiddleRadius, engine::kRequired);
    v("ambarPolygon", ambarPolygon, engine::kRequired);
    v("endDetectionPolygon", endDetectionPolygon, engine::kRequired);
    v("groundPaintTarget", groundPaintTarget);
    v("finalFX", finalFX);
    v("startSceneCameraPosition", startSceneCameraPosition);
    v("startSceneCameraRotation", startSceneCameraRotation);
    v("moveCameraToFinishPos", moveCameraToFinishPos);
    v("finishSceneCameraPosition", finishSceneCameraPosition);
    v("finishSceneCameraRotation", finishSceneCameraRotation);
    v("cameraGameplayOffset", cameraGameplayOffset);
    v("cameraAngle", cameraAngle);
    v("rotationCalculateAngle", rotationCalculateAngle);
    v("rotationSens", rotationSens);
    v("playersSpeed", playersSpeed);
    v("chickensSpeed", chickensSpeed);
    v("deltaAngle", deltaAngle);
    v("_brush", _brush);
  }

  // The parts of the leader's behaviour record this level uses; the behaviour
  // itself goes once it has set the leader up.
  struct LeaderRecord {
    engine::Handle<engine::Animator> mainPlayerAnimator;
    engine::Handle<engine::MeshRenderer> mainPlayerRenderer;
    engine::Handle<engine::GameObject> droolSprite;
    engine::Handle<engine::SpriteRenderer> droolSpriteRenderer;
    engine::Handle<engine::ParticleSystem> getInMudParticles;
  };

  // Run time
  std::shared_ptr<GameplaySettings> gameplaySettings;
  engine::Handle<UILogic> uiLogic;
  LeaderRecord mainPlayerBehaviour;
  engine::Handle<engine::NavMeshAgent> mainPlayerAgent;
  bool tapDown = false;
  bool cameraFollowPlayer = false;
  engine::Vec2 startTouch{0};
  engine::Vec3 direction{0};
  float targetSpeed = 0;
  engine::Vec3 lastDustFXPosition{0};
  std::vector<engine::Handle<ChickenBehaviour>> chickens;
  bool playerCompleteLevel = false;
  engine::Vec3 trackCenterPosition{0};
  engine::Tween droolSpriteFadeIn;

  // The level's shared state
  static inline engine::Handle<CollectChickensLevelLogicv2> _instance;
  static inline engine::Handle<engine::GameObject> mainPlayer;
  static inline bool mainPlayerIsDirty = false;
  static inline engine::Handle<MainPlayerSettings> mainPlayerSettings;
  static inline float levelRadius = 0, trackRadius = 0, _trackMinRadius = 0, _trackMaxRadius = 0;
  static inline float forwardSpeed = 0;
  static inline std::vector<engine::Vec2> ambarPpolygonVector2, endDetectionPolygonVector2;
  static inline float minX = 0, maxX = 0, minZ = 0, maxZ = 0;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void MainPlayerTriggeredMud(MudSettings* mudSettings);
  engine::Routine _MovePlayerToCorn();
  // The unsigned angle from a to b, signed by n . (a x b); 0 counts as positive.
  static float SignedAngleBetween(const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& n);

  // How often the finish has begun in this level (the finish routine runs once).
  int finishesStarted() const { return finishesStarted_; }

 private:
  void CreateMainPlayer();
  void ShowDroolSprite(float duration);
  void FadeDroolSprite(float alpha, float duration, bool hideAfter);
  void TouchInput();
  void LeaderMovement(float step);
  void SteerLeader(float step);
  void PaintDirt();
  void CameraMovement(float step);
  float droolAlpha() const;
  void setDroolAlpha(float a);
  int finishesStarted_ = 0;
  engine::Color leaderCleanColor_{1, 1, 1, 1};  // the colour a dirty leader goes back to
  engine::Tween droolFade_, leaderColor_, leaderColorBack_;
};

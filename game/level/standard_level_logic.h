#pragma once
// The standard level's own logic: set-up, start, touch input, camera, progress
// and decision, the finish, and the mud trails. It is also the hub through
// which the level's actors reach each other (the statics below).
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/fx/line_renderer.h"
#include "game/level/surface_awake.h"

struct GameplaySettings;
class UILogic;
class PlayerBehaviour;
class PigBehaviour;
class FarmerBehaviour;
class MudSettings;
class ZaborBehaviour;
class MainPlayerSettings;

class StandardLevelLogic : public engine::Component {
 public:
  enum class ShapeType : int { Round = 0, Square = 1 };
  friend constexpr auto enumNames(ShapeType) {
    return std::array{std::pair{"Round", ShapeType::Round}, std::pair{"Square", ShapeType::Square}};
  }

  // Designer data
  ShapeType shapeType = ShapeType::Round;
  engine::Vec3 mainPlayerSpawnPosition{0};
  float dirtWidth = 1.4f;
  engine::Handle<engine::GameObject> levelEdgePoint;
  engine::Handle<SurfaceAwake> surfaceAwake;
  engine::Handle<engine::LineRenderer> completeDirt;
  // The width completeDirt grows to once the level is decided; its positions and clip must
  // cover the field's ground at that width.
  static constexpr float completeDirtWidth = 29.f;

  template <class V>
  void reflect(V& v) {
    v("shapeType", shapeType);
    v("mainPlayerSpawnPosition", mainPlayerSpawnPosition);
    v("dirtWidth", dirtWidth);
    v("levelEdgePoint", levelEdgePoint);
    v("surfaceAwake", surfaceAwake);
    v("completeDirt", completeDirt);
  }

  // Run time
  engine::Handle<UILogic> uiLogic;
  std::shared_ptr<GameplaySettings> gameplaySettings;
  float currentCameraFov = 60;
  engine::Vec2 startTouch{0};
  engine::Vec3 cachedVector3{0, 0, 1};
  engine::Handle<PlayerBehaviour> mainPlayerBehaviour;
  engine::Handle<MudSettings> bigMud;
  std::vector<engine::Handle<MudSettings>> muds;
  engine::Tween bigMudBounce;
  engine::Handle<ZaborBehaviour> zaborAroundBigMud;
  bool allPigsCollected = false;
  bool playerCompletePainting = false;
  bool startGameplayButtonPressed = false;
  bool timerActivated = false;
  bool levelCompleteCameraDontFollowPlayer = false;
  engine::Transform* dirtCirclesParent = nullptr;
  std::vector<engine::LineRenderer*> dirtLineRendererIDs;
  std::vector<engine::LineRenderer*> dirtLineRendererPool;  // handed out from poolFront_ on

  // The level's shared state
  static inline engine::Handle<StandardLevelLogic> _instance;
  static inline engine::Handle<engine::GameObject> mainPlayer;
  static inline engine::Handle<MainPlayerSettings> mainPlayerSettings;
  static inline std::vector<engine::Vec3> crowdPositions;
  static inline int pigsCountOnLevel = 0;
  static inline float levelRadius = 0;
  static inline std::vector<engine::Handle<PlayerBehaviour>> bots;
  static inline std::vector<engine::Handle<FarmerBehaviour>> farmers;
  static inline std::vector<engine::Handle<PigBehaviour>> pigs;
  static inline bool levelHasBots = false;
  static inline bool theWinnerIsMainPlayer = false;
  static inline float lineWidth = 1;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  void StartGameplayButtonPressed();
  engine::Routine _ActivateGameplayWithBot();
  void PlayerCollectedAllThePigs();
  bool GameplayPhazeIsPaint() const { return allPigsCollected; }
  bool HasPlayerCompletePainting() const { return playerCompletePainting; }
  void BigMudStartBounce();
  void StopBigMudBounce();
  engine::Transform* GetTargetTransform();
  void PlayerCompletePainting(bool playerHasWin);
  engine::Routine _InvokeFinish();

  // Mud trails
  void SpawnDirt(engine::Vec3 pigPosition, bool bot, int pigsID);
  void PaintPointWithLineRenderer(const engine::Vec3& point, int pigsId);
  void ResetLineRenderer(int pigsId);
  void SetUpLineRendererPainting();
  void AddNewLineRendererToPool();
  // Renderers still waiting in the pool.
  size_t poolSize() const { return dirtLineRendererPool.size() - poolFront_; }

 private:
  void CreateMainPlayer();
  void TouchInput();
  // The leader steers by the press that went down at `at`.
  void TakePress(engine::Vec2 at);
  bool tipWaitsForDrag_ = false;  // the start press steers; the tip goes when it drags
  void UIProgression();
  void CameraMovement();
  engine::LineRenderer* takeFromPool();
  size_t poolFront_ = 0;  // index of the pool's front renderer
};

#pragma once
// The destroy-the-room bonus level: a fixed camera over a room, the leader pig on a
// virtual joystick (a drag from the press point), and furniture (RoomObjects) that
// breaks apart when the leader runs into it. The progress bar counts the pieces of
// furniture hit; the last one is highlighted after 3 s; hitting it wins. No loss.
//
// Thrown parts are watched until they rest: a part still for half a second goes back
// to sleep as a kinematic body (the next hit wakes them all, so nothing is left
// hanging in the air), and a part that drops below `lostPieceHeight` has left the
// room and is removed. The room never holds more bodies than it was built with.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class NavMeshAgent;
class Animator;
class Rigidbody;
}  // namespace engine
struct GameplaySettings;
class UILogic;
class PlayerBehaviour;
class MainPlayerSettings;
class RoomObjects;

class RoomLevelLogic : public engine::Component {
 public:
  // Designer data
  engine::Vec3 mainPlayerStartPosition{0};
  engine::Vec3 cameraStartScenePosition{0, 14, -11};
  engine::Vec3 cameraStartSceneRotation{50, 0, 0};
  float playersScale = 1;
  float forceMultiplier = 1;
  engine::Handle<engine::GameObject> lastObjectFX;
  float lostPieceHeight = -3;  // a thrown part below this has fallen out of the room

  template <class V>
  void reflect(V& v) {
    v("mainPlayerStartPosition", mainPlayerStartPosition);
    v("cameraStartScenePosition", cameraStartScenePosition);
    v("cameraStartSceneRotation", cameraStartSceneRotation);
    v("playersScale", playersScale);
    v("forceMultiplier", forceMultiplier);
    v("lastObjectFX", lastObjectFX, engine::kRequired);
    v("lostPieceHeight", lostPieceHeight);
  }

  // The level's shared state
  static inline engine::Handle<RoomLevelLogic> _instance;
  static inline engine::Handle<engine::GameObject> mainPlayer;
  static inline engine::Handle<MainPlayerSettings> mainPlayerSettings;
  static inline float forwardSpeed = 0;  // the leader's run step, world units per physics step

  // Run time
  std::shared_ptr<GameplaySettings> gameplaySettings;
  engine::Handle<UILogic> uiLogic;
  engine::Handle<engine::NavMeshAgent> mainPlayerAgent;
  engine::Handle<PlayerBehaviour> mainPlayerBehaviour;  // gone after the first frame
  engine::Handle<engine::Animator> mainPlayerAnimator;
  bool tapDown = false;
  engine::Vec2 startTouch{0};
  engine::Vec3 direction{0};
  float targetSpeed = 0;
  std::vector<engine::Handle<RoomObjects>> roomObjects;  // not hit yet
  int maxRoomObjects = 0;

  // What a room template lacks to be played (empty when it is whole): the leader runs on
  // a navigation surface, and a room with nothing to smash could never be won.
  static std::string MissingPart(const engine::GameObject& root);

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  void AddRoListRoomObjects(RoomObjects* r);
  // Takes a hit piece off the list, moves the bar, and at the last one wins the level.
  void RemoveRoomObjects(RoomObjects* r);
  // A part that has just been thrown: it is watched until it rests.
  void PieceThrown(engine::Rigidbody* body);
  engine::Routine _HighlightLastObject();

  // Thrown parts still moving, and those asleep at rest (tests and benchmarks).
  int flyingPieces() const;
  int restingPieces() const;

 private:
  void CreateMainPlayer();
  void TouchInput();
  void MainPlayerMovement();
  void WatchThrownPieces();

  struct Thrown {
    engine::Handle<engine::Rigidbody> body;
    float stillFor = 0;  // seconds below the resting speed
    bool asleep = false;
  };
  std::vector<Thrown> thrown_;
};

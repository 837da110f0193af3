#pragma once
// A character that walks on the navigation mesh: to a destination along a path
// (kept apart from other agents by the surface's crowd) or by offsets the game
// gives it, which keep it on the mesh and slide it along the edges.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class NavMeshSurface;
class NavWorld;

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;          // units per second along a path
  float angularSpeed = 120;    // degrees per second the transform turns toward its velocity
  float acceleration = 8;      // units per second squared
  float stoppingDistance = 0;  // stops this short of the destination
  float radius = 0.5f;         // read every frame: a change takes effect at once
  float height = 2;
  bool autoBraking = true;     // slow down so as to stop at the destination
  bool updateRotation = true;  // path following turns the transform
  bool isStopped = false;      // holds the agent on its path; clearing it resumes

  template <class V>
  void reflect(V& v) {
    v("speed", speed);
    v("angularSpeed", angularSpeed);
    v("acceleration", acceleration);
    v("stoppingDistance", stoppingDistance);
    v("radius", radius);
    v("height", height);
    v("autoBraking", autoBraking);
    v("updateRotation", updateRotation);
    v("isStopped", isStopped);
  }

  // Asks for a path to the mesh point nearest to target. False when no mesh point
  // is near target. Before any mesh exists the request is kept and used once the
  // agent is placed.
  bool setDestination(const Vec3& target);
  Vec3 destination() const { return destination_; }
  bool hasPath() const;
  bool pathPending() const;
  // Along the path's next corners; the straight distance while the path is searched; 0 without a path.
  float remainingDistance() const;
  void resetPath();
  void stop() { isStopped = true; }
  void resume() { isStopped = false; }

  Vec3 velocity() const;
  // On a path, steering goes on from this velocity; without a path the agent
  // glides at it along the mesh, slowing down at its acceleration.
  void setVelocity(const Vec3& v);
  Vec3 desiredVelocity() const;
  Vec3 nextPosition() const { return pos_; }

  // Moves by offset along the mesh (the height follows the mesh; the vertical part
  // of offset is ignored). Never leaves the mesh: slides along its edges.
  bool move(const Vec3& offset);
  // Places the agent at the mesh point nearest to pos; keeps its destination.
  bool warp(const Vec3& pos);
  bool isOnNavMesh() const { return surface_ != nullptr; }
  NavMeshSurface* surface() const { return surface_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class NavWorld;
  friend struct NavSurfaceData;
  bool steered() const { return hasDestination_; }
  void writeTransform();

  NavWorld* world_ = nullptr;
  NavMeshSurface* surface_ = nullptr;
  int crowdIndex_ = -1;
  uint64_t ref_ = 0;     // mesh polygon under pos_
  Vec3 pos_{0};          // position on the mesh
  Vec3 lastWritten_{0};  // transform position as written, to notice teleports
  // The transform's version() just after that write: while it reads the same, nothing else
  // has moved the transform (or a parent) and no teleport can have happened.
  uint64_t writtenVersion_ = ~uint64_t{0};
  Vec3 destination_{0};
  Vec3 glide_{0};  // velocity without a path
  Vec3 moved_{0};  // offset moves since the last crowd step (fed to others' avoidance)
  bool hasDestination_ = false;
  bool destinationWaiting_ = false;  // set before the agent was placed
  bool registered_ = false;
  bool fullStep_ = true;  // the crowd's full update is due: just placed or sent somewhere new
  bool sitsOut_ = false;  // gliding through this frame outside the crowd's update
  bool facing_ = false;   // the last turn reached the velocity's heading, and nothing turned it since
};

}  // namespace engine

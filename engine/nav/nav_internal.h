#pragma once
// Private to the navigation module: the Detour objects behind a surface and the
// per-world bookkeeping that steps the crowds. Never included by public headers.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/nav/crowd_density.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

static_assert(sizeof(dtPolyRef) <= sizeof(uint64_t));

inline const float* fv(const Vec3& v) { return &v.x; }
inline Vec3 vf(const float* p) { return Vec3(p[0], p[1], p[2]); }

struct NavSurfaceData {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;
  int crowdCapacity = 0;
  float crowdMaxRadius = 1;
  int polyCount = 0;
  // Buffers for path queries, sized once.
  std::vector<dtPolyRef> pathPolys;
  std::vector<float> straight;

  NavSurfaceData();
  ~NavSurfaceData();
  NavSurfaceData(const NavSurfaceData&) = delete;
  NavSurfaceData& operator=(const NavSurfaceData&) = delete;
  bool createCrowd(int capacity);
  void freeCrowd();
  // Mesh point nearest to p inside the box p +- halfExtents.
  bool nearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& out) const;
};

class NavWorld {
 public:
  static NavWorld& of(World& w);
  static NavWorld* find(World* w);
  explicit NavWorld(World& w);
  ~NavWorld();
  World& world() const { return *world_; }

  void addSurface(NavMeshSurface* s);
  void removeSurface(NavMeshSurface* s);  // may delete this NavWorld
  void addAgent(NavMeshAgent* a);
  void removeAgent(NavMeshAgent* a);  // may delete this NavWorld

  const std::vector<NavMeshSurface*>& surfaces() const { return surfaces_; }
  const std::vector<NavMeshAgent*>& agents() const { return agents_; }

  // Places an agent on the usable surface nearest to its transform.
  bool attach(NavMeshAgent& a);
  // Takes it out of its crowd; a destination it had is asked again on the next attach.
  void detach(NavMeshAgent& a);
  void detachAll(NavMeshSurface* s);
  void attachWaiting();
  bool moveAgent(NavMeshAgent& a, const Vec3& target);
  bool warpAgent(NavMeshAgent& a, const Vec3& pos);
  // Notices a transform that someone else moved and places the agent there.
  void syncFromTransform(NavMeshAgent& a);
  bool requestTarget(NavMeshAgent& a, const Vec3& target);
  dtCrowdAgent* crowdAgent(const NavMeshAgent& a) const;

  void update();

  // A crowded walking agent takes the crowd's full update on one frame in this many (1: every
  // frame) and glides in between.
  static constexpr unsigned kSliceFrames = 4;
  unsigned sliceFrames = kSliceFrames;
  // Agents that glided outside the crowd's update in the last step.
  int gliding() const { return gliding_; }

 private:
  void step(NavMeshSurface& s, float dt);
  void fillParams(const NavMeshAgent& a, dtCrowdAgentParams& p) const;
  void measureCrowding(const NavMeshSurface& s);
  // True when it cut the agent's search for a crowd around it.
  bool thinForCrowd(const NavMeshAgent& a, dtCrowdAgentParams& p) const;
  // Whether a crowded walking agent may skip the crowd's update this frame (top: the speed it
  // may reach now; left: its distance to where it stops), and the move it makes instead.
  bool maySitOut(const NavMeshAgent& a, const dtCrowdAgent& ag, float top, float left, float dt) const;
  void prepareSteered(NavMeshAgent& a, dtCrowdAgent& ag, NavSurfaceData& d, dtCrowdAgentParams& p, bool crowded,
                      float dt);
  // Turns the transform toward the velocity's heading by the agent's angular speed.
  void turnToward(NavMeshAgent& a, const Vec3& v, float dt) const;
  static void glide(dtCrowdAgent& ag, NavSurfaceData& d, const dtCrowdAgentParams& p, float dt);
  void releaseIfEmpty();

  World* world_;
  int hook_ = 0;
  std::vector<NavMeshSurface*> surfaces_;
  std::vector<NavMeshAgent*> agents_;
  // Where the agents of the surface being stepped stand, when there are enough of them to crowd.
  std::vector<Vec2> spots_;
  CrowdDensity density_;
  bool crowdable_ = false;
  unsigned frame_ = 0;  // counts crowd steps, to take turns at full updates
  int gliding_ = 0;
};

}  // namespace engine

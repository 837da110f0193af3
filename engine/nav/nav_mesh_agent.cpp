/*
 * The agent's own side of walking on the mesh: it keeps the destination, the position and the
 * flags, while NavWorld does the placing, searching and stepping. Awake registers the agent,
 * enabling it attaches it to a surface, and the calls that move or send it need both. With a
 * destination, velocities come from the Detour crowd agent; without one, from glide_.
 */
#include "engine/nav/nav_mesh_agent.h"

#include <DetourCommon.h>

#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_internal.h"

namespace engine {

HW_COMPONENT(NavMeshAgent);

void NavMeshAgent::Awake() {
  if (registered_) return;
  world_ = &NavWorld::of(World::current());
  world_->addAgent(this);
  registered_ = true;
}

void NavMeshAgent::OnEnable() {
  if (world_) world_->attach(*this);
}

void NavMeshAgent::OnDisable() {
  if (!world_) return;
  world_->detach(*this);
  // A disabled agent forgets its path.
  destinationWaiting_ = false;
  // Cleared after detach, because detach keeps a destination for the next attach.
  hasDestination_ = false;
}

void NavMeshAgent::OnDestroy() {
  if (!registered_) return;
  registered_ = false;
  NavWorld* w = world_;
  // Cleared before the call, since removeAgent may delete the NavWorld.
  world_ = nullptr;
  w->removeAgent(this);
}

void NavMeshAgent::writeTransform() {
  transform().setPosition(pos_);
  // The position is read back instead of copying pos_, so that later comparisons use what the
  // transform really returns. The version is taken last, or the agent's own write would look like
  // a teleport.
  lastWritten_ = transform().position();
  writtenVersion_ = transform().version();
}

bool NavMeshAgent::setDestination(const Vec3& target) {
  if (!world_ || !isActiveAndEnabled()) return false;
  // If something else moved the transform, the agent is placed there first, so the path starts
  // from the right spot.
  world_->syncFromTransform(*this);
  // With no surface to stand on, the target is only stored, and true means kept, not reachable.
  if (!surface_ && !world_->attach(*this)) {
    destination_ = target;
    destinationWaiting_ = true;
    return true;
  }
  return world_->requestTarget(*this, target);
}

bool NavMeshAgent::hasPath() const {
  const dtCrowdAgent* ag = hasDestination_ && world_ ? world_->crowdAgent(*this) : nullptr;
  return ag && ag->targetState != DT_CROWDAGENT_TARGET_FAILED && ag->targetState != DT_CROWDAGENT_TARGET_NONE;
}

bool NavMeshAgent::pathPending() const {
  const dtCrowdAgent* ag = hasDestination_ && world_ ? world_->crowdAgent(*this) : nullptr;
  if (!ag) return destinationWaiting_;
  return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float NavMeshAgent::remainingDistance() const {
  if (!hasDestination_) return destinationWaiting_ ? math::distance(transform().position(), destination_) : 0;
  const dtCrowdAgent* ag = world_ ? world_->crowdAgent(*this) : nullptr;
  // Without a valid path and corners, the straight line is the only estimate.
  if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0)
    return math::distance(pos_, destination_);
  float sum = 0;
  Vec3 from = pos_;
  for (int i = 0; i < ag->ncorners; ++i) {
    const Vec3 c = vf(&ag->cornerVerts[i * 3]);
    sum += math::distance(from, c);
    from = c;
  }
  // The crowd holds just the next few corners. If the last one is not the path's end, the rest is
  // taken as a straight line: corners 3 and 4 units apart, then 5 to the destination, give 12.
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) sum += math::distance(from, destination_);
  return sum;
}

void NavMeshAgent::resetPath() {
  // Dropped before the early return, because a request still waiting has no destination set yet.
  destinationWaiting_ = false;
  if (!hasDestination_) return;
  hasDestination_ = false;
  glide_ = Vec3(0);
  if (NavSurfaceData* d = surface_ ? surface_->data() : nullptr; d && d->crowd) d->crowd->resetMoveTarget(crowdIndex_);
}

Vec3 NavMeshAgent::velocity() const {
  if (!steered()) return glide_;
  const dtCrowdAgent* ag = world_ ? world_->crowdAgent(*this) : nullptr;
  return ag ? vf(ag->vel) : Vec3(0);
}

void NavMeshAgent::setVelocity(const Vec3& v) {
  if (!steered()) {
    // The vertical part is dropped, as the mesh decides the height.
    glide_ = Vec3(v.x, 0, v.z);
    return;
  }
  facing_ = false;  // a new heading to turn to
  if (dtCrowdAgent* ag = world_ ? world_->crowdAgent(*this) : nullptr) dtVcopy(ag->vel, fv(v));
}

Vec3 NavMeshAgent::desiredVelocity() const {
  if (!steered()) return glide_;
  const dtCrowdAgent* ag = world_ ? world_->crowdAgent(*this) : nullptr;
  return ag ? vf(ag->nvel) : Vec3(0);
}

bool NavMeshAgent::move(const Vec3& offset) {
  if (!world_ || !isActiveAndEnabled()) return false;
  world_->syncFromTransform(*this);
  // An offset is not kept for later as a destination is: without a surface the move fails.
  if (!surface_ && !world_->attach(*this)) return false;
  return world_->moveAgent(*this, pos_ + offset);
}

bool NavMeshAgent::warp(const Vec3& pos) {
  if (!world_ || !isActiveAndEnabled()) return false;
  return world_->warpAgent(*this, pos);
}

}  // namespace engine

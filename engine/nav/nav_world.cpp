#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/time.h"
#include "engine/nav/corridor_move.h"
#include "engine/nav/nav_internal.h"

namespace engine {
namespace {

std::vector<std::unique_ptr<NavWorld>>& worlds() {
  static std::vector<std::unique_ptr<NavWorld>> list;
  return list;
}

constexpr int kFirstCrowdCapacity = 64;
// Detour's neighbour search takes the first this many agents it meets in its reach and keeps
// the nearest few of them.
constexpr int kSearchItems = 32;
// In a crowd the reach is cut to hold about this many by the count around the agent.
constexpr int kCrowdedReachItems = 16;
constexpr float kReachRadii = 12;               // an agent's neighbour reach, in its radii
constexpr float kCrowdedMinReachRadii = 3;      // never shorter, however tight the crowd
constexpr unsigned char kAvoidanceProfile = 0;  // the one avoidance profile slot used
// The crowd count's cells: a count reads at most this far past an agent's reach.
constexpr float kCountCell = 1;
// How far from the mesh an agent or a destination may be and still be placed.
const Vec3 kPlaceExtents(5, 5, 5);
constexpr unsigned char kPathFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                     DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;

float horizontalLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

// ---- NavSurfaceData ---------------------------------------------------------

NavSurfaceData::NavSurfaceData() : pathPolys(1024), straight(3 * 256) {}

NavSurfaceData::~NavSurfaceData() {
  freeCrowd();
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}

void NavSurfaceData::freeCrowd() {
  dtFreeCrowd(crowd);
  crowd = nullptr;
  crowdCapacity = 0;
}

bool NavSurfaceData::createCrowd(int capacity) {
  freeCrowd();
  crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(capacity, crowdMaxRadius, mesh)) {
    freeCrowd();
    return false;
  }
  crowdCapacity = capacity;
  // Adaptive sampling of middling quality.
  dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(kAvoidanceProfile);
  p.velBias = 0.5f;
  p.adaptiveDivs = 5;
  p.adaptiveRings = 2;
  p.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(kAvoidanceProfile, &p);
  return true;
}

bool NavSurfaceData::nearest(const Vec3& p, const Vec3& ext, dtPolyRef& ref, Vec3& out) const {
  if (!query) return false;
  float pt[3];
  ref = 0;
  if (dtStatusFailed(query->findNearestPoly(fv(p), fv(ext), &filter, &ref, pt)) || !ref) return false;
  out = vf(pt);
  return true;
}

// ---- NavWorld registry ------------------------------------------------------

NavWorld& NavWorld::of(World& w) {
  if (NavWorld* nw = find(&w)) return *nw;
  worlds().push_back(std::make_unique<NavWorld>(w));
  return *worlds().back();
}

NavWorld* NavWorld::find(World* w) {
  for (auto& nw : worlds())
    if (nw->world_ == w) return nw.get();
  return nullptr;
}

NavWorld::NavWorld(World& w) : world_(&w) {
  hook_ = w.addHook(Phase::Animate, [this] { update(); });
}

NavWorld::~NavWorld() { world_->removeHook(hook_); }

void NavWorld::releaseIfEmpty() {
  if (!surfaces_.empty() || !agents_.empty()) return;
  auto& list = worlds();
  std::erase_if(list, [this](const std::unique_ptr<NavWorld>& p) { return p.get() == this; });
}

void NavWorld::addSurface(NavMeshSurface* s) {
  if (std::find(surfaces_.begin(), surfaces_.end(), s) == surfaces_.end()) surfaces_.push_back(s);
}

void NavWorld::removeSurface(NavMeshSurface* s) {
  detachAll(s);
  std::erase(surfaces_, s);
  attachWaiting();  // another surface may take them
  releaseIfEmpty();
}

void NavWorld::addAgent(NavMeshAgent* a) {
  if (std::find(agents_.begin(), agents_.end(), a) == agents_.end()) agents_.push_back(a);
}

void NavWorld::removeAgent(NavMeshAgent* a) {
  detach(*a);
  std::erase(agents_, a);
  releaseIfEmpty();
}

// ---- placing agents ---------------------------------------------------------

void NavWorld::fillParams(const NavMeshAgent& a, dtCrowdAgentParams& p) const {
  p.radius = std::max(a.radius, 0.01f);
  p.height = std::max(a.height, 0.01f);
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  p.maxSpeed = std::max(a.speed, 0.0f);
  p.collisionQueryRange = p.radius * kReachRadii;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = kPathFlags;
  p.obstacleAvoidanceType = kAvoidanceProfile;
  p.queryFilterType = 0;
  p.userData = const_cast<NavMeshAgent*>(&a);
}

bool NavWorld::attach(NavMeshAgent& a) {
  if (a.surface_) return true;
  if (!a.enabled() || !a.gameObject().activeInHierarchy()) return false;
  const Vec3 at = a.transform().position();
  NavMeshSurface* best = nullptr;
  dtPolyRef bestRef = 0;
  Vec3 bestPt(0);
  float bestD = 0;
  for (NavMeshSurface* s : surfaces_) {
    if (!s->usable()) continue;
    dtPolyRef ref;
    Vec3 pt;
    if (!s->data()->nearest(at, kPlaceExtents, ref, pt)) continue;
    const float d = math::distance(at, pt);
    if (!best || d < bestD) best = s, bestRef = ref, bestPt = pt, bestD = d;
  }
  if (!best) return false;
  NavSurfaceData& d = *best->data();

  dtCrowdAgentParams params{};
  fillParams(a, params);
  int idx = d.crowd ? d.crowd->addAgent(fv(bestPt), &params) : -1;
  if (idx < 0) {
    // Full (or no crowd yet): grow it and place everyone again.
    std::vector<NavMeshAgent*> onIt;
    for (NavMeshAgent* o : agents_)
      if (o->surface_ == best) onIt.push_back(o);
    for (NavMeshAgent* o : onIt) detach(*o);
    if (!d.createCrowd(std::max(kFirstCrowdCapacity, d.crowdCapacity * 2))) return false;
    for (NavMeshAgent* o : onIt) attach(*o);
    idx = d.crowd->addAgent(fv(bestPt), &params);
    if (idx < 0) return false;
  }
  a.surface_ = best;
  a.crowdIndex_ = idx;
  a.pos_ = bestPt;
  a.ref_ = bestRef;
  a.moved_ = Vec3(0);
  a.fullStep_ = true;
  a.writeTransform();
  if (a.destinationWaiting_) {
    a.destinationWaiting_ = false;
    requestTarget(a, a.destination_);
  }
  return true;
}

void NavWorld::detach(NavMeshAgent& a) {
  if (!a.surface_) return;
  if (NavSurfaceData* d = a.surface_->data(); d && d->crowd && a.crowdIndex_ >= 0) d->crowd->removeAgent(a.crowdIndex_);
  a.destinationWaiting_ = a.destinationWaiting_ || a.hasDestination_;
  a.hasDestination_ = false;
  a.surface_ = nullptr;
  a.crowdIndex_ = -1;
  a.ref_ = 0;
  a.glide_ = Vec3(0);
}

void NavWorld::detachAll(NavMeshSurface* s) {
  for (NavMeshAgent* a : agents_)
    if (a->surface_ == s) detach(*a);
}

void NavWorld::attachWaiting() {
  for (size_t i = 0; i < agents_.size(); ++i)
    if (!agents_[i]->surface_) attach(*agents_[i]);
}

dtCrowdAgent* NavWorld::crowdAgent(const NavMeshAgent& a) const {
  if (!a.surface_ || a.crowdIndex_ < 0) return nullptr;
  NavSurfaceData* d = a.surface_->data();
  return d && d->crowd ? d->crowd->getEditableAgent(a.crowdIndex_) : nullptr;
}

bool NavWorld::requestTarget(NavMeshAgent& a, const Vec3& target) {
  dtCrowdAgent* ag = crowdAgent(a);
  if (!ag) return false;
  NavSurfaceData& d = *a.surface_->data();
  dtPolyRef ref;
  Vec3 pt;
  if (!d.nearest(target, kPlaceExtents, ref, pt) || !d.crowd->requestMoveTarget(a.crowdIndex_, ref, fv(pt))) {
    return false;
  }
  a.destination_ = pt;
  a.hasDestination_ = true;
  a.glide_ = Vec3(0);
  a.fullStep_ = true;
  return true;
}

bool NavWorld::moveAgent(NavMeshAgent& a, const Vec3& target) {
  dtCrowdAgent* ag = crowdAgent(a);
  if (!ag) return false;
  NavSurfaceData& d = *a.surface_->data();
  if (!moveCorridor(ag->corridor, fv(target), *d.query, d.filter)) return false;
  const Vec3 np = vf(ag->corridor.getPos());
  a.moved_ += np - a.pos_;
  a.pos_ = np;
  a.ref_ = ag->corridor.getFirstPoly();
  dtVcopy(ag->npos, fv(np));
  a.writeTransform();
  return true;
}

bool NavWorld::warpAgent(NavMeshAgent& a, const Vec3& pos) {
  detach(a);
  a.transform().setPosition(pos);
  return attach(a);
}

void NavWorld::syncFromTransform(NavMeshAgent& a) {
  if (!a.surface_ || a.transform().version() == a.writtenVersion_) return;
  a.facing_ = false;  // turned by someone else, perhaps
  const Vec3 tp = a.transform().position();
  const Vec3 d = tp - a.lastWritten_;
  if (glm::dot(d, d) > 1e-8f) warpAgent(a, tp);
}

// ---- the frame --------------------------------------------------------------

void NavWorld::update() {
  const float dt = Time::deltaTime();
  if (dt <= 0) return;
  ++frame_;
  gliding_ = 0;
  for (NavMeshSurface* s : surfaces_)
    if (s->usable() && s->data()->crowd) step(*s, dt);
}

// Counts who stands where, once the surface holds more agents than the neighbour search looks at.
void NavWorld::measureCrowding(const NavMeshSurface& s) {
  crowdable_ = false;
  if (agents_.size() <= kSearchItems) return;
  spots_.clear();
  for (const NavMeshAgent* a : agents_)
    if (a->surface_ == &s) spots_.push_back(Vec2(a->pos_.x, a->pos_.z));
  crowdable_ = spots_.size() > kSearchItems;
  if (crowdable_) density_.build(spots_, kCountCell);
}

// With more agents in its reach than the neighbour search looks at, the search keeps the
// nearest few of whichever 32 it meets first: a shorter reach reads fewer far ones for less.
// Such an agent samples no avoidance either: boxed in on every side, dodging finds no way
// through, and separation with the crowd's push apart gets more agents where they go, with
// less overlap, than sampling did (measured over packed fields of wanderers). Anywhere less
// crowded, and on any surface with no more agents than the search looks at, nothing changes.
// Agents the game moves search nothing.
bool NavWorld::thinForCrowd(const NavMeshAgent& a, dtCrowdAgentParams& p) const {
  if (!crowdable_ || !a.steered()) return false;
  const float r = p.collisionQueryRange;
  const int around = density_.countAround(a.pos_.x - r, a.pos_.z - r, a.pos_.x + r, a.pos_.z + r);
  if (around <= kSearchItems) return false;
  const float shrink = std::sqrt(static_cast<float>(kCrowdedReachItems) / static_cast<float>(around));
  p.collisionQueryRange = std::max(p.radius * kCrowdedMinReachRadii, r * shrink);
  p.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
  return true;
}

// A steered agent's settings for this frame: braking toward its stop, and in a crowd, when it
// is not its turn, a glide outside the crowd's update.
void NavWorld::prepareSteered(NavMeshAgent& a, dtCrowdAgent& ag, NavSurfaceData& d, dtCrowdAgentParams& p, bool crowded,
                              float dt) {
  float top = a.isStopped ? 0 : p.maxSpeed;
  float left = 0;
  if (top > 0 && ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
    left = a.remainingDistance() - std::max(a.stoppingDistance, 0.0f);
    if (left <= 0.01f)
      top = 0;
    else if (a.autoBraking)
      top = std::min(top, std::sqrt(2 * std::max(p.maxAcceleration, 0.1f) * left));
  }
  p.maxSpeed = top;
  if (top <= 1e-4f) p.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
  // A goal in plain sight: no shortcut left to find.
  if (ag.ncorners == 1 && (ag.cornerFlags[0] & DT_STRAIGHTPATH_END)) p.updateFlags &= ~DT_CROWD_OPTIMIZE_VIS;
  a.sitsOut_ = crowded && maySitOut(a, ag, top, left, dt);
  if (!a.sitsOut_) {
    a.fullStep_ = false;
    return;
  }
  ++gliding_;
  glide(ag, d, p, dt);
  // Out of the crowd's update for this frame, like an agent the game moves.
  ag.state = DT_CROWDAGENT_STATE_INVALID;
}

void NavWorld::turnToward(NavMeshAgent& a, const Vec3& v, float dt) const {
  a.facing_ = false;
  if (!a.updateRotation || horizontalLength(v) <= 0.05f) return;
  const Quat want = math::lookRotation(v);
  const Quat from = a.transform().rotation();
  const float turn = a.angularSpeed * dt;
  // Only an agent that may glide asks whether it got there.
  a.facing_ = crowdable_ && math::angle(from, want) <= turn;
  a.transform().setRotation(math::rotateTowards(from, want, turn));
  // Turning in place moves no position: still as written.
  a.writtenVersion_ = a.transform().version();
}

void NavWorld::step(NavMeshSurface& s, float dt) {
  for (size_t i = 0; i < agents_.size(); ++i)
    if (agents_[i]->surface_ == &s) syncFromTransform(*agents_[i]);
  NavSurfaceData& d = *s.data();
  dtCrowd& crowd = *d.crowd;  // after the teleports above: placing one may have grown the crowd
  measureCrowding(s);
  for (size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent& a = *agents_[i];
    if (a.surface_ != &s) continue;
    dtCrowdAgent* ag = crowd.getEditableAgent(a.crowdIndex_);
    dtCrowdAgentParams p{};
    fillParams(a, p);
    const bool crowded = thinForCrowd(a, p);
    if (a.steered()) {
      prepareSteered(a, *ag, d, p, crowded, dt);
    } else {
      // Moved by the game: glide on a set velocity, and show others how it moves.
      if (glm::dot(a.glide_, a.glide_) > 0) {
        moveAgent(a, a.pos_ + a.glide_ * dt);
        a.glide_ = math::moveTowards(a.glide_, Vec3(0), p.maxAcceleration * dt);
        ag = crowd.getEditableAgent(a.crowdIndex_);
      }
      const Vec3 v = a.moved_ / dt;
      dtVcopy(ag->vel, fv(v));
      dtVcopy(ag->dvel, fv(v));
      // Not walking for the crowd's update: it stays in the proximity grid, so others see it
      // with this velocity, but gets no neighbour search, steering, avoidance or corridor work.
      ag->state = DT_CROWDAGENT_STATE_INVALID;
    }
    crowd.updateAgentParameters(a.crowdIndex_, &p);
  }

  crowd.update(dt, nullptr);

  for (size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent& a = *agents_[i];
    if (a.surface_ != &s) continue;
    dtCrowdAgent* ag = crowd.getEditableAgent(a.crowdIndex_);
    if (a.steered()) {
      const bool glided = a.sitsOut_;
      if (glided) ag->state = DT_CROWDAGENT_STATE_WALKING;
      a.sitsOut_ = false;
      a.pos_ = vf(ag->npos);
      a.ref_ = ag->corridor.getFirstPoly();
      a.writeTransform();
      // A glide keeps the velocity's heading: an agent already facing it has no turn to make.
      if (!(glided && a.facing_)) turnToward(a, Vec3(ag->vel[0], 0, ag->vel[2]), dt);
    } else {
      // Others avoid it, but the crowd does not push it.
      ag->state = DT_CROWDAGENT_STATE_WALKING;
      ag->corridor.reset(static_cast<dtPolyRef>(a.ref_), fv(a.pos_));
      dtVcopy(ag->npos, fv(a.pos_));
      dtVset(ag->vel, 0, 0, 0);
      dtVset(ag->dvel, 0, 0, 0);
      dtVset(ag->nvel, 0, 0, 0);
    }
    a.moved_ = Vec3(0);
  }
}

}  // namespace engine

// Time-sliced steering for agents in a crowd: a crowded walking agent takes the crowd's full
// update (neighbours, steering, avoidance, corridor) on one frame in NavWorld::sliceFrames, the
// agents taking turns, and in between glides on its last velocity along the mesh. Others still
// see it in the proximity grid with that velocity.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/nav/corridor_move.h"
#include "engine/nav/nav_internal.h"

namespace engine {

bool NavWorld::maySitOut(const NavMeshAgent& a, const dtCrowdAgent& ag, float top, float left, float dt) const {
  if (a.fullStep_ || ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState != DT_CROWDAGENT_TARGET_VALID)
    return false;
  if ((frame_ + static_cast<unsigned>(a.crowdIndex_)) % std::max(sliceFrames, 1u) == 0) return false;
  // Held still (stopped, or already at its stop): the glide slows it as the full update would,
  // and its turns still let the crowd push it. Arriving: the full update makes the last steps,
  // so the agent stops where the crowd stops it.
  return top <= 1e-4f || left > 2 * std::max(a.speed, 0.0f) * dt;
}

namespace {

constexpr float kResolveShare = 0.5f * 0.7f;  // each agent's half of an overlap, times the crowd's resolve factor

// Out of overlap with the neighbours found at the last full update, as the crowd's collision
// pass pushes walking agents: half of each overlap, scaled by its resolve factor, averaged.
void pushApart(const dtCrowdAgent& ag, dtCrowd& crowd, float* to) {
  float disp[3] = {0, 0, 0};
  int n = 0;
  for (int j = 0; j < ag.nneis; ++j) {
    const dtCrowdAgent* nei = crowd.getAgent(ag.neis[j].idx);
    if (!nei || !nei->active) continue;
    float diff[3];
    dtVsub(diff, ag.npos, nei->npos);
    diff[1] = 0;
    const float reach = ag.params.radius + nei->params.radius;
    const float dist2 = dtVlenSqr(diff);
    if (dist2 > reach * reach || dist2 < 1e-8f) continue;
    const float dist = std::sqrt(dist2);
    dtVmad(disp, disp, diff, (reach - dist) * kResolveShare / dist);
    ++n;
  }
  if (n > 0) dtVmad(to, to, disp, 1.0f / static_cast<float>(n));
}

}  // namespace

void NavWorld::glide(dtCrowdAgent& ag, NavSurfaceData& d, const dtCrowdAgentParams& p, float dt) {
  // The speed the full update aims at: the braking top speed, and slower within two radii of
  // the path's end. Faster than that, it slows as the crowd's integration would, by at most
  // its acceleration.
  float want = p.maxSpeed;
  if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) {
    const float slowDown = 2 * p.radius;
    want *= std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]), slowDown) / slowDown;
  }
  const float speed = dtVlen(ag.vel);
  if (speed > want) dtVscale(ag.vel, ag.vel, std::max(want, speed - p.maxAcceleration * dt) / speed);
  if (dtVlen(ag.vel) <= 0.0001f) {
    dtVset(ag.vel, 0, 0, 0);
    return;
  }
  float to[3];
  dtVmad(to, ag.npos, ag.vel, dt);
  pushApart(ag, *d.crowd, to);
  if (moveCorridor(ag.corridor, to, *d.query, d.filter)) dtVcopy(ag.npos, ag.corridor.getPos());
}

}  // namespace engine

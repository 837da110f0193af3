#include "game/autoplay/keep_away_from_farmers.h"

#include <cmath>

#include "game/level/farmer_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"

using engine::Vec3;
namespace m = engine::math;

namespace autoplay {

namespace {

constexpr float kFleeRadius = 10;     // an angry farmer nearer than this is run from
constexpr float kSidestepRadius = 5;  // a calm one nearer than this is stepped round
constexpr float kLookAhead = 4;       // how far each candidate way is tried
constexpr int kWays = 16;

Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

bool insideField(const Vec3& p) {
  const float r = StandardLevelLogic::levelRadius * 0.85f;
  auto* level = StandardLevelLogic::_instance.get();
  if (level && level->shapeType == StandardLevelLogic::ShapeType::Square) return std::abs(p.x) < r && std::abs(p.z) < r;
  return p.x * p.x + p.z * p.z < r * r;
}

// The way round the farmers that keeps closest to the wanted one: each way is scored by how
// well it follows the wish and how far it leads from every farmer to be avoided.
Vec3 bestWay(const Vec3& here, const Vec3& wish, const Vec3* farmers, const float* weights, int count) {
  Vec3 best = wish;
  float bestScore = -1e30f;
  for (int i = 0; i < kWays; ++i) {
    const float a = static_cast<float>(i) * 2.f * m::kPi / kWays;
    const Vec3 way(std::sin(a), 0, std::cos(a));
    const Vec3 end = here + way * kLookAhead;
    float score = glm::dot(way, wish);
    for (int k = 0; k < count; ++k) {
      const float d = m::magnitude(flat(end - farmers[k]));
      score -= weights[k] * 3.f / (d + 0.5f);
    }
    if (!insideField(end)) score -= 2.f;
    if (score > bestScore) {
      bestScore = score;
      best = way;
    }
  }
  return best;
}

}  // namespace

Vec3 KeepAwayFromFarmers(const PlayerBehaviour& leader, const Vec3& target) {
  constexpr int kMost = 8;
  Vec3 near[kMost];
  float weight[kMost];
  int count = 0;
  const Vec3 here = leader.transform().position();
  auto* level = StandardLevelLogic::_instance.get();
  const bool wouldKnock = (level && level->GameplayPhazeIsPaint()) || leader.collectedPigs.size() > 5;
  for (auto& fh : StandardLevelLogic::farmers) {
    const FarmerBehaviour* f = fh.get();
    if (!f || f->finalFall || count == kMost) continue;
    const Vec3 at = f->transform().position();
    const float d = m::magnitude(flat(at - here));
    if ((f->farmerIsAngry || f->farmerIsFalled) && d < kFleeRadius) {
      near[count] = at;
      weight[count++] = 2.f;
    } else if (!f->farmerIsAngry && wouldKnock && d < kSidestepRadius) {
      near[count] = at;
      weight[count++] = 1.f;
    }
  }
  if (count == 0) return target;
  const Vec3 wish = m::normalized(flat(target - here));
  return here + bestWay(here, wish, near, weight, count) * kLookAhead;
}

}  // namespace autoplay

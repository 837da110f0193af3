#pragma once
// Private to the physics module: a dispatcher that decides pairs with a trigger by exact
// closed-form tests, without the library's collision algorithms and contact manifolds.
// A trigger pushes nothing, so all a pair of it needs is which of its colliders overlap. Pairs
// of spheres and boxes (standing alone, a body's own shape, or children of its compound) are
// tested here and their overlaps handed on as pairs of colliders; any other shape leaves the
// pair to the library. Pairs of two sleepers keep what they last found, as the library's
// contacts would.
#include <btBulletCollisionCommon.h>

#include <utility>
#include <vector>

namespace engine {

struct ColliderState;

class TriggerPairDispatcher final : public btCollisionDispatcher {
 public:
  explicit TriggerPairDispatcher(btCollisionConfiguration* config);

  // Overlapping colliders of the pairs decided here, in the last collision pass (a collider
  // may meet itself or an ignored layer: the caller filters as it does the library's contacts).
  std::vector<std::pair<ColliderState*, ColliderState*>> touches;

 private:
  static void nearPair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
};

}  // namespace engine

#pragma once
// Scene queries and physics settings of the running world. Queries write into
// caller-owned buffers and allocate nothing per call.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

inline constexpr uint32_t kAllLayers = 0xffffffffu;

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Handle<Collider> collider;
  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

// assets/settings/physics.json: gravity and the layer pairs that never collide
// nor trigger (every other pair does).
struct PhysicsSettings {
  Vec3 gravity{0, -9.81f, 0};
  std::vector<std::array<int, 2>> ignoredLayerPairs;

  template <class V>
  void reflect(V& v);
};

class Physics {
 public:
  static constexpr const char* kSettingsPath = "settings/physics.json";

  // Nearest hit along the ray within maxDistance on the layers of layerMask.
  static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                      QueryTriggers triggers = QueryTriggers::Ignore);
  // Up to capacity hits, nearest first; returns how many were written.
  static int raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                        RaycastHit* buffer, int capacity, QueryTriggers triggers = QueryTriggers::Ignore);
  // Colliders touching the sphere (up to capacity, in no particular order); returns the count.
  static int overlapSphere(const Vec3& center, float radius, uint32_t layerMask, Collider** buffer, int capacity,
                           QueryTriggers triggers = QueryTriggers::Ignore);

  // The settings every physics world uses; read from kSettingsPath on first use.
  static const PhysicsSettings& settings();
  static void applySettings(const PhysicsSettings& s);
  static void reloadSettings();  // reads kSettingsPath again (throws AssetError on bad data)
  static Vec3 gravity() { return settings().gravity; }
  static void setGravity(const Vec3& g);
  static bool layersCollide(int a, int b);
  static void ignoreLayerCollision(int a, int b, bool ignore = true);

  // Memory blocks the physics library has taken from the heap since start-up (tests and
  // benchmarks). Blocks it frees are kept for its later requests and are not counted again.
  static uint64_t libraryAllocations();
};

template <class V>
void PhysicsSettings::reflect(V& v) {
  v("gravity", gravity);
  v("ignoredLayerPairs", ignoredLayerPairs);
  if constexpr (requires { v.context(); }) {
    for (size_t i = 0; i < ignoredLayerPairs.size(); ++i)
      for (int layer : ignoredLayerPairs[i])
        if (layer < 0 || layer > 31)
          v.context().error("/ignoredLayerPairs/" + std::to_string(i), "expected layer numbers from 0 to 31");
  }
}

}  // namespace engine

/*
 * Keeps one process-wide copy of the physics settings and passes scene queries to the physics
 * world of the current World. Settings load on first use; each later change edits a copy, stores
 * it whole and has every registered physics world apply it again. Queries with no current World,
 * or one without physics, find nothing.
 */
#include "engine/physics/physics.h"

#include <filesystem>
#include <optional>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace {

std::optional<PhysicsSettings>& current() {
  static std::optional<PhysicsSettings> s;
  return s;
}

PhysicsWorld* running() {
  World* w = World::currentOrNull();
  return w ? PhysicsWorld::find(w) : nullptr;
}

void reapply() {
  PhysicsWorld::forEach([](PhysicsWorld& pw) { pw.applySettings(); });
}

}  // namespace

Transform* RaycastHit::transform() const {
  Collider* c = collider.get();
  return c ? &c->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
  Collider* c = collider.get();
  return c ? c->attachedRigidbody() : nullptr;
}

const PhysicsSettings& Physics::settings() {
  auto& s = current();
  if (!s) {
    // Defaults go in before the load, so a missing or unreadable file leaves them standing and is
    // not tried again on the next call.
    s.emplace();
    // Missing file: every layer pair collides under standard gravity.
    std::error_code ec;
    if (std::filesystem::exists(Assets::resolve(kSettingsPath), ec)) {
      try {
        s = *Assets::load<PhysicsSettings>(kSettingsPath);
      } catch (const std::exception& e) {
        Log::warning(std::string("physics settings not used: ") + e.what());
      }
    }
  }
  return *s;
}

void Physics::applySettings(const PhysicsSettings& s) {
  current() = s;
  // Each world flags all its objects to be added again at its next sync, because pairs are
  // filtered on adding; even a gravity change pays for this.
  reapply();
}

void Physics::reloadSettings() {
  // Starts from defaults, so a missing file resets everything. A load that throws leaves the
  // settings in force untouched.
  PhysicsSettings s;
  std::error_code ec;
  if (std::filesystem::exists(Assets::resolve(kSettingsPath), ec)) s = *Assets::load<PhysicsSettings>(kSettingsPath);
  applySettings(s);
}

void Physics::setGravity(const Vec3& g) {
  PhysicsSettings s = settings();
  s.gravity = g;
  applySettings(s);
}

bool Physics::layersCollide(int a, int b) {
  for (auto& p : settings().ignoredLayerPairs)
    if ((p[0] == a && p[1] == b) || (p[0] == b && p[1] == a)) return false;
  return true;
}

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
  PhysicsSettings s = settings();
  // Both orders go first, so a pair is listed once at most: ignoring (3, 5) and then (5, 3) leaves
  // only {5, 3}.
  std::erase_if(s.ignoredLayerPairs, [&](auto& p) { return (p[0] == a && p[1] == b) || (p[0] == b && p[1] == a); });
  if (ignore) s.ignoredLayerPairs.push_back({a, b});
  applySettings(s);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                      QueryTriggers triggers) {
  PhysicsWorld* pw = running();
  int n = 0;
  // With room for one hit, a nearer one replaces the one held, so the nearest remains. On a miss,
  // hit is left unwritten.
  return pw && pw->raycast(origin, direction, maxDistance, layerMask, &hit, 1, &n, triggers == QueryTriggers::Collide);
}

int Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                        RaycastHit* buffer, int capacity, QueryTriggers triggers) {
  PhysicsWorld* pw = running();
  int n = 0;
  if (pw)
    pw->raycast(origin, direction, maxDistance, layerMask, buffer, capacity, &n, triggers == QueryTriggers::Collide);
  return n;
}

int Physics::overlapSphere(const Vec3& center, float radius, uint32_t layerMask, Collider** buffer, int capacity,
                           QueryTriggers triggers) {
  PhysicsWorld* pw = running();
  return pw ? pw->overlapSphere(center, radius, layerMask, buffer, capacity, triggers == QueryTriggers::Collide) : 0;
}

}  // namespace engine

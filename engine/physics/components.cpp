/*
 * Ties colliders and bodies to the physics world: Awake registers them, OnEnable and OnDisable
 * switch whether they are wanted, and the destructor takes them out. Calls on a body simulate
 * nothing here; they store velocities, summed forces and move targets in its fields. Mesh
 * colliders take their triangles from code or from the shapes built here.
 */
#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace engine {

// ---- Collider ----

Collider::~Collider() {
  if (world_) world_->remove(this);
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }

void Collider::Awake() {
  // Registers once: a collider that already has a world is not added again.
  if (!world_) PhysicsWorld::of(World::current()).add(this);
}
void Collider::OnEnable() {
  if (world_) world_->setWanted(this, true);
}
void Collider::OnDisable() {
  if (world_) world_->setWanted(this, false);
}

// ---- MeshCollider ----

namespace {
struct Mesh {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
};

Mesh makeQuad() {
  // Both triangles are wound so that their normals point up, along +y.
  return {{{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}}, {0, 2, 1, 0, 3, 2}};
}

Mesh makeDisc() {
  constexpr int kSegments = 32;
  Mesh m;
  m.vertices.push_back({0, 0, 0});
  for (int i = 0; i < kSegments; ++i) {
    float a = 2 * math::kPi * static_cast<float>(i) / kSegments;
    m.vertices.push_back({0.5f * std::sin(a), 0, 0.5f * std::cos(a)});
  }
  // A fan around vertex 0. The modulo closes it: the last segment, i = 31, joins vertex 32 back to
  // vertex 1.
  for (int i = 0; i < kSegments; ++i) m.indices.insert(m.indices.end(), {0, 1 + i, 1 + (i + 1) % kSegments});
  return m;
}

Mesh makeBox() {
  Mesh m;
  // The bits of i pick the signs of x, y and z: vertex 5 is binary 101, so it sits at (0.5, -0.5,
  // 0.5).
  for (int i = 0; i < 8; ++i) m.vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  m.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
               2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  return m;
}

// An unknown name gets the empty mesh. The meshes are static, so the returned references stay
// valid.
const Mesh& builtinMesh(const std::string& name) {
  static const Mesh quad = makeQuad(), disc = makeDisc(), box = makeBox(), none;
  if (name == "quad") return quad;
  if (name == "disc") return disc;
  if (name == "box") return box;
  return none;
}
}  // namespace

// From here on the built-in name is ignored, even if the arrays given are empty. The raised
// version lets a reader notice the new triangles.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  custom_ = true;
  ++meshVersion_;
}
const std::vector<Vec3>& MeshCollider::vertices() const { return custom_ ? vertices_ : builtinMesh(mesh).vertices; }
const std::vector<int>& MeshCollider::indices() const { return custom_ ? indices_ : builtinMesh(mesh).indices; }

// ---- Rigidbody ----

Rigidbody::~Rigidbody() {
  if (world_) world_->remove(this);
}

void Rigidbody::Awake() {
  if (!world_) PhysicsWorld::of(World::current()).add(this);
}
void Rigidbody::OnEnable() {
  if (world_) world_->setWanted(this, true);
}
void Rigidbody::OnDisable() {
  if (world_) world_->setWanted(this, false);
}

void Rigidbody::setVelocity(const Vec3& v) {
  velocity_ = v;
  velocityDirty_ = true;
}
void Rigidbody::setAngularVelocity(const Vec3& w) {
  angularVelocity_ = w;
  angularDirty_ = true;
}

// Force and Acceleration add up in pendingForce_, while the other two modes change velocity_ at
// once, so repeated calls add up as well. With mass 2, an acceleration of 3 adds a force of 6 and
// an impulse of 10 adds a velocity of 5.
void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
  // The floor keeps the division below finite for a zero mass.
  const float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += f;
      break;
    case ForceMode::Acceleration:
      pendingForce_ += f * m;
      break;
    case ForceMode::Impulse:
      setVelocity(velocity_ + f / m);
      break;
    case ForceMode::VelocityChange:
      setVelocity(velocity_ + f);
      break;
  }
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration:  // treated as a torque: no inertia known here
      pendingTorque_ += t;
      break;
    case ForceMode::Impulse:
      // Kept apart from the torque sum, since an impulse acts once rather than over time.
      pendingTorqueImpulse_ += t;
      break;
    case ForceMode::VelocityChange:
      setAngularVelocity(angularVelocity_ + t);
      break;
  }
}

// The flag is needed because any position, the origin included, is a valid target. A later call
// replaces the earlier target.
void Rigidbody::MovePosition(const Vec3& p) {
  movePosition_ = p;
  hasMovePosition_ = true;
}
void Rigidbody::MoveRotation(const Quat& q) {
  moveRotation_ = q;
  hasMoveRotation_ = true;
}

HW_COMPONENT(BoxCollider);
HW_COMPONENT(SphereCollider);
HW_COMPONENT(CapsuleCollider);
HW_COMPONENT(MeshCollider);
HW_COMPONENT(Rigidbody);
HW_ASSET(PhysicsSettings);

}  // namespace engine

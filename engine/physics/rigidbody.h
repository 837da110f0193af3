#pragma once
// A rigid body: dynamic (moved by the simulation, written back to its transform
// after each step) or kinematic (follows its transform and pushes dynamic bodies).
// Its colliders are those on its object and on children without a body of their own.
// Angular velocities are in radians per second, as rates rather than angles.
#include <cstdint>

#include "engine/core/object.h"

namespace engine {

class PhysicsWorld;
struct BodyState;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;          // linear damping per second
  float angularDrag = 0.05f;  // angular damping per second
  bool useGravity = true;
  bool isKinematic = false;  // may be switched at any time; applied at the next step
  float maxAngularVelocity = 7.0f;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;

  ~Rigidbody() override;

  Vec3 velocity() const { return velocity_; }
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const { return angularVelocity_; }
  void setAngularVelocity(const Vec3& w);
  // Force and Acceleration act over the next step; Impulse and VelocityChange at once.
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // Moves the body to a pose at the next step (kinematic bodies sweep there, pushing others).
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void reflect(V& v) {
    v("mass", mass);
    v("drag", drag);
    v("angularDrag", angularDrag);
    v("useGravity", useGravity);
    v("isKinematic", isKinematic);
    v("maxAngularVelocity", maxAngularVelocity);
    v("freezeRotationX", freezeRotationX);
    v("freezeRotationY", freezeRotationY);
    v("freezeRotationZ", freezeRotationZ);
    v("freezePositionX", freezePositionX);
    v("freezePositionY", freezePositionY);
    v("freezePositionZ", freezePositionZ);
  }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  BodyState* state_ = nullptr;
  Vec3 velocity_{0}, angularVelocity_{0};
  bool velocityDirty_ = false, angularDirty_ = false;
  Vec3 pendingForce_{0}, pendingTorque_{0}, pendingTorqueImpulse_{0};
  bool hasMovePosition_ = false, hasMoveRotation_ = false;
  Vec3 movePosition_{0};
  Quat moveRotation_{1, 0, 0, 0};
};

}  // namespace engine

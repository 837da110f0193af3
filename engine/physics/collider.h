#pragma once
// Colliders: shapes that follow their object's transform (centre offset, lossy
// scale). A collider belongs to the nearest Rigidbody on its object or above it
// (the body's compound shape); with no body above it is static. Triggers never
// push anything: they report new overlaps through Component::OnTriggerEnter.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
struct ColliderState;

class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Mesh };

  Vec3 center{0};  // local offset of the shape from the object's pivot
  bool isTrigger = false;

  ~Collider() override;
  Kind kind() const { return kind_; }
  // The body this collider moves with: nearest Rigidbody on this object or its parents.
  Rigidbody* attachedRigidbody() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void reflect(V& v) {
    v("center", center);
    v("isTrigger", isTrigger);
  }

 protected:
  explicit Collider(Kind k) : kind_(k) {}

 private:
  friend class PhysicsWorld;
  Kind kind_;
  PhysicsWorld* world_ = nullptr;
  ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1};
  BoxCollider() : Collider(Kind::Box) {}
  template <class V>
  void reflect(V& v) {
    Collider::reflect(v);
    v("size", size);
  }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  SphereCollider() : Collider(Kind::Sphere) {}
  template <class V>
  void reflect(V& v) {
    Collider::reflect(v);
    v("radius", radius);
  }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z
  CapsuleCollider() : Collider(Kind::Capsule) {}
  template <class V>
  void reflect(V& v) {
    Collider::reflect(v);
    v("radius", radius);
    v("height", height);
    v("direction", direction);
  }
};

// A static triangle mesh. Either a built-in shape by name ("quad": 1 x 1 square
// in the xz plane; "disc": diameter 1 in the xz plane; "box": unit cube), scaled
// by the transform, or triangles given by code through setMesh.
class MeshCollider : public Collider {
 public:
  std::string mesh;
  MeshCollider() : Collider(Kind::Mesh) {}
  // Replaces the triangles (three indices per triangle, local coordinates).
  void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  // The triangles in use: those set by code, else the built-in shape named by mesh.
  const std::vector<Vec3>& vertices() const;
  const std::vector<int>& indices() const;
  uint32_t meshVersion() const { return meshVersion_; }

  template <class V>
  void reflect(V& v) {
    Collider::reflect(v);
    v("mesh", mesh);
  }

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
  uint32_t meshVersion_ = 0;
  bool custom_ = false;
};

}  // namespace engine

#pragma once
// Private to the physics module: the Bullet world behind one engine World.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/physics.h"

namespace engine {

class World;
class TriggerPairDispatcher;
struct BodyState;
struct ColliderState;

// What the filters and queries need to know about one Bullet collision object.
struct SimInfo {
  ColliderState* collider = nullptr;  // a collider standing alone (static, trigger)
  BodyState* body = nullptr;          // a body whose compound holds its solid colliders
  const void* owner = nullptr;        // colliders of one owner never meet each other
  int layer = 0;
  bool trigger = false;
  bool dynamic = false;
  bool empty = false;  // a body without solid colliders
};

struct ShapeKey {
  int kind = -1;
  float a[4] = {0, 0, 0, 0};
  uint32_t mesh = 0;
  bool operator==(const ShapeKey&) const = default;
};

struct ColliderState {
  Collider* collider = nullptr;
  Handle<Collider> handle;
  uint64_t serial = 0;
  size_t index = 0;     // in PhysicsWorld::colliders_
  bool wanted = false;  // enabled and active
  enum class Place { None, Standalone, Child } place = Place::None;
  BodyState* body = nullptr;  // compound owner when a child
  const void* owner = nullptr;
  bool trigger = false;         // as applied
  int layer = 0;                // as applied
  Transform* parent = nullptr;  // as applied: a new parent means a new body may own it
  bool readd = false;
  bool inWorld = false;
  bool stirred = false;  // came or moved since the last step (standing alone)
  bool resized = false;  // its shape was remade in place since the last step (standing alone)
  uint64_t version = ~0ull;
  Vec3 scale{1};
  Vec3 centerApplied{0};
  ShapeKey key;
  btTransform local;  // pose in the body frame when a child
  // Shape storage; the mesh shape refers to the vertex and index arrays.
  std::vector<btScalar> meshVerts;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  SimInfo info;
};

struct BodyState {
  Rigidbody* rb = nullptr;
  Handle<Rigidbody> handle;
  size_t index = 0;
  bool wanted = false;
  bool inWorld = false;
  bool compoundDirty = true;
  bool readd = true;
  bool aabbDirty = false;
  bool stirred = false;  // kinematic: came or moved since the last step
  std::vector<ColliderState*> children;
  ColliderState* direct = nullptr;  // the one child used as the body's shape, without a compound
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::unique_ptr<btRigidBody> body;
  // As applied.
  bool kinematic = false;
  float mass = 0;
  int layer = 0;
  bool gravity = true;
  float drag = -1, angularDrag = -1;
  unsigned freeze = 0;
  Vec3 gravityVec{0};
  uint64_t version = ~0ull;
  SimInfo info;
};

class PhysicsWorld {
 public:
  static PhysicsWorld& of(World& w);
  static PhysicsWorld* find(const World* w);
  static void forEach(void (*fn)(PhysicsWorld&));

  explicit PhysicsWorld(World& w);
  ~PhysicsWorld();

  void add(Collider* c);
  void remove(Collider* c);
  void setWanted(Collider* c, bool on);
  void add(Rigidbody* b);
  void remove(Rigidbody* b);
  void setWanted(Rigidbody* b, bool on);

  void step(float dt);
  // Brings Bullet up to date with transforms and fields (at most once a frame outside steps).
  void syncForQuery();
  void applySettings();

  bool raycast(const Vec3& from, const Vec3& dir, float maxDistance, uint32_t mask, RaycastHit* hits, int capacity,
               int* count, bool triggers);
  int overlapSphere(const Vec3& c, float r, uint32_t mask, Collider** out, int capacity, bool triggers);

  btDiscreteDynamicsWorld& bullet() { return *dynamics_; }

 private:
  void sync();
  void settleMovedByCode();
  void resolve();
  void detach(ColliderState& cs);
  void syncCollider(ColliderState& cs);
  void syncBody(BodyState& bs);
  void rebuildCompound(BodyState& bs);
  void releaseShapeOf(BodyState& bs, ColliderState& cs);
  void dropResizedContacts();
  void configureBody(BodyState& bs);
  void writeBack();
  void moveBox(btCollisionObject& o);
  void collectTriggers();
  void addOverlap(ColliderState* a, ColliderState* b);
  void deliverTriggers();
  void notify(const Handle<GameObject>& target, const Handle<Collider>& other);
  static bool remakesInPlace(const ColliderState& cs, const ShapeKey& key);
  void buildShape(ColliderState& cs, const ShapeKey& key);
  ShapeKey shapeKey(const ColliderState& cs) const;
  static btTransform worldPose(const ColliderState& cs);
  void maybeDie();

  World& world_;
  int hook_ = 0;
  bool stepping_ = false;
  bool syncingForStep_ = false;  // boxes of what moved wait for the step's own pass
  bool topologyDirty_ = true;
  bool wakeBodies_ = false;  // something solid came, went or moved: sleeping bodies wake
  int lastSyncFrame_ = -1;
  uint64_t nextSerial_ = 1;
  uint32_t matrix_[32];

  btDefaultCollisionConfiguration* config_ = nullptr;  // the run's one configuration (sharedConfiguration)
  std::unique_ptr<TriggerPairDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<std::unique_ptr<ColliderState>> colliders_;
  std::vector<std::unique_ptr<BodyState>> bodies_;

  struct PairKey {
    uint64_t a, b;
    auto operator<=>(const PairKey&) const = default;
  };
  struct Overlap {
    PairKey key;
    ColliderState* a;
    ColliderState* b;
  };
  struct Event {
    Handle<Collider> a, b;
  };
  std::vector<Overlap> current_;
  std::vector<PairKey> previous_, next_;
  std::vector<Event> events_;
  std::vector<ColliderState*> resized_;
};

}  // namespace engine

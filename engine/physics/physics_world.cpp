#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/layered_broadphase.h"
#include "engine/physics/library_memory.h"
#include "engine/physics/sphere_box_overlap.h"
#include "engine/physics/trigger_pairs.h"

namespace engine {
namespace {

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 gv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat gq(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

std::vector<std::pair<const World*, PhysicsWorld*>>& registry() {
  static auto* r = new std::vector<std::pair<const World*, PhysicsWorld*>>;
  return *r;
}

const SimInfo* infoOf(const btCollisionObject* o) {
  return o ? static_cast<const SimInfo*>(o->getUserPointer()) : nullptr;
}

// The collider of a Bullet object, or of one child of a body's compound shape.
ColliderState* colliderOf(const SimInfo* info, int childIndex) {
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  if (!info->body) return nullptr;
  if (info->body->direct) return info->body->direct;
  if (!info->body->compound) return nullptr;
  btCompoundShape& c = *info->body->compound;
  int n = c.getNumChildShapes();
  if (n == 0) return nullptr;
  if (childIndex < 0 || childIndex >= n) childIndex = 0;
  return static_cast<ColliderState*>(c.getChildShape(childIndex)->getUserPointer());
}

int layerOf(const ColliderState* cs) { return cs->collider->gameObject().layer & 31; }

// The broadphase group of an object is its layer's bit, its mask the layers it meets, so pairs
// of layers the matrix ignores are turned down on the proxies alone.
int groupOf(int layer) { return static_cast<int>(1u << layer); }

// Pairs that never need contacts: ignored layers, one owner, nothing that moves or triggers.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const SimInfo* a = infoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const SimInfo* b = infoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    if (a->owner == b->owner) return false;
    if (a->trigger || b->trigger) return true;
    if (a->empty || b->empty) return false;
    return a->dynamic || b->dynamic;
  }
};

// A dynamic body sleeps once it has stayed this still for the library's deactivation time
// (2 s); low, so that only a body really at rest sleeps, never one still sliding or rolling.
constexpr float kSleepLinear = 0.02f;   // metres per second
constexpr float kSleepAngular = 0.02f;  // radians per second

// The collision configuration and its pools are made once per run and shared by every
// scene's world (one at a time on the main thread), so a scene load neither allocates
// them again nor touches their memory anew. Never freed: a world may outlive statics.
btDefaultCollisionConfiguration& sharedConfiguration() {
  static auto* config = new btDefaultCollisionConfiguration();
  return *config;
}

float dampingOf(float perSecond) { return std::clamp(1.0f - std::exp(-std::max(perSecond, 0.0f)), 0.0f, 1.0f); }

}  // namespace

uint64_t Physics::libraryAllocations() { return library_memory::heapBlocks(); }

PhysicsWorld* PhysicsWorld::find(const World* w) {
  for (auto& [world, pw] : registry())
    if (world == w) return pw;
  return nullptr;
}

PhysicsWorld& PhysicsWorld::of(World& w) {
  if (PhysicsWorld* pw = find(&w)) return *pw;
  auto* pw = new PhysicsWorld(w);
  registry().push_back({&w, pw});
  return *pw;
}

void PhysicsWorld::forEach(void (*fn)(PhysicsWorld&)) {
  for (auto& entry : registry()) fn(*entry.second);
}

PhysicsWorld::PhysicsWorld(World& w) : world_(w) {
  config_ = &sharedConfiguration();
  dispatcher_ = std::make_unique<TriggerPairDispatcher>(config_);
  useSphereBoxOverlap(*dispatcher_, *config_);  // the commonest trigger pair, in closed form
  // One tree per layer: a moved object searches only the layers it meets. Leaves stretch half
  // their size ahead of a moving object, so an object that moves a little each step (a crowd of
  // triggers) is not refitted and re-queried every step.
  broadphase_ = std::make_unique<LayeredBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_);
  // Boxes of what sleeps stay as they are: whatever code moves updates its own (see sync).
  dynamics_->setForceUpdateAllAabbs(false);
  auto filter = std::make_unique<PairFilter>();
  dynamics_->getPairCache()->setOverlapFilterCallback(filter.get());
  filter_ = std::move(filter);
  applySettings();
  current_.reserve(64);
  previous_.reserve(64);
  next_.reserve(64);
  events_.reserve(64);
  resized_.reserve(64);
  PhysicsWorld* self = this;
  hook_ = w.addHook(Phase::PhysicsStep, [self] { self->step(Time::fixedDeltaTime()); });
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& cs : colliders_) {
    cs->collider->world_ = nullptr;
    cs->collider->state_ = nullptr;
    if (cs->inWorld) dynamics_->removeCollisionObject(cs->object.get());
  }
  for (auto& bs : bodies_) {
    bs->rb->world_ = nullptr;
    bs->rb->state_ = nullptr;
    if (bs->inWorld) dynamics_->removeRigidBody(bs->body.get());
  }
  colliders_.clear();
  bodies_.clear();
  dynamics_.reset();
}

void PhysicsWorld::maybeDie() {
  if (stepping_ || !colliders_.empty() || !bodies_.empty()) return;
  auto& r = registry();
  std::erase_if(r, [this](auto& e) { return e.second == this; });
  world_.removeHook(hook_);
  delete this;
}

void PhysicsWorld::applySettings() {
  const PhysicsSettings& s = Physics::settings();
  for (auto& m : matrix_) m = 0xffffffffu;
  for (auto& p : s.ignoredLayerPairs) {
    int a = p[0], b = p[1];
    if (a < 0 || a > 31 || b < 0 || b > 31) continue;
    matrix_[a] &= ~(1u << b);
    matrix_[b] &= ~(1u << a);
  }
  dynamics_->setGravity(bt(s.gravity));
  // Pairs are re-filtered by adding every object again.
  for (auto& cs : colliders_) cs->readd = true;
  for (auto& bs : bodies_) bs->readd = true;
  topologyDirty_ = true;
}

// ---- registration ----

void PhysicsWorld::add(Collider* c) {
  auto cs = std::make_unique<ColliderState>();
  cs->collider = c;
  cs->handle = Handle<Collider>(c);
  cs->serial = nextSerial_++;
  cs->index = colliders_.size();
  c->world_ = this;
  c->state_ = cs.get();
  colliders_.push_back(std::move(cs));
  topologyDirty_ = true;
}

void PhysicsWorld::remove(Collider* c) {
  ColliderState* cs = c->state_;
  c->world_ = nullptr;
  c->state_ = nullptr;
  if (cs) {
    detach(*cs);
    size_t i = cs->index;
    std::swap(colliders_[i], colliders_.back());
    colliders_[i]->index = i;
    colliders_.pop_back();
    topologyDirty_ = true;
  }
  maybeDie();
}

void PhysicsWorld::setWanted(Collider* c, bool on) {
  if (!c->state_ || c->state_->wanted == on) return;
  c->state_->wanted = on;
  topologyDirty_ = true;
  if (!on) detach(*c->state_);  // leaves the simulation at once
}

void PhysicsWorld::add(Rigidbody* b) {
  auto bs = std::make_unique<BodyState>();
  bs->rb = b;
  bs->handle = Handle<Rigidbody>(b);
  bs->index = bodies_.size();
  b->world_ = this;
  b->state_ = bs.get();
  bodies_.push_back(std::move(bs));
  topologyDirty_ = true;
}

void PhysicsWorld::remove(Rigidbody* b) {
  BodyState* bs = b->state_;
  b->world_ = nullptr;
  b->state_ = nullptr;
  if (bs) {
    wakeBodies_ = true;
    if (bs->inWorld) dynamics_->removeRigidBody(bs->body.get());
    for (ColliderState* cs : bs->children) {
      cs->place = ColliderState::Place::None;
      cs->body = nullptr;
    }
    // Colliders that stood alone next to this body (its triggers) change owner.
    for (auto& cs : colliders_)
      if (cs->owner == b) cs->owner = nullptr;
    size_t i = bs->index;
    std::swap(bodies_[i], bodies_.back());
    bodies_[i]->index = i;
    bodies_.pop_back();
    topologyDirty_ = true;
  }
  maybeDie();
}

void PhysicsWorld::setWanted(Rigidbody* b, bool on) {
  BodyState* bs = b->state_;
  if (!bs || bs->wanted == on) return;
  bs->wanted = on;
  topologyDirty_ = true;
  if (!on && bs->inWorld) {
    wakeBodies_ = true;
    dynamics_->removeRigidBody(bs->body.get());
    bs->inWorld = false;
    bs->readd = true;
  }
}

void PhysicsWorld::detach(ColliderState& cs) {
  wakeBodies_ = true;
  if (cs.inWorld) {
    dynamics_->removeCollisionObject(cs.object.get());
    cs.inWorld = false;
  }
  if (cs.place == ColliderState::Place::Child && cs.body) {
    BodyState& b = *cs.body;
    std::erase(b.children, &cs);
    releaseShapeOf(b, cs);
  }
  cs.place = ColliderState::Place::None;
  cs.body = nullptr;
  cs.readd = true;
}

// Which body (if any) owns each collider, after colliders or bodies came, went or moved in the tree.
void PhysicsWorld::resolve() {
  topologyDirty_ = false;
  for (auto& p : colliders_) {
    ColliderState& cs = *p;
    Collider& c = *cs.collider;
    auto place = ColliderState::Place::None;
    BodyState* body = nullptr;
    const void* owner = &c.gameObject();
    if (cs.wanted) {
      Rigidbody* rb = c.gameObject().getComponentInParent<Rigidbody>();
      BodyState* bs = rb && rb->world_ == this ? rb->state_ : nullptr;
      if (rb) owner = rb;
      if (rb && (!bs || !bs->wanted)) {
        place = ColliderState::Place::None;
      } else if (bs && !c.isTrigger) {
        place = ColliderState::Place::Child;
        body = bs;
      } else {
        place = ColliderState::Place::Standalone;
      }
    }
    cs.parent = c.transform().parent();
    cs.trigger = c.isTrigger;
    if (place != cs.place || body != cs.body || owner != cs.owner) {
      detach(cs);
      cs.place = place;
      cs.body = body;
      cs.owner = owner;
      cs.version = ~0ull;
      if (place == ColliderState::Place::Child) {
        body->children.push_back(&cs);
        body->compoundDirty = true;
      }
    }
  }
}

// ---- shapes ----

ShapeKey PhysicsWorld::shapeKey(const ColliderState& cs) const {
  ShapeKey k;
  const Collider* c = cs.collider;
  const Vec3 s = glm::abs(cs.scale);
  constexpr float kMin = 1e-4f;
  k.kind = static_cast<int>(c->kind());
  switch (c->kind()) {
    case Collider::Kind::Box: {
      Vec3 h = glm::max(glm::abs(static_cast<const BoxCollider*>(c)->size * s) * 0.5f, Vec3(kMin));
      k.a[0] = h.x, k.a[1] = h.y, k.a[2] = h.z;
      break;
    }
    case Collider::Kind::Sphere:
      k.a[0] = std::max(std::abs(static_cast<const SphereCollider*>(c)->radius) * std::max({s.x, s.y, s.z}), kMin);
      break;
    case Collider::Kind::Capsule: {
      auto* cap = static_cast<const CapsuleCollider*>(c);
      int d = std::clamp(cap->direction, 0, 2);
      float r = std::max(std::abs(cap->radius) * std::max(s[(d + 1) % 3], s[(d + 2) % 3]), kMin);
      float h = std::max(std::abs(cap->height) * s[d], 2 * r);
      k.a[0] = r, k.a[1] = h, k.a[2] = static_cast<float>(d);
      break;
    }
    case Collider::Kind::Mesh: {
      auto* m = static_cast<const MeshCollider*>(c);
      k.a[0] = cs.scale.x, k.a[1] = cs.scale.y, k.a[2] = cs.scale.z;
      k.mesh = m->meshVersion() ^ static_cast<uint32_t>(std::hash<std::string>{}(m->mesh));
      break;
    }
  }
  return k;
}

// A primitive of the kind and class it had is made again in its own storage: whatever points
// at the shape stays valid and no memory changes hands (a punch-scaled trigger resizes often).
bool PhysicsWorld::remakesInPlace(const ColliderState& cs, const ShapeKey& k) {
  return cs.shape && k.kind == cs.key.kind && k.kind != static_cast<int>(Collider::Kind::Mesh) &&
         (k.kind != static_cast<int>(Collider::Kind::Capsule) || k.a[2] == cs.key.a[2]);
}

namespace {

template <class S, class... Args>
S* makeShape(btCollisionShape* at, Args... args) {
  if (!at) return new S(args...);
  at->~btCollisionShape();
  return new (at) S(args...);
}

}  // namespace

void PhysicsWorld::buildShape(ColliderState& cs, const ShapeKey& k) {
  btCollisionShape* at = remakesInPlace(cs, k) ? cs.shape.release() : nullptr;
  cs.shape.reset();
  cs.meshData.reset();
  cs.key = k;
  btCollisionShape* shape = nullptr;
  switch (cs.collider->kind()) {
    case Collider::Kind::Box: {
      auto* box = makeShape<btBoxShape>(at, btVector3(k.a[0], k.a[1], k.a[2]));
      box->setMargin(std::min(0.04f, 0.25f * std::min({k.a[0], k.a[1], k.a[2]})));
      shape = box;
      break;
    }
    case Collider::Kind::Sphere:
      shape = makeShape<btSphereShape>(at, k.a[0]);
      break;
    case Collider::Kind::Capsule: {
      float r = k.a[0], cyl = k.a[1] - 2 * r;
      int d = static_cast<int>(k.a[2]);
      if (d == 0)
        shape = makeShape<btCapsuleShapeX>(at, r, cyl);
      else if (d == 2)
        shape = makeShape<btCapsuleShapeZ>(at, r, cyl);
      else
        shape = makeShape<btCapsuleShape>(at, r, cyl);
      break;
    }
    case Collider::Kind::Mesh: {
      auto* m = static_cast<const MeshCollider*>(cs.collider);
      const auto& v = m->vertices();
      const auto& idx = m->indices();
      cs.meshVerts.clear();
      cs.meshIndices.clear();
      for (const Vec3& p : v)
        for (int i = 0; i < 3; ++i) cs.meshVerts.push_back(p[i] * cs.scale[i]);
      const int nv = static_cast<int>(v.size());
      for (size_t t = 0; t + 2 < idx.size(); t += 3)
        if (idx[t] >= 0 && idx[t] < nv && idx[t + 1] >= 0 && idx[t + 1] < nv && idx[t + 2] >= 0 && idx[t + 2] < nv)
          cs.meshIndices.insert(cs.meshIndices.end(), {idx[t], idx[t + 1], idx[t + 2]});
      if (cs.meshIndices.empty()) return;
      cs.meshData = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(cs.meshIndices.size() / 3), cs.meshIndices.data(), 3 * static_cast<int>(sizeof(int)), nv,
          cs.meshVerts.data(), 3 * static_cast<int>(sizeof(btScalar)));
      shape = new btBvhTriangleMeshShape(cs.meshData.get(), true);
      break;
    }
  }
  shape->setUserPointer(&cs);
  cs.shape.reset(shape);
}

// The collider's world pose: its transform's rotation and centre (a transform keeps its world
// matrix until its chain changes, so colliders of one parent multiply the parent out once).
btTransform PhysicsWorld::worldPose(const ColliderState& cs) {
  const Transform& t = cs.collider->transform();
  return btTransform(bt(t.rotation()), bt(t.transformPoint(cs.collider->center)));
}

// ---- synchronisation ----

void PhysicsWorld::syncForQuery() {
  if (topologyDirty_ || lastSyncFrame_ != Time::frameCount()) sync();
}

void PhysicsWorld::sync() {
  lastSyncFrame_ = Time::frameCount();
  for (auto& p : colliders_) {
    ColliderState& cs = *p;
    if (!cs.wanted) continue;
    if (cs.collider->isTrigger != cs.trigger || cs.collider->transform().parent() != cs.parent) topologyDirty_ = true;
  }
  for (auto& p : bodies_) {
    Rigidbody& rb = *p->rb;
    if (rb.hasMovePosition_) rb.transform().setPosition(rb.movePosition_);
    if (rb.hasMoveRotation_) rb.transform().setRotation(rb.moveRotation_);
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
  }
  if (topologyDirty_) resolve();
  for (auto& p : colliders_)
    if (p->place != ColliderState::Place::None) syncCollider(*p);
  for (auto& p : bodies_) syncBody(*p);
  dropResizedContacts();
  // A solid that came, went or moved may have held a sleeping body up: wake them all.
  if (wakeBodies_) {
    for (auto& p : bodies_)
      if (p->inWorld && !p->kinematic) p->body->activate(true);
    wakeBodies_ = false;
  }
}

void PhysicsWorld::syncCollider(ColliderState& cs) {
  Collider& c = *cs.collider;
  const Transform& t = c.transform();
  const bool moved = t.version() != cs.version || c.center != cs.centerApplied;
  if (moved) cs.scale = t.lossyScale();
  const ShapeKey key = shapeKey(cs);
  const bool reshaped = !cs.shape || !(key == cs.key);
  // A collider standing alone in the world keeps its place when its shape is remade in place.
  bool resizedInWorld = false;
  if (reshaped) {
    resizedInWorld = cs.place == ColliderState::Place::Standalone && cs.inWorld && !cs.readd && remakesInPlace(cs, key);
    if (cs.place == ColliderState::Place::Child) releaseShapeOf(*cs.body, cs);
    buildShape(cs, key);
    if (cs.place == ColliderState::Place::Child) cs.body->compoundDirty = true;
    if (!resizedInWorld) cs.readd = true;
  }
  cs.version = t.version();
  cs.centerApplied = c.center;

  if (cs.place == ColliderState::Place::Child) {
    if (!moved && !reshaped) return;
    BodyState& b = *cs.body;
    const Transform& bt_ = b.rb->transform();
    if (&bt_ == &t) {
      cs.local = btTransform(btQuaternion::getIdentity(), bt(c.center * cs.scale));
    } else {
      btTransform body(bt(bt_.rotation()), bt(bt_.position()));
      cs.local = body.inverse() * worldPose(cs);
    }
    if (b.direct == &cs) {
      if (!(cs.local == btTransform::getIdentity())) b.compoundDirty = true;
    } else if (!b.compoundDirty && b.compound && cs.shape) {
      btCompoundShape& comp = *b.compound;
      for (int i = 0; i < comp.getNumChildShapes(); ++i)
        if (comp.getChildShape(i) == cs.shape.get()) {
          comp.updateChildTransform(i, cs.local, false);
          b.aabbDirty = true;
          break;
        }
    }
    return;
  }

  // Standing alone: static solid or trigger.
  const int layer = layerOf(&cs);
  if (layer != cs.layer) cs.readd = true;
  if (!cs.shape) {
    if (cs.inWorld) dynamics_->removeCollisionObject(cs.object.get());
    cs.inWorld = false;
    return;
  }
  if (!cs.object) cs.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *cs.object;
  if (moved || cs.readd) o.setWorldTransform(worldPose(cs));
  if (cs.readd) {
    if (cs.inWorld) dynamics_->removeCollisionObject(&o);
    o.setCollisionShape(cs.shape.get());
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                        (cs.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    cs.stirred = true;
    if (!cs.trigger) wakeBodies_ = true;
    cs.layer = layer;
    cs.info = SimInfo{&cs, nullptr, cs.owner ? cs.owner : &c.gameObject(), layer, cs.trigger, false, false};
    o.setUserPointer(&cs.info);
    dynamics_->addCollisionObject(&o, groupOf(layer), static_cast<int>(matrix_[layer]));
    cs.inWorld = true;
    cs.readd = false;
  } else if (moved || resizedInWorld) {
    if (resizedInWorld && !cs.resized) {
      cs.resized = true;
      resized_.push_back(&cs);
    }
    moveBox(o);
    cs.stirred = true;
    if (!cs.trigger) wakeBodies_ = true;  // a moved solid may have left a body unsupported
  }
}

// Contacts made with a collider's old shape go: its pairs get fresh ones in the next step,
// as if it had come anew. One pass over the pairs, however many colliders were resized.
void PhysicsWorld::dropResizedContacts() {
  if (resized_.empty()) return;
  btOverlappingPairCache& cache = *broadphase_->getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
  auto resized = [](const btBroadphaseProxy* p) {
    const SimInfo* info = infoOf(static_cast<const btCollisionObject*>(p->m_clientObject));
    return info && info->collider && info->collider->resized;
  };
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    if (pair.m_algorithm && (resized(pair.m_pProxy0) || resized(pair.m_pProxy1)))
      cache.cleanOverlappingPair(pair, dispatcher_.get());
  }
  for (ColliderState* cs : resized_) cs->resized = false;
  resized_.clear();
}

// Before a child's shape goes away: nothing in Bullet may point at it any more.
void PhysicsWorld::releaseShapeOf(BodyState& bs, ColliderState& cs) {
  bs.compoundDirty = true;
  if (!cs.shape) return;
  if (bs.direct == &cs) {
    if (bs.inWorld) dynamics_->removeRigidBody(bs.body.get());
    bs.inWorld = false;
    bs.readd = true;
    bs.body->setCollisionShape(bs.empty.get());
    bs.direct = nullptr;
  } else if (bs.compound) {
    bs.compound->removeChildShape(cs.shape.get());
  }
}

void PhysicsWorld::rebuildCompound(BodyState& bs) {
  btCompoundShape& comp = *bs.compound;
  while (int n = comp.getNumChildShapes()) comp.removeChildShapeByIndex(n - 1);
  bs.direct = nullptr;
  // One collider at the body's pivot is the body's shape itself: cheaper pairs, no compound.
  if (bs.children.size() == 1 && bs.children[0]->shape && bs.children[0]->local == btTransform::getIdentity()) {
    bs.direct = bs.children[0];
  } else {
    for (ColliderState* cs : bs.children)
      if (cs->shape) comp.addChildShape(cs->local, cs->shape.get());
  }
  comp.recalculateLocalAabb();
  bs.compoundDirty = false;
  bs.aabbDirty = false;
  bs.readd = true;
}

void PhysicsWorld::configureBody(BodyState& bs) {
  Rigidbody& rb = *bs.rb;
  btRigidBody& body = *bs.body;
  if (bs.inWorld) dynamics_->removeRigidBody(&body);
  const bool wasKinematic = bs.kinematic, fresh = !bs.inWorld && bs.mass == 0;
  const bool kin = rb.isKinematic;
  const float mass = std::max(rb.mass, 1e-4f);
  btCollisionShape* shape = bs.direct                              ? bs.direct->shape.get()
                            : bs.compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(bs.compound.get())
                                                                   : bs.empty.get();
  const bool hasShape = shape != bs.empty.get();
  body.setCollisionShape(shape);
  btVector3 inertia(0, 0, 0);
  if (!kin) {
    if (hasShape)
      shape->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (mass * 0.1f);
  }
  body.setMassProps(kin ? 0 : mass, inertia);
  body.updateInertiaTensor();
  int flags =
      body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  const Transform& t = rb.transform();
  btTransform pose(bt(t.rotation()), bt(t.position()));
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  if (kin) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else if (wasKinematic || fresh) {
    // A body that starts or is released keeps only what code gave it.
    body.setLinearVelocity(rb.velocityDirty_ ? bt(rb.velocity_) : btVector3(0, 0, 0));
    body.setAngularVelocity(rb.angularDirty_ ? bt(rb.angularVelocity_) : btVector3(0, 0, 0));
  }
  // Kinematic bodies sleep between moves (see settleMovedByCode); dynamic ones at rest.
  body.forceActivationState(ACTIVE_TAG);
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  body.setDeactivationTime(0);
  const int layer = rb.gameObject().layer & 31;
  bs.info = SimInfo{nullptr, &bs, &rb, layer, false, !kin, !hasShape};
  body.setUserPointer(&bs.info);
  dynamics_->addRigidBody(&body, groupOf(layer), static_cast<int>(matrix_[layer]));
  bs.inWorld = true;
  bs.readd = false;
  bs.kinematic = kin;
  bs.mass = mass;
  bs.layer = layer;
  bs.drag = bs.angularDrag = -1;  // applied again below
  bs.gravityVec = Vec3(NAN);
  bs.freeze = ~0u;
  bs.version = t.version();
}

void PhysicsWorld::syncBody(BodyState& bs) {
  if (!bs.wanted) return;
  Rigidbody& rb = *bs.rb;
  if (!bs.body) {
    bs.compound = std::make_unique<btCompoundShape>(false);
    bs.empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, bs.empty.get());
    bs.body = std::make_unique<btRigidBody>(ci);
  }
  // Anything code changes on a body wakes it.
  bool wake = bs.compoundDirty || bs.aabbDirty;
  if (bs.compoundDirty) rebuildCompound(bs);
  if (bs.aabbDirty) {
    if (!bs.direct) bs.compound->recalculateLocalAabb();
    bs.aabbDirty = false;
    if (bs.inWorld) moveBox(*bs.body);
  }
  btRigidBody& body = *bs.body;
  const Transform& t = rb.transform();
  const int layer = rb.gameObject().layer & 31;
  if (bs.readd || rb.isKinematic != bs.kinematic || std::max(rb.mass, 1e-4f) != bs.mass || layer != bs.layer) {
    configureBody(bs);
    wake = true;
  } else if (t.version() != bs.version) {
    wake = true;
    btTransform pose(bt(t.rotation()), bt(t.position()));
    body.setWorldTransform(pose);
    if (!bs.kinematic) body.setInterpolationWorldTransform(pose);  // a teleport, not a sweep
    moveBox(body);
  }
  bs.version = t.version();

  const bool kin = bs.kinematic;
  if (kin && wake) bs.stirred = true;
  if (rb.drag != bs.drag || rb.angularDrag != bs.angularDrag) {
    wake = true;
    body.setDamping(dampingOf(rb.drag), dampingOf(rb.angularDrag));
    bs.drag = rb.drag;
    bs.angularDrag = rb.angularDrag;
  }
  const Vec3 g = !kin && rb.useGravity ? Physics::gravity() : Vec3(0);
  if (g != bs.gravityVec) {
    wake = true;
    body.setGravity(bt(g));
    bs.gravityVec = g;
  }
  const unsigned freeze = rb.freezeRotationX | rb.freezeRotationY << 1 | rb.freezeRotationZ << 2 |
                          rb.freezePositionX << 3 | rb.freezePositionY << 4 | rb.freezePositionZ << 5;
  if (freeze != bs.freeze) {
    wake = true;
    body.setAngularFactor(btVector3(freeze & 1 ? 0 : 1, freeze & 2 ? 0 : 1, freeze & 4 ? 0 : 1));
    body.setLinearFactor(btVector3(freeze & 8 ? 0 : 1, freeze & 16 ? 0 : 1, freeze & 32 ? 0 : 1));
    bs.freeze = freeze;
  }
  if (!kin) {
    wake = wake || rb.velocityDirty_ || rb.angularDirty_ || rb.pendingForce_ != Vec3(0) ||
           rb.pendingTorque_ != Vec3(0) || rb.pendingTorqueImpulse_ != Vec3(0);
    if (wake) body.activate(true);
    if (rb.velocityDirty_) body.setLinearVelocity(bt(rb.velocity_));
    if (rb.angularDirty_) body.setAngularVelocity(bt(rb.angularVelocity_));
    if (rb.pendingForce_ != Vec3(0)) body.applyCentralForce(bt(rb.pendingForce_));
    if (rb.pendingTorque_ != Vec3(0)) body.applyTorque(bt(rb.pendingTorque_));
    if (rb.pendingTorqueImpulse_ != Vec3(0)) body.applyTorqueImpulse(bt(rb.pendingTorqueImpulse_));
    const btVector3 w = body.getAngularVelocity();
    const float maxW = std::max(rb.maxAngularVelocity, 0.0f);
    if (w.length2() > maxW * maxW) body.setAngularVelocity(w * (maxW / w.length()));
  }
  rb.velocityDirty_ = rb.angularDirty_ = false;
  rb.pendingForce_ = rb.pendingTorque_ = rb.pendingTorqueImpulse_ = Vec3(0);
}

void PhysicsWorld::writeBack() {
  for (auto& p : bodies_) {
    BodyState& bs = *p;
    if (!bs.inWorld) continue;
    Rigidbody& rb = *bs.rb;
    btRigidBody& body = *bs.body;
    if (!bs.kinematic && body.isActive()) {  // a sleeping body has not moved
      const btVector3 w = body.getAngularVelocity();
      const float maxW = std::max(rb.maxAngularVelocity, 0.0f);
      if (w.length2() > maxW * maxW) body.setAngularVelocity(w * (maxW / w.length()));
      const btTransform& x = body.getWorldTransform();
      Transform& t = rb.transform();
      t.setPositionAndRotation(gv(x.getOrigin()), gq(x.getRotation()));
      bs.version = t.version();
      for (ColliderState* cs : bs.children) cs->version = cs->collider->transform().version();
    }
    rb.velocity_ = gv(body.getLinearVelocity());
    rb.angularVelocity_ = gv(body.getAngularVelocity());
  }
}

// ---- the step and trigger reports ----

// What code moves (a collider standing alone, a kinematic body) is awake for a step only when
// it came or moved since the last one. Pairs of two sleepers are skipped and keep the contacts
// they had, which still hold since neither moved: a resting body on the ground costs nothing,
// a trigger keeps its overlaps, and anything that moves meets everything it touches.
void PhysicsWorld::settleMovedByCode() {
  for (auto& p : colliders_) {
    ColliderState& cs = *p;
    if (!cs.inWorld || cs.place != ColliderState::Place::Standalone) continue;
    cs.object->forceActivationState(cs.stirred ? ACTIVE_TAG : ISLAND_SLEEPING);
    cs.stirred = false;
  }
  for (auto& p : bodies_) {
    BodyState& bs = *p;
    if (!bs.inWorld || !bs.kinematic) continue;
    bs.body->forceActivationState(bs.stirred ? ACTIVE_TAG : ISLAND_SLEEPING);
    bs.stirred = false;
  }
}

// What code moved is awake in the step that follows, and the step boxes every awake object
// anew: the sync before a step leaves the broadphase to that pass.
void PhysicsWorld::moveBox(btCollisionObject& o) {
  if (!syncingForStep_) dynamics_->updateSingleAabb(&o);
}

void PhysicsWorld::step(float dt) {
  if (dt <= 0) return;
  stepping_ = true;
  syncingForStep_ = true;
  sync();
  syncingForStep_ = false;
  settleMovedByCode();
  dispatcher_->touches.clear();
  dynamics_->stepSimulation(dt, 0, dt);
  writeBack();
  collectTriggers();
  deliverTriggers();
  stepping_ = false;
  maybeDie();
}

void PhysicsWorld::collectTriggers() {
  current_.clear();
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const SimInfo* a = infoOf(m->getBody0());
    const SimInfo* b = infoOf(m->getBody1());
    if (!a || !b || !(a->trigger || b->trigger)) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() <= 0) addOverlap(colliderOf(a, pt.m_index0), colliderOf(b, pt.m_index1));
    }
  }
  for (const auto& [a, b] : dispatcher_->touches) addOverlap(a, b);
  std::sort(current_.begin(), current_.end(), [](const Overlap& x, const Overlap& y) { return x.key < y.key; });
  next_.clear();
  events_.clear();
  size_t k = 0;
  for (size_t i = 0; i < current_.size(); ++i) {
    const Overlap& o = current_[i];
    if (i > 0 && current_[i - 1].key == o.key) continue;
    next_.push_back(o.key);
    while (k < previous_.size() && previous_[k] < o.key) ++k;
    if (k < previous_.size() && previous_[k] == o.key) continue;
    events_.push_back({o.a->handle, o.b->handle});
  }
  previous_.swap(next_);
}

// A pair of two colliders on layers that meet, once: the points of one pair mostly name the
// same two colliders (duplicates further apart go once the overlaps are sorted).
void PhysicsWorld::addOverlap(ColliderState* ca, ColliderState* cb) {
  if (!ca || !cb || ca == cb) return;
  if (!((matrix_[layerOf(ca)] >> layerOf(cb)) & 1u)) return;
  if (cb->serial < ca->serial) std::swap(ca, cb);
  const PairKey key{ca->serial, cb->serial};
  if (!current_.empty() && current_.back().key == key) return;
  current_.push_back({key, ca, cb});
}

void PhysicsWorld::deliverTriggers() {
  for (size_t i = 0; i < events_.size(); ++i) {
    const Event ev = events_[i];
    Collider* a = ev.a.get();
    Collider* b = ev.b.get();
    // A collider switched off or destroyed by an earlier report in this step reports nothing more.
    if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
    Handle<GameObject> ga(&a->gameObject()), gb(&b->gameObject());
    notify(ga, ev.b);
    notify(gb, ev.a);
  }
}

void PhysicsWorld::notify(const Handle<GameObject>& target, const Handle<Collider>& other) {
  GameObject* go = target.get();
  if (!go) return;
  const size_t n = go->components().size();
  for (size_t i = 0; i < n; ++i) {
    go = target.get();
    Collider* o = other.get();
    if (!go || !o || i >= go->components().size()) return;
    Component* c = go->components()[i].get();
    if (!c->isActiveAndEnabled()) continue;
    guarded("OnTriggerEnter", c, [&] { c->OnTriggerEnter(*o); });
  }
}

// ---- queries ----

namespace {

struct RayCollector : btCollisionWorld::RayResultCallback {
  float length = 0;
  uint32_t mask = kAllLayers;
  bool triggers = false;
  RaycastHit* hits = nullptr;
  int capacity = 0;
  int count = 0;
  btVector3 from, to;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const SimInfo* info = infoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!info || (info->trigger && !triggers)) return false;
    if (info->collider) return (mask >> layerOf(info->collider)) & 1u;
    return !info->empty;  // a body's children are tested one by one
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const SimInfo* info = infoOf(r.m_collisionObject);
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    ColliderState* cs = colliderOf(info, child);
    if (!cs || !((mask >> layerOf(cs)) & 1u)) return m_closestHitFraction;
    const float distance = r.m_hitFraction * length;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Collider* c = cs->collider;
    // One hit per collider: the nearest.
    int pos = -1;
    for (int i = 0; i < count; ++i)
      if (hits[i].collider.rawId() == c->id()) pos = i;
    if (pos >= 0) {
      if (hits[pos].distance <= distance) return m_closestHitFraction;
    } else if (count < capacity) {
      pos = count++;
    } else {
      if (hits[capacity - 1].distance <= distance) return m_closestHitFraction;
      pos = capacity - 1;
    }
    while (pos > 0 && hits[pos - 1].distance > distance) {
      hits[pos] = hits[pos - 1];
      --pos;
    }
    RaycastHit& h = hits[pos];
    h.point = gv(from.lerp(to, r.m_hitFraction));
    h.normal = gv(n.safeNormalize());
    h.distance = distance;
    h.collider = Handle<Collider>(c);
    m_collisionObject = r.m_collisionObject;
    if (count == capacity) m_closestHitFraction = hits[capacity - 1].distance / length;
    return m_closestHitFraction;
  }
};

struct SphereCollector : btCollisionWorld::ContactResultCallback {
  uint32_t mask = kAllLayers;
  Collider** out = nullptr;
  int capacity = 0;
  int count = 0;
  const btCollisionObject* probe = nullptr;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0 || count >= capacity) return 0;
    const bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = probeFirst ? w1 : w0;
    // The wrapper of a compound child carries the child's shape.
    const SimInfo* info = infoOf(other->getCollisionObject());
    ColliderState* cs = info && info->collider ? info->collider : nullptr;
    if (!cs && info && info->body) {
      if (auto* s = static_cast<ColliderState*>(other->getCollisionShape()->getUserPointer()))
        cs = s;
      else
        cs = colliderOf(info, probeFirst ? index1 : index0);
    }
    if (!cs || !((mask >> layerOf(cs)) & 1u)) return 0;
    for (int i = 0; i < count; ++i)
      if (out[i] == cs->collider) return 0;
    out[count++] = cs->collider;
    return 0;
  }
};

}  // namespace

bool PhysicsWorld::raycast(const Vec3& from, const Vec3& dir, float maxDistance, uint32_t mask, RaycastHit* hits,
                           int capacity, int* count, bool triggers) {
  *count = 0;
  const float len = glm::length(dir);
  if (capacity <= 0 || !(len > 0) || !(maxDistance > 0)) return false;
  syncForQuery();
  const float dist = std::min(maxDistance, 1e5f);
  RayCollector rc;
  rc.from = bt(from);
  rc.to = bt(from + dir / len * dist);
  rc.length = dist;
  rc.mask = mask;
  rc.triggers = triggers;
  rc.hits = hits;
  rc.capacity = capacity;
  dynamics_->rayTest(rc.from, rc.to, rc);
  *count = rc.count;
  return rc.count > 0;
}

int PhysicsWorld::overlapSphere(const Vec3& c, float r, uint32_t mask, Collider** out, int capacity, bool triggers) {
  if (capacity <= 0 || !(r > 0)) return 0;
  syncForQuery();
  btSphereShape sphere(r);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(c)));
  SphereCollector sc;
  sc.mask = mask;
  sc.out = out;
  sc.capacity = capacity;
  sc.probe = &probe;
  const btVector3 lo = bt(c - Vec3(r)), hi = bt(c + Vec3(r));
  btCollisionObjectArray& objs = dynamics_->getCollisionObjectArray();
  for (int i = 0; i < objs.size() && sc.count < capacity; ++i) {
    btCollisionObject* o = objs[i];
    const SimInfo* info = infoOf(o);
    if (!info || info->empty || (info->trigger && !triggers)) continue;
    if (info->collider && !((mask >> layerOf(info->collider)) & 1u)) continue;
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (!p || !TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax)) continue;
    dynamics_->contactPairTest(&probe, o, sc);
  }
  return sc.count;
}

}  // namespace engine

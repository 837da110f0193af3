/*
 * Gives objects reusable identity slots, keeps the transform tree, and drives component callbacks
 * as objects become active or inactive. Transform setters raise a version counter, and the cached
 * matrices and rotations are rebuilt when read at a different version. Activity flows down the
 * tree through refreshActive(), which hands waking objects to World and calls OnDisable itself for
 * those going quiet. Scheduling and awakening need a current World.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/guard.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/timers.h"
#include "engine/core/world.h"

namespace engine {
ObjectTable gObjectTable;

namespace {
// Owns the slots and the list of free indices. gObjectTable is a bare pointer and count into
// slots, so it must be republished whenever the vector may have moved.
struct Table {
  std::vector<ObjectSlot> slots{1};  // slot 0 is never used
  std::vector<uint32_t> free;
  // Keeps the inline view in step after the list grows.
  void publish() { gObjectTable = {slots.data(), static_cast<uint32_t>(slots.size())}; }
};
Table& table() {
  static Table* t = [] {
    auto* made = new Table;  // never freed: objects may outlive every other static
    made->publish();
    return made;
  }();
  return *t;
}
}  // namespace

// Reuses the most recently freed slot before growing the list. The id pairs the index with the
// slot's current generation.
Object::Object() {
  Table& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
    t.publish();
  }
  t.slots[index].obj = this;
  id_ = {index, t.slots[index].generation};
}

Object::~Object() {
  Table& t = table();
  ObjectSlot& s = t.slots[id_.index];
  s.obj = nullptr;
  // Raising the generation makes ids held for the dead object differ from those of the slot's next
  // user. On wrapping round, 0 is skipped.
  if (++s.generation == 0) s.generation = 1;
  t.free.push_back(id_.index);
}

// ---- Transform ----

void Transform::touch() { ++version_; }

// Moves this transform to another parent, or to the top level for null. The world pose is read
// before any link changes, because afterwards it would be computed through the new parent. An
// object in the world is either in its parent's child list or among the world's roots, so both
// sides are updated.
void Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  const uint64_t before = version();
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  World* world = World::currentOrNull();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (world && owner_->inWorld_) {
    world->removeRoot(owner_);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (world && owner_->inWorld_) {
    world->addRoot(owner_);
  }
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    // Divides out the new parent's scale per axis: world scale 6 under a parent of 2 becomes local
    // 3. On an axis where the parent's scale is 0, the world value is kept instead of dividing by
    // zero.
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // A new chain of parents may sum lower: lift the own counter so the version still grows.
  if (const uint64_t now = version(); now <= before) version_ += before - now;
  touch();
  // Runs last, so callbacks set off by the change see the finished links and pose.
  owner_->refreshActive(parent_ ? parent_->owner_->activeInHierarchy_ : owner_->inWorld_);
}

// Walks down one name per slash-separated part, taking the first child that matches. Empty parts
// and "." stay where they are, so "a//b" equals "a/b" and an empty path returns this transform.
// ".." has no special meaning.
Transform* Transform::find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty() && part != ".") {
      const Transform* next = nullptr;
      for (Transform* c : cur->children_)
        if (c->owner_->name == part) {
          next = c;
          break;
        }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  touch();
}
void Transform::setLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  touch();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  touch();
}
Vec3 Transform::localEulerAngles() const { return math::eulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const Vec3& d) { setLocalRotation(math::euler(d)); }

// Rebuilds the matrix if the version moved since the last call, going up through the parents,
// whose own caches are refreshed on the way. The reference shows later values once the matrix is
// rebuilt, so copy it to keep a snapshot.
const Mat4& Transform::worldMatrix() const {
  const uint64_t v = version();
  if (v != worldAt_) {
    const Mat4 m = math::trs(localPosition_, localRotation_, localScale_);
    world_ = parent_ ? parent_->worldMatrix() * m : m;
    worldAt_ = v;
  }
  return world_;
}
const Mat4& Transform::worldInverseMatrix() const {
  const uint64_t v = version();
  if (v != inverseAt_) {
    worldInverse_ = glm::inverse(worldMatrix());
    inverseAt_ = v;
  }
  return worldInverse_;
}
Mat4 Transform::localToWorld() const { return worldMatrix(); }
Mat4 Transform::worldToLocal() const { return worldInverseMatrix(); }

Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }
Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  const uint64_t v = version();
  if (v != rotationAt_) {
    worldRotation_ = parent_->rotation() * localRotation_;
    rotationAt_ = v;
  }
  return worldRotation_;
}
Vec3 Transform::eulerAngles() const { return math::eulerAngles(rotation()); }
// Multiplies scales per axis and ignores rotation, so it is approximate when a rotated child sits
// under an unevenly scaled parent.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(const Vec3& p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  touch();
}
void Transform::setRotation(const Quat& q) {
  // Solves world = parent * local for local, hence the parent's inverse on the left.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  touch();
}
void Transform::setEulerAngles(const Vec3& d) { setRotation(math::euler(d)); }
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  setPosition(p);
  setRotation(q);
}

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }
// Multiplying on the right turns about the object's own axes, not the parent's.
void Transform::rotate(const Vec3& e) { setLocalRotation(localRotation_ * math::euler(e)); }
void Transform::lookAt(const Vec3& p, const Vec3& up) {
  Vec3 d = p - position();
  // A target at the object's own position gives no direction, so the rotation is left alone.
  if (glm::dot(d, d) > 1e-12f) setRotation(math::lookRotation(d, up));
}

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(worldMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldInverseMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

// ---- GameObject ----

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(this) {}

GameObject::~GameObject() {
  // Children go with their parent.
  auto kids = transform_.children_;
  // Walks a copy, so changes to children_ during the deletes cannot upset the loop. Each child is
  // detached first and no longer points at a parent being destroyed. The children go before this
  // object's own components.
  for (Transform* c : kids) {
    c->parent_ = nullptr;
    delete &c->gameObject();
  }
  components_.clear();
}

// Takes ownership and sets owner, type and callbacks before awaken() can run, since awakening may
// depend on them. The type is looked up by the object's dynamic class unless it was already set.
void GameObject::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component& ref = *c;
  if (!c->type_) c->type_ = Registry::component(std::type_index(typeid(ref)));
  if (c->type_) c->callbacks_ = c->type_->callbacks;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (inWorld_ && activeInHierarchy_) World::current().awaken(this);
  (void)raw;
}

Component* GameObject::componentByTypeName(const std::string& typeName) const {
  for (auto& c : components_)
    if (c->type_ && c->type_->name == typeName) return c.get();
  return nullptr;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent_;
  // A root has no parent to ask, so being in the world counts as its parent being active.
  refreshActive(p ? p->owner_->activeInHierarchy_ : inWorld_);
}

// Acts only when the effective state changes. The new state is stored before any callback runs, so
// callbacks already see it. An already inactive child ends the descent, leaving its branch
// untouched.
void GameObject::refreshActive(bool parentActive) {
  if (!inWorld_) return;
  bool now = parentActive && activeSelf_ && !destroyed_;
  bool was = activeInHierarchy_;
  if (now == was) {
    return;
  }
  activeInHierarchy_ = now;
  World& w = World::current();
  if (now) {
    w.awaken(this);
  } else {
    for (auto& c : components_) {
      // Pairs OnDisable with an earlier OnEnable: a component that never had the first does not
      // get the second.
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        guarded("OnDisable", c.get(), [&] { c->OnDisable(); });
      }
      // Routines stop for disabled components too, as those may still have some running.
      w.routines().stopAll(c.get());
    }
  }
  // Children follow; a child's own awakening happens inside awaken() above.
  if (!now)
    for (Transform* ch : transform_.children_) ch->owner_->refreshActive(false);
}

// ---- Component ----

Component::~Component() = default;

// An unregistered component falls back to the language's own type name, which varies by compiler.
std::string Component::typeName() const {
  const Component& self = *this;
  return type_ ? type_->name : typeid(self).name();
}

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Outside an active, awoken object only the flag changes, and no callback runs here.
  if (!owner_ || !owner_->inWorld_ || !owner_->activeInHierarchy_ || !awoken_) return;
  World& w = World::current();
  if (e && !enabledCalled_) {
    enabledCalled_ = true;
    guarded("OnEnable", this, [&] { OnEnable(); });
    if (!started_) w.registerCallbacks(this);
  } else if (!e && enabledCalled_) {
    // Cleared before the callback, so a nested setEnabled() call cannot run OnDisable twice.
    // Unlike deactivating the object, this path does not itself stop routines.
    enabledCalled_ = false;
    guarded("OnDisable", this, [&] { OnDisable(); });
  }
}

// Looks the method up by name in the registered type; false means the type or the method is
// unknown and nothing ran.
bool Component::invokeMethod(const std::string& method) {
  if (!type_) return false;
  auto it = type_->methods.find(method);
  if (it == type_->methods.end()) return false;
  it->second(*this);
  return true;
}

// Routines and timers live in the current World and are keyed by this component, which is how the
// stop and cancel calls find them.
RoutineHandle Component::startRoutine(Routine r) { return World::current().routines().start(this, std::move(r)); }
void Component::stopRoutine(RoutineHandle h) { World::current().routines().stop(h); }
void Component::stopAllRoutines() { World::current().routines().stopAll(this); }
void Component::invoke(const std::string& m, float d) { World::current().timers().invoke(this, m, d); }
void Component::invokeRepeating(const std::string& m, float d, float r) {
  World::current().timers().invokeRepeating(this, m, d, r);
}
void Component::cancelInvoke(const std::string& m) { World::current().timers().cancel(this, m); }
bool Component::isInvoking(const std::string& m) const { return World::current().timers().isInvoking(this, m); }

}  // namespace engine

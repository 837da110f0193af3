#pragma once
// The object model: game objects with transforms and ordered components, and
// generation-checked handles that read as none once their target is gone.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Object;
class GameObject;
class Component;
class Collider;
class World;
struct ComponentType;
class Routine;
struct RoutineHandle;

// The component as a T, or null: dynamic_cast, answered from a table for registered types.
template <class T>
T* componentAs(Component* c);
// The registered type's place in the order of registration (see Registry).
size_t componentTypeIndex(const ComponentType* type);

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  bool operator==(const ObjectId&) const = default;
};

// The table handles are checked against: per index the live object and its generation.
// Read inline by every handle dereference; object.cpp alone writes it.
struct ObjectSlot {
  Object* obj = nullptr;
  uint32_t generation = 1;  // never 0, so an id of generation 0 matches no slot
};
struct ObjectTable {
  const ObjectSlot* slots = nullptr;
  uint32_t size = 0;
};
extern ObjectTable gObjectTable;

// Base of everything a handle can point at.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ObjectId id() const { return id_; }
  static Object* lookup(ObjectId id) {
    const ObjectTable& t = gObjectTable;
    if (id.index >= t.size) return nullptr;
    const ObjectSlot& s = t.slots[id.index];
    return s.generation == id.generation ? s.obj : nullptr;
  }

 private:
  ObjectId id_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  // engine::Object::id by its full name: a component may declare an `id`, or an `Object`, of its own.
  Handle(const T* obj) : id_(obj ? obj->engine::Object::id() : ObjectId{}) {}
  Handle(const T& obj) : id_(obj.engine::Object::id()) {}
  template <class U>
  requires std::is_base_of_v<T, U> Handle(const Handle<U>& other) : id_(other.rawId()) {}

  T* get() const { return static_cast<T*>(Object::lookup(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { id_ = {}; }
  ObjectId rawId() const { return id_; }

 private:
  template <class U>
  friend Handle<U> handle_cast(ObjectId id);
  ObjectId id_;
};

template <class U>
Handle<U> handle_cast(ObjectId id) {
  Handle<U> h;
  h.id_ = id;
  return h;
}

class TemplateBuilder;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const { return parent_; }
  // Keeps the world pose when worldPositionStays, else keeps the local pose.
  void setParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int i) const { return children_[i]; }
  const std::vector<Transform*>& children() const { return children_; }
  Transform* find(const std::string& path) const;  // "A/B/C" below this transform
  Transform* root();
  int siblingIndex() const;

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(const Vec3& degrees);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setEulerAngles(const Vec3& degrees);
  void setPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;
  void translate(const Vec3& worldOffset) { setPosition(position() + worldOffset); }
  void rotate(const Vec3& eulerDegrees);  // in local space
  void lookAt(const Vec3& worldPoint, const Vec3& up = Vec3(0, 1, 0));

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const;
  Vec3 inverseTransformDirection(const Vec3& d) const;

  // Grows with every pose change of this transform or any parent; colliders and
  // renderers compare it. The sum of the chain's own counters: a change costs O(1),
  // however many objects hang below.
  uint64_t version() const { return parent_ ? version_ + parent_->version() : version_; }

 private:
  friend class GameObject;
  friend class World;
  friend class TemplateBuilder;
  void touch();
  const Mat4& worldMatrix() const;
  const Mat4& worldInverseMatrix() const;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  uint64_t version_ = 0;
  // The world matrix and its inverse as of the version() they were made at: poses are read far
  // more often than they change, and a chain of parents multiplies out once per change.
  static constexpr uint64_t kNotMade = ~uint64_t{0};
  mutable Mat4 world_{1};
  mutable Mat4 worldInverse_{1};
  mutable uint64_t worldAt_ = kNotMade;
  mutable uint64_t inverseAt_ = kNotMade;
  // The world rotation likewise (a child's only; a root's is its local rotation).
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable uint64_t rotationAt_ = kNotMade;
};

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  std::string name;
  int layer = 0;
  std::string tag;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // Adds a component of type T (registered or not) and runs its Awake when active.
  template <class T>
  T* addComponent() {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  void attach(std::unique_ptr<Component> c);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  // The same, appended to a list the caller keeps (no allocation once it has room).
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* componentByTypeName(const std::string& typeName) const;

  bool destroyed() const { return destroyed_; }
  bool survivesSceneLoad() const { return dontDestroy_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend class TemplateBuilder;
  void refreshActive(bool parentActive);
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set once placed in the world
  bool destroyed_ = false;
  bool dontDestroy_ = false;
  bool inWorld_ = false;
};

// Flags of the callbacks a component type overrides; the frame visits only those.
enum CallbackBits : uint32_t {
  kCbUpdate = 1,
  kCbFixedUpdate = 2,
  kCbLateUpdate = 4,
  kCbOnGUI = 8,
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  const std::string& name() const { return owner_->name; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && awoken_; }

  // Whether Update and LateUpdate still run while the world is paused (the overlay that
  // paused it). Everything else waits.
  bool runsWhilePaused = false;

  // Name of the registered type, or the C++ name for unregistered ones.
  const ComponentType* type() const { return type_; }
  std::string typeName() const;

  template <class T>
  T* getComponent() const {
    return owner_->getComponent<T>();
  }

  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnDestroy() {}
  virtual void OnGUI() {}

  // A component the scene cannot do without (a scene's manager): an exception
  // escaping its Awake or Start is fatal to the run (World::fatalError) instead of
  // a warning that leaves a scene which never gets going.
  virtual bool essential() const { return false; }

  // Calls a registered method by name; false when the type has no such method.
  bool invokeMethod(const std::string& method);

  // Routines and by-name timers owned by this component.
  RoutineHandle startRoutine(Routine r);
  void stopRoutine(RoutineHandle h);
  void stopAllRoutines();
  void invoke(const std::string& method, float delay);
  void invokeRepeating(const std::string& method, float delay, float rate);
  void cancelInvoke(const std::string& method = {});
  bool isInvoking(const std::string& method = {}) const;

 private:
  friend class GameObject;
  friend class World;
  friend class TemplateBuilder;
  GameObject* owner_ = nullptr;
  const ComponentType* type_ = nullptr;
  uint32_t callbacks_ = kCbUpdate | kCbFixedUpdate | kCbLateUpdate | kCbOnGUI;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable has run without a matching OnDisable
  bool listed_ = false;         // placed in the frame's callback lists
  bool destroyed_ = false;
};

// Every object of a registered type is of that type's class, so whether it is a T is
// one answer per type: worked out by the first dynamic_cast and kept (0 not yet known,
// 1 a T, -1 not). Walks over large trees ask this for every component they pass.
template <class T>
T* componentAs(Component* c) {
  if constexpr (requires { static_cast<T*>(c); }) {
    constexpr size_t kKnownTypes = 512;
    static std::array<std::atomic<signed char>, kKnownTypes> known{};
    const size_t i = c->type() ? componentTypeIndex(c->type()) : kKnownTypes;
    if (i < kKnownTypes) {
      signed char k = known[i].load(std::memory_order_relaxed);
      if (!k) known[i].store(k = dynamic_cast<T*>(c) ? 1 : -1, std::memory_order_relaxed);
      return k > 0 ? static_cast<T*>(c) : nullptr;
    }
  }
  return dynamic_cast<T*>(c);
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (Transform* c : transform_.children())
    if (auto* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  getComponentsInChildren(out, includeInactive);
  return out;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& c : components_)
    if (auto* t = componentAs<T>(c.get())) out.push_back(t);
  for (Transform* c : transform_.children()) c->gameObject().getComponentsInChildren(out, includeInactive);
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine

#pragma once
// Registered component and asset types: creation by name, field reading from
// designer data, methods callable by name (timers, buttons, animation events) and
// the checks of those calls.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/field_list.h"
#include "engine/core/object.h"

namespace engine {

class FieldReader;
class TreeCheck;

struct ComponentType {
  std::string name;
  std::type_index cpp{typeid(void)};
  size_t size = 0;  // sizeof the component class
  std::function<std::unique_ptr<Component>()> create;
  std::function<void(Component&, FieldReader&)> read;
  // Lists the component's fields for tools that show and edit them (see field_list.h).
  void (*list)(Component&, FieldList&) = nullptr;
  uint32_t callbacks = 0;
  std::unordered_map<std::string, std::function<void(Component&)>> methods;
  // Checks the component's own calls by name once its tree is built (see tree_check.h).
  std::function<void(const Component&, TreeCheck&)> check;
  // Reads its object's transform only to draw it: where nothing draws, a pose written to
  // a part that holds only such components is seen by nobody.
  bool drawOnly = false;
  size_t index = SIZE_MAX;  // its place in the order of registration, once registered
};

struct AssetType {
  std::string name;
  std::type_index cpp{typeid(void)};
  std::function<std::shared_ptr<void>()> create;
  std::function<void(void*, FieldReader&)> read;
};

class Registry {
 public:
  static const ComponentType* component(const std::string& name);
  static const ComponentType* component(std::type_index t);
  static const AssetType* asset(const std::string& name);
  static const AssetType* asset(std::type_index t);
  static ComponentType& addComponent(ComponentType t);
  static AssetType& addAsset(AssetType t);
  static std::vector<std::string> componentNames();
};

// Lists the methods a component offers by name:
//   static void methods(MethodTable<MyType>& m) { m("LoadAd", &MyType::LoadAd); }
template <class T>
class MethodTable {
 public:
  explicit MethodTable(ComponentType& type) : type_(type) {}
  void operator()(const char* name, void (T::*fn)()) {
    type_.methods[name] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
  }

 private:
  ComponentType& type_;
};

template <class T>
constexpr uint32_t overriddenCallbacks() {
  uint32_t bits = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) bits |= kCbUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) bits |= kCbFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) bits |= kCbLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) bits |= kCbOnGUI;
  return bits;
}

template <class T>
bool registerComponent(const char* name, bool drawOnly = false) {
  ComponentType t;
  t.name = name;
  t.drawOnly = drawOnly;
  t.cpp = std::type_index(typeid(T));
  t.size = sizeof(T);
  t.create = [] { return std::unique_ptr<Component>(new T()); };
  t.read = [](Component& c, FieldReader& r) {
    if constexpr (requires(T & x) { x.reflect(r); }) static_cast<T&>(c).reflect(r);
  };
  t.list = [](Component& c, FieldList& l) {
    if constexpr (requires(T & x) { x.reflect(l); }) static_cast<T&>(c).reflect(l);
  };
  t.callbacks = overriddenCallbacks<T>();
  if constexpr (requires(const T& x, TreeCheck& c) { x.checkCalls(c); })
    t.check = [](const Component& c, TreeCheck& check) { static_cast<const T&>(c).checkCalls(check); };
  ComponentType& stored = Registry::addComponent(std::move(t));
  if constexpr (requires(MethodTable<T> & m) { T::methods(m); }) {
    MethodTable<T> table(stored);
    T::methods(table);
  }
  return true;
}

template <class T>
bool registerAsset(const char* name) {
  AssetType t;
  t.name = name;
  t.cpp = std::type_index(typeid(T));
  t.create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  t.read = [](void* p, FieldReader& r) { static_cast<T*>(p)->reflect(r); };
  Registry::addAsset(std::move(t));
  return true;
}

}  // namespace engine

// Place once in the type's .cpp file.
#define HW_COMPONENT(T) [[maybe_unused]] static const bool hw_registered_##T = ::engine::registerComponent<T>(#T)
// For a component that reads its transform only to draw (renderers).
#define HW_DRAW_ONLY_COMPONENT(T) \
  [[maybe_unused]] static const bool hw_registered_##T = ::engine::registerComponent<T>(#T, true)
#define HW_ASSET(T) [[maybe_unused]] static const bool hw_registered_##T = ::engine::registerAsset<T>(#T)

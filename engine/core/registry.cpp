/*
 * Stores component and asset types and finds them by name or by C++ type. The add functions keep
 * the type itself in a map by name and point a second map at that stored entry, so both lookups
 * give the same address. A name can be registered once; a second attempt throws.
 */
#include "engine/core/registry.h"

#include <stdexcept>

namespace engine {
namespace {
struct Tables {
  std::map<std::string, ComponentType> components;
  std::unordered_map<std::type_index, const ComponentType*> componentsByCpp;
  std::map<std::string, AssetType> assets;
  std::unordered_map<std::type_index, const AssetType*> assetsByCpp;
};
Tables& tables() {
  // Built on first use, because types register from static initializers in several files whose
  // order is not fixed; never deleted, so it outlasts static destructors too.
  static Tables* t = new Tables;
  return *t;
}
}  // namespace

const ComponentType* Registry::component(const std::string& name) {
  auto& t = tables().components;
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}
const ComponentType* Registry::component(std::type_index ti) {
  auto& t = tables().componentsByCpp;
  auto it = t.find(ti);
  return it == t.end() ? nullptr : it->second;
}
const AssetType* Registry::asset(const std::string& name) {
  auto& t = tables().assets;
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}
const AssetType* Registry::asset(std::type_index ti) {
  auto& t = tables().assetsByCpp;
  auto it = t.find(ti);
  return it == t.end() ? nullptr : it->second;
}

ComponentType& Registry::addComponent(ComponentType type) {
  auto& t = tables();
  if (t.components.count(type.name)) throw std::logic_error("component type registered twice: " + type.name);
  auto cpp = type.cpp;
  // Taken before the insert, so the first type gets 0 and the next 1.
  type.index = t.components.size();
  // Map nodes do not move when others are added, so this address stays valid for the handed-out
  // pointers.
  ComponentType& stored = t.components.emplace(type.name, std::move(type)).first->second;
  t.componentsByCpp[cpp] = &stored;
  return stored;
}

AssetType& Registry::addAsset(AssetType type) {
  auto& t = tables();
  if (t.assets.count(type.name)) throw std::logic_error("asset type registered twice: " + type.name);
  auto cpp = type.cpp;
  AssetType& stored = t.assets.emplace(type.name, std::move(type)).first->second;
  t.assetsByCpp[cpp] = &stored;
  return stored;
}

std::vector<std::string> Registry::componentNames() {
  std::vector<std::string> out;
  for (auto& [n, t] : tables().components) out.push_back(n);
  return out;
}

size_t componentTypeIndex(const ComponentType* type) { return type->index; }

}  // namespace engine

/*
 * Collects faults in by-name calls and runs the folder rules on a built tree. Faults go into the
 * load context's error list rather than stopping the check, so one run can report several. at()
 * must set that context before a fault is reported.
 */
#include "engine/core/tree_check.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {
int& knownSceneCount() {
  static int n = -1;
  return n;
}
// Created on first use and never destroyed, so rules can be registered from static initializers in
// whatever order those run.
std::vector<TemplateRule>& rules() {
  static auto* r = new std::vector<TemplateRule>;
  return *r;
}
}  // namespace

void TreeCheck::errorIn(const std::string& file, const std::string& path, const std::string& what) {
  ctx_->errors.push_back(file + ": " + (path.empty() ? "" : path + ": ") + what);
}

bool TreeCheck::offers(const GameObject& receiver, const std::string& method) const {
  for (auto& c : receiver.components())
    if (c->type() && c->type()->methods.count(method)) return true;
  return false;
}

// Reports only the first fault found: unknown type, then component absent from the object, then
// method absent from the type.
void TreeCheck::call(const Handle<GameObject>& target, const std::string& component, const std::string& method,
                     const std::string& field) {
  const GameObject* go = target.get();
  if (!go) return;  // a missing or dangling target has been reported where it was read
  if (component.empty()) {
    if (!offers(*go, method)) error(field, "no component of '" + go->name + "' has a method \"" + method + "\"");
    return;
  }
  const ComponentType* type = Registry::component(component);
  if (!type) {
    error(field, "no component type \"" + component + "\"");
    return;
  }
  if (!go->componentByTypeName(component)) {
    error(field, "'" + go->name + "' has no " + component);
    return;
  }
  if (!type->methods.count(method)) error(field, "no method \"" + method + "\" on " + component);
}

std::string TreeCheck::pathOf(const GameObject& go) const {
  auto it = objectPaths_.find(&go);
  return it == objectPaths_.end() ? std::string() : it->second;
}

// A count given by setSceneCount() wins over the world's; a world with 0 scenes counts as unknown.
int TreeCheck::sceneCount() {
  if (knownSceneCount() >= 0) return knownSceneCount();
  World* w = World::currentOrNull();
  return w && w->sceneCount() > 0 ? w->sceneCount() : -1;
}
void TreeCheck::setSceneCount(int n) { knownSceneCount() = n; }

bool addTemplateRule(TemplateRule rule) {
  rules().push_back(std::move(rule));
  return true;
}

void applyTemplateRules(const std::string& file, const GameObject& root, TreeCheck& check) {
  // A plain prefix test: "levels/" covers "levels/one.json" but not "old/levels/one.json".
  for (const TemplateRule& r : rules())
    if (file.rfind(r.folder, 0) == 0) r.check(root, check);
}

}  // namespace engine

#pragma once
// Checks that run once a template's tree is built and its references resolved,
// before anything in it wakes: every call by name must reach a method, and the
// rules a kind of template must satisfy must hold. Loading a template runs them
// the first time it is placed; --check-assets runs them on every file.
//
// A component checks its own by-name calls in a const member the registry finds:
//   void checkCalls(TreeCheck& check) const {
//     check.call(onClick.target, onClick.component, onClick.method, "/onClick/method");
//   }
// A rule covers the templates under a folder of assets/, registered at start-up:
//   static const bool added = engine::addTemplateRule(
//       {"levels/", [](const GameObject& root, TreeCheck& check) { ... check.error("", "..."); }});
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/fields.h"

namespace engine {

class TreeCheck {
 public:
  // Faults are reported against the entry being checked: its file and JSON path.
  void at(LoadContext* ctx, std::string path) {
    ctx_ = ctx;
    path_ = std::move(path);
  }
  // One fault at `field` (a JSON pointer below the entry being checked).
  void error(const std::string& field, const std::string& what) { ctx_->error(path_ + field, what); }
  // The entry being checked, as "file: /path", for messages about other files.
  std::string entry() const { return ctx_->file + ": " + path_; }
  // A fault that lies in another file (a clip's event, say).
  void errorIn(const std::string& file, const std::string& path, const std::string& what);

  // `method` must be offered by `component` on `target`, or with no component named,
  // by some component of it. An unset target is reported where it was read.
  void call(const Handle<GameObject>& target, const std::string& component, const std::string& method,
            const std::string& field);
  // Some component of `receiver` must offer `method` (events sent to a whole object).
  bool offers(const GameObject& receiver, const std::string& method) const;

  // Where an object of the checked tree was written: its entry, or the entry of the
  // template instance it belongs to, in the file being checked.
  std::string pathOf(const GameObject& go) const;
  void setPathOf(const GameObject* go, const std::string& path) { objectPaths_[go] = path; }

  // Scenes in the build list, or -1 while unknown.
  static int sceneCount();
  static void setSceneCount(int n);

 private:
  LoadContext* ctx_ = nullptr;
  std::string path_;
  std::unordered_map<const GameObject*, std::string> objectPaths_;
};

using TemplateRuleCheck = std::function<void(const GameObject& root, TreeCheck& check)>;
struct TemplateRule {
  std::string folder;  // the rule covers templates whose path under assets/ starts with this
  TemplateRuleCheck check;
};
bool addTemplateRule(TemplateRule rule);
// Runs the rules that cover `file` on its built tree.
void applyTemplateRules(const std::string& file, const GameObject& root, TreeCheck& check);

}  // namespace engine

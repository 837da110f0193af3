#pragma once
// Designer data: JSON files under assets/. Settings assets are typed records;
// templates are object trees with components, nested template instances and
// overrides. Both are parsed once and cached (ahead of need on a worker, see
// readAhead); instantiating reuses the parse, and later instances of a template copy
// the field values its first instance read (CompiledFields) instead of reading the JSON.
// Every fault names its file and the JSON pointer inside it; the first
// instantiation of a template also checks its calls by name (tree_check.h).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/registry.h"

namespace engine {

class AssetError : public std::runtime_error {
 public:
  explicit AssetError(const std::string& what) : std::runtime_error(what) {}
};

struct TemplateNode {
  struct ComponentData {
    const ComponentType* type = nullptr;
    Json fields;
    std::string path;  // where it sits in the file, for messages
    std::optional<bool> enabled;
    // Its fields as the first clean instantiation read them (see CompiledFields).
    mutable std::shared_ptr<const CompiledFields> compiled;
  };
  std::string name;
  std::string id;
  bool active = true;
  int layer = 0;
  std::string tag;
  Vec3 position{0};
  Vec3 euler{0};
  Quat rotation{1, 0, 0, 0};  // from euler, worked out once as the file is read
  Vec3 scale{1};
  // For a nested instance: which of the above the file sets (overrides).
  bool hasName = false, hasActive = false, hasLayer = false, hasTag = false;
  bool hasPosition = false, hasRotation = false, hasScale = false;
  std::vector<ComponentData> components;
  std::vector<TemplateNode> children;
  std::shared_ptr<const TemplateAsset> nested;
  std::string path;
};

class TemplateAsset {
 public:
  std::string file;
  TemplateNode root;
  const std::string& name() const { return root.name; }
  // Whether the root carries a component of this registered type.
  bool hasComponent(const std::string& typeName) const;
  // An inert copy of the tree (no callbacks, outside the world) whose component
  // values can be read, as a template's own settings are read.
  GameObject* prototype() const;
  template <class T>
  T* prototypeComponent() const {
    GameObject* p = prototype();
    return p ? p->getComponent<T>() : nullptr;
  }
  ~TemplateAsset();
  // Its calls by name and rules have passed once; later instances skip the checks.
  mutable bool checked = false;

 private:
  mutable GameObject* prototype_ = nullptr;
};

class Assets {
 public:
  static void setRoot(const std::string& dir);
  static const std::string& root();
  // Full path of a file under assets/; rejects paths that climb out of it.
  static std::string resolve(const std::string& relative);

  template <class T>
  static std::shared_ptr<T> load(const std::string& path) {
    LoadContext ctx;
    ctx.file = path;
    auto p = loadAssetErased(path, typeid(T), ctx, "");
    if (!ctx.errors.empty()) throw AssetError(joinErrors(ctx.errors));
    return std::static_pointer_cast<T>(p);
  }
  static Template loadTemplate(const std::string& path);
  static const Json& readJson(const std::string& path);
  // Clears every parsed file (stopping any read-ahead first).
  static void clearCache();

  // Loads on a worker thread the given files and every file under assets/ that they name,
  // each by what it declares (a settings asset or a template), so that the scenes to come
  // find them parsed. Returns at once; the main thread's loads share the cache meanwhile.
  // A file the worker cannot load is left alone: its first real load reports the fault.
  // `then`, when given, runs on the worker once every file is loaded (not when stopped).
  static void readAhead(std::vector<std::string> files, std::function<void()> then = {});
  static void waitForReadAhead();  // until the worker is done
  static void stopReadAhead();     // ends it after the file it is on
  static std::string joinErrors(const std::vector<std::string>& errors);

  // Loads every JSON file under assets/ by what it declares, builds every template
  // and scene and checks them; returns every problem, each once.
  static std::vector<std::string> checkAll();
};

// Builds a template's tree. In the world unless inert (prototypes, checks).
GameObject* instantiateTemplate(const TemplateAsset& t, Transform* parent, const Vec3* position, const Quat* rotation,
                                bool inert = false, LoadContext* check = nullptr);
// Places a scene file's objects as roots.
void instantiateScene(const TemplateAsset& scene);

}  // namespace engine

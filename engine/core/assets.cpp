#include "engine/core/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

struct Cache {
  std::string root = HOGWASH_ASSETS_DIR;
  std::map<std::string, Json> json;
  struct Entry {
    std::type_index type{typeid(void)};
    std::shared_ptr<void> ptr;
  };
  std::map<std::string, Entry> assets;
  std::map<std::string, Template> templates;
};
Cache& cache() {
  static Cache* c = new Cache;  // lives as long as the process; prototypes hold objects
  return *c;
}

const char* kNodeKeys[] = {"name",  "id",       "active",     "layer",    "tag", "position",
                           "rotation", "scale", "components", "children", "template"};

void parseNode(const Json& j, TemplateNode& n, const std::string& file, const std::string& path,
               std::vector<std::string>& errors) {
  auto err = [&](const std::string& p, const std::string& what) { errors.push_back(file + ": " + p + ": " + what); };
  n.path = path;
  if (!j.is_object()) {
    err(path, "expected an object");
    return;
  }
  for (auto& [k, v] : j.items())
    if (std::find(std::begin(kNodeKeys), std::end(kNodeKeys), k) == std::end(kNodeKeys)) err(path + "." + k, "unknown field");
  auto str = [&](const char* key, std::string& out, bool& has) {
    if (auto it = j.find(key); it != j.end()) {
      if (it->is_string()) out = it->get<std::string>(), has = true;
      else err(path + "." + key, "expected a string");
    }
  };
  bool dummy = false;
  str("name", n.name, n.hasName);
  str("id", n.id, dummy);
  str("tag", n.tag, n.hasTag);
  if (auto it = j.find("active"); it != j.end()) {
    if (it->is_boolean()) n.active = it->get<bool>(), n.hasActive = true;
    else err(path + ".active", "expected true or false");
  }
  if (auto it = j.find("layer"); it != j.end()) {
    if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) n.layer = it->get<int>(), n.hasLayer = true;
    else err(path + ".layer", "expected a layer number from 0 to 31");
  }
  auto vec = [&](const char* key, Vec3& out, bool& has) {
    if (auto it = j.find(key); it != j.end()) {
      float v[3];
      if (it->is_number() && std::string(key) == "scale") {
        out = Vec3(it->get<float>());
        has = true;
      } else if (readFloats(*it, v, 3)) {
        out = {v[0], v[1], v[2]};
        has = true;
      } else {
        err(path + "." + key, "expected [x, y, z]");
      }
    }
  };
  vec("position", n.position, n.hasPosition);
  vec("rotation", n.euler, n.hasRotation);
  vec("scale", n.scale, n.hasScale);
  if (auto it = j.find("template"); it != j.end()) {
    if (!it->is_string()) {
      err(path + ".template", "expected a template path");
    } else {
      try {
        n.nested = Assets::loadTemplate(it->get<std::string>());
      } catch (const AssetError& e) {
        err(path + ".template", e.what());
      }
    }
  }
  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) {
      err(path + ".components", "expected a list");
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& c = (*it)[i];
        std::string cp = path + ".components[" + std::to_string(i) + "]";
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
          err(cp, "expected an object with a \"type\"");
          continue;
        }
        const ComponentType* type = Registry::component(c["type"].get<std::string>());
        if (!type) {
          err(cp + ".type", "unknown component type '" + c["type"].get<std::string>() + "'");
          continue;
        }
        Json fields = c;
        fields.erase("type");
        n.components.push_back({type, std::move(fields), cp});
      }
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) {
      err(path + ".children", "expected a list");
    } else {
      n.children.resize(it->size());
      for (size_t i = 0; i < it->size(); ++i)
        parseNode((*it)[i], n.children[i], file, path + ".children[" + std::to_string(i) + "]", errors);
    }
  }
}

}  // namespace

class TemplateBuilder {
 public:
  TemplateBuilder() = default;

  LoadContext& newContext(const std::string& file) {
    contexts_.push_back(std::make_unique<LoadContext>());
    contexts_.back()->file = file;
    return *contexts_.back();
  }

  GameObject* build(const TemplateNode& n, GameObject* parent, LoadContext& ctx) {
    GameObject* go;
    if (n.nested) {
      LoadContext& inner = newContext(n.nested->file);
      go = build(n.nested->root, parent, inner);
      if (n.hasName) go->name = n.name;
      if (n.hasActive) go->activeSelf_ = n.active;
      if (n.hasLayer) go->layer = n.layer;
      if (n.hasTag) go->tag = n.tag;
      if (n.hasPosition) go->transform_.localPosition_ = n.position;
      if (n.hasRotation) go->transform_.localRotation_ = math::euler(n.euler);
      if (n.hasScale) go->transform_.localScale_ = n.scale;
    } else {
      go = new GameObject(n.name);
      go->layer = n.layer;
      go->tag = n.tag;
      go->activeSelf_ = n.active;
      go->transform_.localPosition_ = n.position;
      go->transform_.localRotation_ = math::euler(n.euler);
      go->transform_.localScale_ = n.scale;
      if (parent) {
        go->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&go->transform_);
      }
    }
    if (!ctx.root) ctx.root = go;
    if (!n.id.empty()) ctx.ids[n.id] = go;
    for (auto& cd : n.components) {
      Component* c = go->componentByTypeName(cd.type->name);
      if (!c || !n.nested) {
        auto made = cd.type->create();
        made->owner_ = go;
        made->type_ = cd.type;
        made->callbacks_ = cd.type->callbacks;
        c = made.get();
        go->components_.push_back(std::move(made));
      }
      FieldReader r(cd.fields, ctx, cd.path);
      cd.type->read(*c, r);
      r.finish({"enabled"});
      if (auto it = cd.fields.find("enabled"); it != cd.fields.end() && it->is_boolean())
        c->enabled_ = it->get<bool>();
    }
    for (auto& ch : n.children) build(ch, go, ctx);
    return go;
  }

  // Resolves references; returns every error found.
  std::vector<std::string> finish() {
    std::vector<std::string> errors;
    for (auto& c : contexts_) {
      for (auto& f : c->fixups) f();
      errors.insert(errors.end(), c->errors.begin(), c->errors.end());
    }
    return errors;
  }

  static void markInWorld(GameObject* go) {
    go->inWorld_ = true;
    for (Transform* c : go->transform_.children_) markInWorld(&c->gameObject());
  }

  // Puts a built tree into the world and wakes it.
  static void place(GameObject* go, Transform* parent, const Vec3* position, const Quat* rotation) {
    World& w = World::current();
    if (parent) {
      go->transform_.parent_ = parent;
      parent->children_.push_back(&go->transform_);
    }
    if (position) go->transform_.setPosition(*position);
    if (rotation) go->transform_.setRotation(*rotation);
    markInWorld(go);
    if (!parent) w.addRoot(go);
    go->activeInHierarchy_ = false;
    go->refreshActive(parent ? parent->gameObject().activeInHierarchy() : true);
  }

  static void placeScene(const std::vector<GameObject*>& made) {
    World& w = World::current();
    for (GameObject* g : made) {
      markInWorld(g);
      w.addRoot(g);
    }
    for (GameObject* g : made) {
      g->activeInHierarchy_ = false;
      g->refreshActive(true);
    }
  }

 private:
  std::vector<std::unique_ptr<LoadContext>> contexts_;
};

bool readFloats(const Json& j, float* out, int n) {
  if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
  for (int i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

bool parseColor(const Json& j, Color& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      try {
        v[i] = static_cast<unsigned>(std::stoul(s.substr(1 + i * 2, 2), nullptr, 16));
      } catch (...) {
        return false;
      }
    }
    c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
  }
  float f[4] = {0, 0, 0, 1};
  if (readFloats(j, f, 4) || readFloats(j, f, 3)) {
    c = {f[0], f[1], f[2], f[3]};
    return true;
  }
  return false;
}

GameObject* LoadContext::findObject(const std::string& ref) const {
  if (!ref.empty() && ref[0] == '#') {
    auto it = ids.find(ref.substr(1));
    return it == ids.end() ? nullptr : it->second;
  }
  if (root) {
    Transform* t = root->transform().find(ref);
    return t ? &t->gameObject() : nullptr;
  }
  std::string first = ref.substr(0, ref.find('/'));
  std::string rest = ref.find('/') == std::string::npos ? "" : ref.substr(ref.find('/') + 1);
  for (GameObject* r : sceneRoots)
    if (r->name == first) {
      Transform* t = r->transform().find(rest);
      if (t) return &t->gameObject();
    }
  return nullptr;
}

void Assets::setRoot(const std::string& dir) {
  clearCache();
  cache().root = dir;
}
const std::string& Assets::root() { return cache().root; }

std::string Assets::resolve(const std::string& rel) {
  fs::path p(rel);
  if (rel.empty() || p.is_absolute()) throw AssetError(rel + ": asset paths are relative to assets/");
  for (auto& part : p)
    if (part == "..") throw AssetError(rel + ": asset paths may not leave assets/");
  return (fs::path(cache().root) / p).string();
}

const Json& Assets::readJson(const std::string& path) {
  auto& c = cache();
  if (auto it = c.json.find(path); it != c.json.end()) return it->second;
  std::ifstream in(resolve(path));
  if (!in) throw AssetError(path + ": file not found");
  std::stringstream ss;
  ss << in.rdbuf();
  Json j = Json::parse(ss.str(), nullptr, false, true);
  if (j.is_discarded()) {
    // Parse again with exceptions for the position of the fault.
    try {
      Json again = Json::parse(ss.str(), nullptr, true, true);
      (void)again;
    } catch (const Json::parse_error& e) {
      throw AssetError(path + ": invalid JSON: " + e.what());
    }
  }
  return c.json.emplace(path, std::move(j)).first->second;
}

std::string Assets::joinErrors(const std::vector<std::string>& errors) {
  std::string s;
  for (auto& e : errors) s += (s.empty() ? "" : "\n") + e;
  return s;
}

void Assets::clearCache() {
  auto& c = cache();
  c.json.clear();
  c.assets.clear();
  c.templates.clear();
}

std::shared_ptr<void> loadAssetErased(const std::string& path, std::type_index type, LoadContext& ctx,
                                      const std::string& jsonPath) {
  auto& c = cache();
  const AssetType* at = Registry::asset(type);
  if (auto it = c.assets.find(path); it != c.assets.end()) {
    if (it->second.type != type) {
      ctx.error(jsonPath, path + " is a " + (at ? at->name : "different") + " asset of another type");
      return nullptr;
    }
    return it->second.ptr;
  }
  if (!at) {
    ctx.error(jsonPath, "type is not a registered asset type");
    return nullptr;
  }
  const Json* j;
  try {
    j = &Assets::readJson(path);
  } catch (const AssetError& e) {
    ctx.error(jsonPath, e.what());
    return nullptr;
  }
  if (!j->is_object() || !j->contains("type") || (*j)["type"] != at->name) {
    ctx.error(jsonPath, path + " is not a " + at->name + " asset");
    return nullptr;
  }
  auto ptr = at->create();
  c.assets[path] = {type, ptr};  // before reading, so assets may refer to each other
  LoadContext own;
  own.file = path;
  FieldReader r(*j, own, "");
  at->read(ptr.get(), r);
  r.finish({"type"});
  for (auto& f : own.fixups) f();
  if (!own.errors.empty()) {
    c.assets.erase(path);
    ctx.errors.insert(ctx.errors.end(), own.errors.begin(), own.errors.end());
    return nullptr;
  }
  return ptr;
}

Template Assets::loadTemplate(const std::string& path) {
  auto& c = cache();
  if (auto it = c.templates.find(path); it != c.templates.end()) {
    if (!it->second) throw AssetError(path + ": template refers to itself");
    return it->second;
  }
  c.templates[path] = nullptr;  // guards against a template nesting itself
  try {
    const Json& j = readJson(path);
    auto t = std::make_shared<TemplateAsset>();
    t->file = path;
    std::vector<std::string> errors;
    if (j.is_object() && j.contains("objects")) {
      // A scene file: its objects become roots.
      for (auto& [k, v] : j.items())
        if (k != "objects" && k != "scene") errors.push_back(path + ": ." + k + ": unknown field");
      t->root.name = j.value("scene", path);
      if (!j["objects"].is_array()) {
        errors.push_back(path + ": .objects: expected a list");
      } else {
        t->root.children.resize(j["objects"].size());
        for (size_t i = 0; i < j["objects"].size(); ++i)
          parseNode(j["objects"][i], t->root.children[i], path, ".objects[" + std::to_string(i) + "]", errors);
      }
    } else {
      parseNode(j, t->root, path, "", errors);
    }
    if (!errors.empty()) throw AssetError(joinErrors(errors));
    c.templates[path] = t;
    return t;
  } catch (...) {
    c.templates.erase(path);
    throw;
  }
}

Template loadTemplateFor(const std::string& path, LoadContext& ctx, const std::string& jsonPath) {
  try {
    return Assets::loadTemplate(path);
  } catch (const AssetError& e) {
    ctx.error(jsonPath, e.what());
    return nullptr;
  }
}

bool TemplateAsset::hasComponent(const std::string& typeName) const {
  const TemplateNode* n = &root;
  while (n) {
    for (auto& c : n->components)
      if (c.type->name == typeName) return true;
    n = n->nested ? &n->nested->root : nullptr;
  }
  return false;
}

GameObject* TemplateAsset::prototype() const {
  if (!prototype_) prototype_ = instantiateTemplate(*this, nullptr, nullptr, nullptr, true);
  return prototype_;
}

TemplateAsset::~TemplateAsset() { delete prototype_; }

GameObject* instantiateTemplate(const TemplateAsset& t, Transform* parent, const Vec3* position, const Quat* rotation,
                                bool inert, LoadContext* check) {
  TemplateBuilder b;
  LoadContext& ctx = b.newContext(t.file);
  GameObject* go = b.build(t.root, nullptr, ctx);
  auto errors = b.finish();
  if (!errors.empty()) {
    if (check) {
      check->errors.insert(check->errors.end(), errors.begin(), errors.end());
    } else {
      delete go;
      throw AssetError(Assets::joinErrors(errors));
    }
  }
  if (inert) return go;
  TemplateBuilder::place(go, parent, position, rotation);
  return go;
}

// Builds every object of a scene file in one context, so objects may refer to
// each other across roots ("RootName/Child" or "#id").
static std::vector<GameObject*> buildScene(const TemplateAsset& scene, LoadContext* check) {
  TemplateBuilder b;
  LoadContext& ctx = b.newContext(scene.file);
  std::vector<GameObject*> made;
  for (auto& n : scene.root.children) {
    ctx.root = nullptr;
    made.push_back(b.build(n, nullptr, ctx));
  }
  ctx.root = nullptr;
  ctx.sceneRoots = made;
  auto errors = b.finish();
  if (errors.empty()) return made;
  if (check) {
    check->errors.insert(check->errors.end(), errors.begin(), errors.end());
    return made;
  }
  for (GameObject* g : made) delete g;
  throw AssetError(Assets::joinErrors(errors));
}

void instantiateScene(const TemplateAsset& scene) { TemplateBuilder::placeScene(buildScene(scene, nullptr)); }

std::vector<std::string> Assets::checkAll() {
  std::vector<std::string> problems;
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(root()))
    if (e.is_regular_file() && e.path().extension() == ".json")
      files.push_back(fs::relative(e.path(), root()).generic_string());
  std::sort(files.begin(), files.end());
  World scratch;
  for (const std::string& f : files) {
    try {
      const Json& j = readJson(f);
      if (j.is_object() && j.contains("type") && j["type"].is_string() && !j.contains("components")) {
        const AssetType* at = Registry::asset(j["type"].get<std::string>());
        if (!at) {
          problems.push_back(f + ": .type: unknown asset type '" + j["type"].get<std::string>() + "'");
          continue;
        }
        LoadContext ctx;
        ctx.file = f;
        loadAssetErased(f, at->cpp, ctx, "");
        problems.insert(problems.end(), ctx.errors.begin(), ctx.errors.end());
      } else {
        Template t = loadTemplate(f);
        LoadContext ctx;
        if (j.contains("objects")) {
          for (GameObject* g : buildScene(*t, &ctx)) delete g;
        } else {
          delete instantiateTemplate(*t, nullptr, nullptr, nullptr, true, &ctx);
        }
        problems.insert(problems.end(), ctx.errors.begin(), ctx.errors.end());
      }
    } catch (const std::exception& e) {
      problems.push_back(e.what());
    }
  }
  // A fault in an asset that others refer to is found through each of them: report it once.
  std::vector<std::string> once;
  for (auto& p : problems)
    if (std::find(once.begin(), once.end(), p) == once.end()) once.push_back(p);
  return once;
}

}  // namespace engine

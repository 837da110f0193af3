/*
 * Turns JSON files into settings assets, templates and live object trees, and keeps the parsed
 * results in one cache keyed by path and guarded by a lock. A load goes from readJson to a parser
 * or field reader, which gathers faults as text with file and place instead of stopping at the
 * first. Instantiating walks the parsed nodes with a TemplateBuilder: it builds objects, then runs
 * the fix-ups that resolve references, then checks if needed, and only then puts the tree into the
 * world. A tree with faults is deleted and thrown as one AssetError, unless the caller asked to
 * collect the faults.
 */
#include "engine/core/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/core/asset_cache.h"
#include "engine/core/build_settings.h"
#include "engine/core/json_reader.h"
#include "engine/core/tree_check.h"
#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// The mutex is recursive because loads nest on one thread: loadTemplate holds it while parseNode
// loads a nested template, and both call readJson, which locks again.
struct Cache {
  std::recursive_mutex lock;  // the main thread and the read-ahead worker share the cache
  std::string root = HOGWASH_ASSETS_DIR;
  // References into this map are handed out by readJson and stay good while other files are added,
  // since a std::map does not move its elements. They end when clearCache empties it.
  std::map<std::string, Json> json;
  struct Entry {
    std::type_index type{typeid(void)};
    std::shared_ptr<void> ptr;
  };
  std::map<std::string, Entry> assets;
  // A null value marks a template that is still being parsed; loadTemplate relies on it to notice
  // a cycle.
  std::map<std::string, Template> templates;
};
Cache& cache() {
  static Cache* c = new Cache;  // lives as long as the process; prototypes hold objects
  return *c;
}

const char* kNodeKeys[] = {"name",     "id",    "active",     "layer",    "tag",     "position",
                           "rotation", "scale", "components", "children", "template"};

// How deep templates may place templates (each a distinct file).
constexpr int kMaxTemplateNesting = 32;

// A faulty entry is reported and skipped, so the entries after it are still checked in the same
// pass. Each good entry keeps its own JSON pointer, because faults in its fields come to light
// only at instantiation.
void parseComponents(const Json& list, TemplateNode& n, const std::string& path,
                     const std::function<void(const std::string&, const std::string&)>& err) {
  if (!list.is_array()) {
    err(path, "expected a list");
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    std::string cp = jsonIndex(path, i);
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      err(cp, "expected an object with a \"type\"");
      continue;
    }
    const ComponentType* type = Registry::component(c["type"].get<std::string>());
    if (!type) {
      err(jsonKey(cp, "type"), "unknown component type '" + c["type"].get<std::string>() + "'");
      continue;
    }
    // The entry is copied without "type", which is used up here. "enabled" stays in the copy,
    // which is why readFields names it when it finishes the reader.
    Json fields = c;
    fields.erase("type");
    std::optional<bool> enabled;
    if (auto it = fields.find("enabled"); it != fields.end() && it->is_boolean()) enabled = it->get<bool>();
    n.components.push_back({type, std::move(fields), cp, enabled, nullptr});
  }
}

// Fills n from j and recurses into the children, adding to one shared error list so that a single
// load shows the faults of the whole file. Only a node that is not an object ends early, as there
// is nothing more to look at.
void parseNode(const Json& j, TemplateNode& n, const std::string& file, const std::string& path,
               std::vector<std::string>& errors) {
  auto err = [&](const std::string& p, const std::string& what) {
    errors.push_back(file + ": " + (p.empty() ? "" : p + ": ") + what);
  };
  n.path = path;
  if (!j.is_object()) {
    err(path, "expected an object");
    return;
  }
  for (auto& [k, v] : j.items())
    if (std::find(std::begin(kNodeKeys), std::end(kNodeKeys), k) == std::end(kNodeKeys))
      err(jsonKey(path, k), "unknown field");
  // An absent key leaves the default in place and its flag false. For a nested instance that flag
  // is what separates "not overridden" from "set to the default value".
  auto str = [&](const char* key, std::string& out, bool& has) {
    if (auto it = j.find(key); it != j.end()) {
      if (it->is_string())
        out = it->get<std::string>(), has = true;
      else
        err(jsonKey(path, key), "expected a string");
    }
  };
  // An id needs no override flag: build registers whatever id is not empty, so the flag is thrown
  // away.
  bool dummy = false;
  str("name", n.name, n.hasName);
  str("id", n.id, dummy);
  str("tag", n.tag, n.hasTag);
  if (auto it = j.find("active"); it != j.end()) {
    if (it->is_boolean())
      n.active = it->get<bool>(), n.hasActive = true;
    else
      err(jsonKey(path, "active"), "expected true or false");
  }
  if (auto it = j.find("layer"); it != j.end()) {
    // The range is tested at 64 bits before the value is narrowed to int. A layer of 4294967297 is
    // refused here, where narrowing first could have turned it into 1.
    const bool inRange =
        it->is_number_integer() &&
        (it->is_number_unsigned() ? it->get<uint64_t>() < 32 : it->get<int64_t>() >= 0 && it->get<int64_t>() < 32);
    if (inRange)
      n.layer = it->get<int>(), n.hasLayer = true;
    else
      err(jsonKey(path, "layer"), "expected a layer number from 0 to 31");
  }
  auto vec = [&](const char* key, Vec3& out, bool& has) {
    if (auto it = j.find(key); it != j.end()) {
      float v[3];
      // Scale alone may be a single number: "scale": 2 gives (2, 2, 2). Position and rotation need
      // their components spelled out.
      if (it->is_number() && std::string(key) == "scale" && readFloat(*it, v[0])) {
        out = Vec3(v[0]);
        has = true;
      } else if (readFloats(*it, v, 3)) {
        out = {v[0], v[1], v[2]};
        has = true;
      } else {
        err(jsonKey(path, key), "expected [x, y, z], each between -1e6 and 1e6");
      }
    }
  };
  vec("position", n.position, n.hasPosition);
  vec("rotation", n.euler, n.hasRotation);
  n.rotation = math::euler(n.euler);
  vec("scale", n.scale, n.hasScale);
  if (auto it = j.find("template"); it != j.end()) {
    if (!it->is_string()) {
      err(jsonKey(path, "template"), "expected a template path");
    } else {
      // The nested file is loaded while this one is still being parsed, so a whole chain of
      // templates is loaded by the outermost call. Its exception becomes one error of this file,
      // with the nested file's own message behind this file's path; eachFaultOnce later strips
      // such repeats.
      try {
        n.nested = Assets::loadTemplate(it->get<std::string>());
      } catch (const AssetError& e) {
        err(jsonKey(path, "template"), e.what());
      }
    }
  }
  if (auto it = j.find("components"); it != j.end()) parseComponents(*it, n, jsonKey(path, "components"), err);
  if (auto it = j.find("children"); it != j.end()) {
    const std::string cp = jsonKey(path, "children");
    if (!it->is_array()) {
      err(cp, "expected a list");
    } else {
      // Sized before the recursion, so the references passed to parseNode are not moved by a
      // growing vector.
      n.children.resize(it->size());
      for (size_t i = 0; i < it->size(); ++i) parseNode((*it)[i], n.children[i], file, jsonIndex(cp, i), errors);
    }
  }
}

}  // namespace

// Builds objects from parsed nodes in two phases. build creates the tree and reads the fields,
// while references wait as fix-ups because their targets may not exist yet; finish runs those once
// everything is built. Call newContext for the outermost file first, then build, once per root,
// then finish a single time.
class TemplateBuilder {
 public:
  // `checking`: the tree's calls by name and rules are checked once it is built.
  explicit TemplateBuilder(bool checking) : checking_(checking) {}

  // A context for one file of the tree. A reused builder hands out its earlier contexts
  // again (emptied as it was given back), so their strings and lists keep their room.
  LoadContext& newContext(const std::string& file) {
    // Contexts are held by pointer because build keeps references to them while nested templates
    // add more and the vector grows.
    if (used_ == contexts_.size()) contexts_.push_back(std::make_unique<LoadContext>());
    LoadContext& c = *contexts_[used_++];
    c.file = file;
    return c;
  }

  // A builder that checks nothing, for one instantiation: one kept by this thread from
  // an earlier one when there is, so instantiating a checked template again makes no
  // contexts. Builders nest (an Awake or an asset read instantiates meanwhile), so each
  // takes its own; `release` gives it back.
  static std::unique_ptr<TemplateBuilder> reused() {
    auto& spare = spares();
    if (spare.empty()) return std::make_unique<TemplateBuilder>(false);
    auto b = std::move(spare.back());
    spare.pop_back();
    return b;
  }
  // Call it only after finish has returned its copy of the errors, since the contexts are emptied
  // here and references to them must no longer be used. The checking members need no reset: a
  // builder that checks nothing does not fill them.
  static void release(std::unique_ptr<TemplateBuilder> b) {
    for (size_t i = 0; i < b->used_; ++i) empty(*b->contexts_[i]);
    b->used_ = 0;
    b->nestDepth_ = 0;
    spares().push_back(std::move(b));
  }

  // Builds node n and what lies below it; ctx belongs to the file that n is written in. For a
  // nested instance the other file's root is built first, and this node's overrides, extra
  // components and extra children are then laid over it.
  GameObject* build(const TemplateNode& n, GameObject* parent, LoadContext& ctx) {
    GameObject* go;
    if (n.nested) {
      // The nested file gets a context of its own, so its ids and its root-relative paths are
      // looked up within that file and do not mix with those of the file placing it.
      LoadContext& inner = newContext(n.nested->file);
      // The object that places the nested template is its owner ("^").
      inner.owner = parent ? parent : ctx.owner;
      // Only an instance at the very root of a file takes over the doubt about the owner; one
      // further down has a known parent.
      inner.ownerUnknown = !parent && ctx.ownerUnknown;
      // Recorded only on entering the outermost instance. If the entry /children/0 places a
      // template that itself places another, objects from both are reported at /children/0, a
      // place in the file being built.
      if (nestDepth_++ == 0) entryPath_ = n.path;
      // The parent is passed down, so the inner call links the object to it and this branch must
      // not link it again.
      go = build(n.nested->root, parent, inner);
      --nestDepth_;
      // Only values the file sets are copied. If the nested root has layer 3 and this node names
      // no layer, n.layer is merely the default 0 and the object stays on 3.
      if (n.hasName) go->name = n.name;
      if (n.hasActive) go->activeSelf_ = n.active;
      if (n.hasLayer) go->layer = n.layer;
      if (n.hasTag) go->tag = n.tag;
      if (n.hasPosition) go->transform_.localPosition_ = n.position;
      if (n.hasRotation) go->transform_.localRotation_ = n.rotation;
      if (n.hasScale) go->transform_.localScale_ = n.scale;
      go->transform_.touch();  // a pose read while the nested tree was built is stale now
    } else {
      go = new GameObject(n.name);
      go->layer = n.layer;
      go->tag = n.tag;
      go->activeSelf_ = n.active;
      go->transform_.localPosition_ = n.position;
      go->transform_.localRotation_ = n.rotation;
      go->transform_.localScale_ = n.scale;
      if (parent) {
        go->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&go->transform_);
      }
    }
    if (checking_) check_.setPathOf(go, nestDepth_ == 0 ? n.path : entryPath_);
    // A node gets here before its children are built, so the first object seen is the file's root.
    // For a nested root the same object becomes the root of the inner context and then, if that is
    // empty too, of the outer one.
    if (!ctx.root) ctx.root = go;
    // Registered in the context of the placing file, so an instance can be named by the id given
    // where it is placed. If an id occurs twice in one file, the object built last holds it.
    if (!n.id.empty()) ctx.ids[n.id] = go;
    for (auto& cd : n.components) {
      // On a nested instance, an entry whose type the object already has changes that component,
      // and other types are added. On a plain node each entry makes a new component, so two
      // entries of one type give two components.
      Component* c = go->componentByTypeName(cd.type->name);
      if (!c || !n.nested) {
        auto made = cd.type->create();
        made->owner_ = go;
        made->type_ = cd.type;
        made->callbacks_ = cd.type->callbacks;
        c = made.get();
        go->components_.push_back(std::move(made));
      }
      readFields(cd, *c, ctx);
      if (cd.enabled) c->enabled_ = *cd.enabled;
      if (!checking_) continue;
      // An override's entry replaces the nested one's.
      auto [at, fresh] = entryIndex_.try_emplace(c, entries_.size());
      if (fresh) entries_.push_back({c, {}});
      entries_[at->second].second = {&ctx, cd.path};
    }
    for (auto& ch : n.children) build(ch, go, ctx);
    return go;
  }

  // Resolves references, then (when checking) checks the calls by name of every
  // component and the rules that cover `ruleFile`; returns every error found.
  std::vector<std::string> finish(const std::string* ruleFile = nullptr, const GameObject* root = nullptr) {
    // Fix-ups of all contexts run before any check, because the checks look at components whose
    // references should be resolved by then.
    for (size_t i = 0; i < used_; ++i)
      for (auto& f : contexts_[i]->fixups) f();
    if (checking_) {
      for (auto& [c, e] : entries_)
        if (c->type_->check) {
          check_.at(e.ctx, e.path);
          c->type_->check(*c, check_);
        }
      if (ruleFile && root) {
        // The first context is the one made for the outermost file, whose rules these are.
        check_.at(contexts_.front().get(), "");
        applyTemplateRules(*ruleFile, *root, check_);
      }
    }
    std::vector<std::string> errors;
    for (size_t i = 0; i < used_; ++i)
      errors.insert(errors.end(), contexts_[i]->errors.begin(), contexts_[i]->errors.end());
    return errors;
  }

  static void markInWorld(GameObject* go) {
    go->inWorld_ = true;
    for (Transform* c : go->transform_.children_) markInWorld(&c->gameObject());
  }

  // Puts a built tree into the world and wakes it.
  static void place(GameObject* go, Transform* parent, const Vec3* position, const Quat* rotation) {
    // The order matters: the tree is linked, posed and marked as in the world before
    // refreshActive, so whatever runs on activation finds it complete and in its place.
    World& w = World::current();
    if (parent) {
      go->transform_.parent_ = parent;
      parent->children_.push_back(&go->transform_);
    }
    if (position) go->transform_.setPosition(*position);
    if (rotation) go->transform_.setRotation(*rotation);
    markInWorld(go);
    if (!parent) w.addRoot(go);
    // Counted as inactive up to here; refreshActive then works out the real state from the
    // parent's, or from true for a root.
    go->activeInHierarchy_ = false;
    go->refreshActive(parent ? parent->gameObject().activeInHierarchy() : true);
  }

  // Takes two passes on purpose: every root is in the world before the first one is activated, so
  // code run by an early root's activation can find the later ones.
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
  // Copies the component's compiled fields when it has them; otherwise reads its JSON,
  // and keeps what a clean reading gives for the instances that follow. Compiled fields
  // that name an asset gone since (the cache was cleared) are read and kept afresh.
  static void readFields(const TemplateNode::ComponentData& cd, Component& c, LoadContext& ctx) {
    // A dynamic_cast to void* gives the start of the complete object, whatever base Component is
    // within it. Compiled fields are kept relative to that start, together with the type's size.
    void* object = dynamic_cast<void*>(&c);
    if (cd.compiled && cd.compiled->usable && cd.compiled->applyTo(object)) return;
    // The context may already hold faults and fix-ups of other components, so only growth counts.
    // With 2 errors before and 2 after, this reading was clean.
    const size_t faults = ctx.errors.size(), fixups = ctx.fixups.size();
    // Null when an earlier clean reading proved impossible to compile; the JSON is then read each
    // time without trying again.
    auto compiled = cd.compiled && !cd.compiled->usable ? nullptr : std::make_shared<CompiledFields>();
    FieldReader r(cd.fields, ctx, cd.path);
    if (compiled) r.compileInto(*compiled, object, cd.type->size);
    cd.type->read(c, r);
    if (!cd.compiled) r.finish({"enabled"});  // else a clean reading of this same data has passed it
    // After a faulty reading nothing is kept, so the next instantiation reads and reports the
    // fields in full again.
    if (!compiled || ctx.errors.size() != faults) return;
    // A fix-up points at objects of one particular tree, so fields that needed one cannot be
    // copied to another instance. The result is still stored, marked unusable, to tell later
    // readings that the data has passed and compiling is pointless.
    compiled->usable = compiled->usable && ctx.fixups.size() == fixups;
    cd.compiled = std::move(compiled);
  }

  struct Entry {
    LoadContext* ctx = nullptr;
    std::string path;
  };
  // Back to what a new context holds, keeping the room its members have; nothing it
  // held (a fix-up's captures) outlives the build.
  static void empty(LoadContext& c) {
    static_assert(sizeof(LoadContext) == sizeof(std::string) + sizeof(std::vector<GameObject*>) +
                                             sizeof(std::map<std::string, GameObject*>) +
                                             sizeof(std::vector<std::function<void()>>) +
                                             sizeof(std::vector<std::string>) + 4 * sizeof(void*),
                  "a member added to LoadContext is emptied here too");
    // The file name is left alone, because newContext overwrites it on the next use.
    c.root = nullptr;
    c.sceneRoots.clear();
    c.ids.clear();
    c.strict = true;
    c.fixups.clear();
    c.errors.clear();
    c.owner = nullptr;
    c.ownerUnknown = false;
  }
  static std::vector<std::unique_ptr<TemplateBuilder>>& spares() {
    // One list per thread, so taking and returning builders needs no lock.
    thread_local std::vector<std::unique_ptr<TemplateBuilder>> s;
    return s;
  }
  std::vector<std::unique_ptr<LoadContext>> contexts_;  // the first used_ are this build's
  size_t used_ = 0;
  std::vector<std::pair<Component*, Entry>> entries_;  // in build order, for a stable report
  std::unordered_map<Component*, size_t> entryIndex_;
  bool checking_;
  TreeCheck check_;
  int nestDepth_ = 0;      // inside how many template instances the builder is
  std::string entryPath_;  // the outermost instance's entry, while inside one
};

// Resolves a reference as seen from this context's file and returns null when nothing matches. "^"
// is the owner and "^/Door" a path below it, "#lamp" an id of this file, and other text a path
// from the root. In a scene, which has no single root, "House/Door" is split into the root's name
// "House" and the path "Door".
GameObject* LoadContext::findObject(const std::string& ref) const {
  if (isOwnerRef(ref)) {
    if (!owner) return nullptr;
    if (ref.size() == 1) return owner;
    Transform* t = owner->transform().find(ref.substr(2));
    return t ? &t->gameObject() : nullptr;
  }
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
  // Root names may repeat: a root of the right name that lacks the path is passed over and the
  // next one of that name is tried.
  for (GameObject* r : sceneRoots)
    if (r->name == first) {
      Transform* t = r->transform().find(rest);
      if (t) return &t->gameObject();
    }
  return nullptr;
}

void Assets::setRoot(const std::string& dir) {
  // Cached entries are keyed by relative path, so those read under the old folder would otherwise
  // answer for files of the new one.
  clearCache();
  std::lock_guard guard(cache().lock);
  cache().root = dir;
}
const std::string& Assets::root() { return cache().root; }

std::string Assets::resolve(const std::string& rel) {
  fs::path p(rel);
  if (rel.empty() || p.is_absolute()) throw AssetError(rel + ": asset paths are relative to assets/");
  // Whole path parts are compared: "a/../b.json" is refused even though it stays inside, while
  // "a..b.json" is an ordinary name.
  for (auto& part : p)
    if (part == "..") throw AssetError(rel + ": asset paths may not leave assets/");
  return (fs::path(cache().root) / p).string();
}

bool assetFileExists(const std::string& relative) {
  try {
    return fs::is_regular_file(Assets::resolve(relative));
  } catch (const AssetError&) {
    return false;
  }
}

// Reads and parses without keeping the result, so that readJson can store it through keepJson as a
// separate step.
Json assetcache::parseFile(const std::string& path) {
  std::ifstream in(Assets::resolve(path));
  if (!in) throw AssetError(path + ": file not found");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  std::optional<Json> j = readDesignJson(ss.str(), path, error);
  if (!j) throw AssetError(error);
  return std::move(*j);
}

std::recursive_mutex& assetcache::lock() { return cache().lock; }

const Json* assetcache::cachedJson(const std::string& path) {
  auto& c = cache();
  std::lock_guard guard(c.lock);
  auto it = c.json.find(path);
  return it == c.json.end() ? nullptr : &it->second;
}

// The caller must go on with the returned reference, not its own document: if the path is already
// cached, that copy wins, because others may hold references to it.
const Json& assetcache::keepJson(const std::string& path, Json doc) {
  auto& c = cache();
  std::lock_guard guard(c.lock);
  return c.json.emplace(path, std::move(doc)).first->second;  // an earlier copy stays
}

const Json& Assets::readJson(const std::string& path) {
  std::lock_guard guard(cache().lock);
  if (const Json* j = assetcache::cachedJson(path)) return *j;
  // A parse that throws leaves nothing in the cache, so a later call reads the file again.
  return assetcache::keepJson(path, assetcache::parseFile(path));
}

std::string Assets::joinErrors(const std::vector<std::string>& errors) {
  std::string s;
  for (auto& e : errors) s += (s.empty() ? "" : "\n") + e;
  return s;
}

void Assets::clearCache() {
  // Done before the lock is taken: the worker shares this lock, and waiting for it to finish its
  // file while holding the lock could block both.
  stopReadAhead();
  auto& c = cache();
  std::lock_guard guard(c.lock);
  c.json.clear();
  c.assets.clear();
  c.templates.clear();
}

// Returns the one shared object for a path, or null after adding the reason to ctx at jsonPath.
// Faults inside the asset file itself carry that file's name and their own place instead.
std::shared_ptr<void> loadAssetErased(const std::string& path, std::type_index type, LoadContext& ctx,
                                      const std::string& jsonPath) {
  auto& c = cache();
  std::lock_guard guard(c.lock);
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
  // If A names B and B names A, the inner request for A finds this entry and gets the pointer
  // while A's fields are still being read. It may be stored but its values are not complete yet.
  c.assets[path] = {type, ptr};  // before reading, so assets may refer to each other
  // A separate context makes messages name this file, and lets an empty error list mean that this
  // asset is good, whatever faults the caller's context already holds.
  LoadContext own;
  own.file = path;
  FieldReader r(*j, own, "");
  at->read(ptr.get(), r);
  r.finish({"type"});
  for (auto& f : own.fixups) f();
  if (!own.errors.empty()) {
    // A faulty asset must not stay cached, or the next load would return it without any error.
    c.assets.erase(path);
    ctx.errors.insert(ctx.errors.end(), own.errors.begin(), own.errors.end());
    return nullptr;
  }
  return ptr;
}

Template Assets::loadTemplate(const std::string& path) {
  auto& c = cache();
  std::lock_guard guard(c.lock);
  if (auto it = c.templates.find(path); it != c.templates.end()) {
    // A null entry means the load of this path is still under way further up the call chain:
    // a.json places b.json, which places a.json again.
    if (!it->second) throw AssetError(path + ": template refers to itself");
    return it->second;
  }
  static int nesting = 0;  // templates being parsed, one inside the other
  // Tested before the marker is set, so a refusal leaves no entry behind. The outermost template
  // sees 0, so 32 may be open at once and the one after that is refused.
  if (nesting >= kMaxTemplateNesting)
    throw AssetError(path + ": templates nested more than " + std::to_string(kMaxTemplateNesting) + " deep");
  c.templates[path] = nullptr;  // guards against a template nesting itself
  // Counts through a destructor so that the depth is also restored when parsing throws.
  struct Nesting {
    Nesting() { ++nesting; }
    ~Nesting() { --nesting; }
  } inside;
  try {
    const Json& j = readJson(path);
    auto t = std::make_shared<TemplateAsset>();
    t->file = path;
    std::vector<std::string> errors;
    if (j.is_object() && j.contains("objects")) {
      // A scene file: its objects become roots.
      for (auto& [k, v] : j.items())
        if (k != "objects" && k != "scene") errors.push_back(path + ": " + jsonKey("", k) + ": unknown field");
      // The root of a scene is only a holder for its name and children; buildScene makes no object
      // for it.
      t->root.name = j.value("scene", path);
      if (!j["objects"].is_array()) {
        errors.push_back(path + ": /objects: expected a list");
      } else {
        t->root.children.resize(j["objects"].size());
        for (size_t i = 0; i < j["objects"].size(); ++i)
          parseNode(j["objects"][i], t->root.children[i], path, jsonIndex("/objects", i), errors);
      }
    } else {
      parseNode(j, t->root, path, "", errors);
    }
    if (!errors.empty()) throw AssetError(joinErrors(errors));
    c.templates[path] = t;
    return t;
  } catch (...) {
    // Removes the null marker; if it stayed, later loads would report a self-reference instead of
    // the real fault.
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

// Follows the chain of nested roots, since an instance at the root also has the components of the
// template it places. Children are not searched.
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
  // Built on first use and then owned by the template. If building throws, nothing is stored and
  // the next call tries again.
  if (!prototype_) prototype_ = instantiateTemplate(*this, nullptr, nullptr, nullptr, true);
  return prototype_;
}

TemplateAsset::~TemplateAsset() { delete prototype_; }

// With inert set, the tree is returned outside the world and the caller must delete it or keep it.
// With check set, faults go to that context and the faulty tree is still returned; without it they
// are thrown and the tree is deleted.
GameObject* instantiateTemplate(const TemplateAsset& t, Transform* parent, const Vec3* position, const Quat* rotation,
                                bool inert, LoadContext* check) {
  const bool checking = check || !t.checked;
  auto b = checking ? std::make_unique<TemplateBuilder>(true) : TemplateBuilder::reused();
  LoadContext& ctx = b->newContext(t.file);
  ctx.owner = parent ? &parent->gameObject() : nullptr;
  ctx.ownerUnknown = inert && !parent;  // a prototype or a check of the file alone
  // Built without the parent, which is linked only in place, so a failed build leaves the parent's
  // children untouched.
  GameObject* go = b->build(t.root, nullptr, ctx);
  auto errors = b->finish(&t.file, go);
  // Given back before place, so instantiations started by the waking tree can use this builder
  // again. ctx must not be touched from here on.
  if (!checking) TemplateBuilder::release(std::move(b));
  if (!errors.empty()) {
    if (check) {
      check->errors.insert(check->errors.end(), errors.begin(), errors.end());
    } else {
      delete go;
      throw AssetError(Assets::joinErrors(errors));
    }
  }
  if (errors.empty()) t.checked = true;
  if (inert) return go;
  TemplateBuilder::place(go, parent, position, rotation);
  return go;
}

// Builds every object of a scene file in one context, so objects may refer to
// each other across roots ("RootName/Child" or "#id").
static std::vector<GameObject*> buildScene(const TemplateAsset& scene, LoadContext* check) {
  TemplateBuilder b(check || !scene.checked);
  LoadContext& ctx = b.newContext(scene.file);
  std::vector<GameObject*> made;
  for (auto& n : scene.root.children) {
    ctx.root = nullptr;
    made.push_back(b.build(n, nullptr, ctx));
  }
  // With no root set, findObject searches sceneRoots, so references must be resolved only after
  // this, when every root exists.
  ctx.root = nullptr;
  ctx.sceneRoots = made;
  auto errors = b.finish();
  if (errors.empty()) {
    scene.checked = true;
    return made;
  }
  if (check) {
    check->errors.insert(check->errors.end(), errors.begin(), errors.end());
    return made;
  }
  // Nothing has entered the world yet, so deleting the roots undoes the whole build.
  for (GameObject* g : made) delete g;
  throw AssetError(Assets::joinErrors(errors));
}

void instantiateScene(const TemplateAsset& scene) { TemplateBuilder::placeScene(buildScene(scene, nullptr)); }

// A fault inside a template shows once, however many files place it: one line per
// fault. A line that only repeats another behind the path that led to it goes, and
// lines that differ only in the place named in their closing "(...)" become one line
// that names every place.
static std::vector<std::string> eachFaultOnce(const std::vector<std::string>& problems) {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (const std::string& p : problems) {
    std::stringstream in(p);
    for (std::string line; std::getline(in, line);)
      if (seen.insert(line).second) lines.push_back(line);
  }
  std::vector<std::string> out;
  std::map<std::string, size_t> byFault;  // the text before a closing "(place)" -> its line in out
  // "b.json: /template: a.json: /tag: expected a string" ends with the line "a.json: /tag:
  // expected a string" right after a ": ", so it is dropped and the shorter line stays.
  for (const std::string& line : lines) {
    bool repeats = false;
    for (const std::string& other : lines)
      repeats = repeats || (other.size() + 2 < line.size() && line.ends_with(other) &&
                            line.compare(line.size() - other.size() - 2, 2, ": ") == 0);
    if (repeats) continue;
    const size_t open = line.ends_with(")") ? line.rfind(" (") : std::string::npos;
    if (open == std::string::npos) {
      out.push_back(line);
      continue;
    }
    // "x (a)" and "x (b)" share the key "x". The second adds "; b" before the closing bracket of
    // the first, giving "x (a; b)".
    auto [it, fresh] = byFault.try_emplace(line.substr(0, open), out.size());
    if (fresh)
      out.push_back(line);
    else
      out[it->second].insert(out[it->second].size() - 1, "; " + line.substr(open + 2, line.size() - open - 3));
  }
  return out;
}

std::vector<std::string> Assets::checkAll() {
  std::vector<std::string> problems;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_regular_file(fileEc) && it->path().extension() == ".json")
      files.push_back(fs::relative(it->path(), root(), fileEc).generic_string());
  }
  if (ec) problems.push_back(root() + ": cannot list the asset folder: " + ec.message());
  // Directory order is not specified, so sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  World scratch;
  // Scene changes by build index are checked against the build list, when there is one.
  int scenes = -1;
  if (fs::exists(resolve("settings/build.json"))) {
    LoadContext bc;
    bc.file = "settings/build.json";
    // Faults gathered in bc are not copied here: a failed asset leaves the cache, so the loop
    // below loads this file again and reports them.
    if (auto b = loadAssetErased(bc.file, typeid(BuildSettings), bc, ""))
      scenes = static_cast<int>(std::static_pointer_cast<BuildSettings>(b)->scenes.size());
  }
  TreeCheck::setSceneCount(scenes);
  for (const std::string& f : files) {
    try {
      const Json& j = readJson(f);
      // A "type" without "components" declares a settings asset; anything else is treated as a
      // template or a scene.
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
  // The count outlives this call, so it is set back to the value that stands for no build list.
  TreeCheck::setSceneCount(-1);
  return eachFaultOnce(problems);
}

}  // namespace engine

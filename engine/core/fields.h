#pragma once
// Reading and writing the fields a type lists in its reflect() member:
//   template <class V> void reflect(V& v) { v("speed", speed); v("target", target, kRequired); }
// FieldReader fills fields from designer data or a save file; JsonWriter writes
// them in declared order. Custom field types add readValue/writeValue overloads
// in their own namespace.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resource.h"

namespace engine {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

enum FieldFlags : unsigned { kRequired = 1 };

// Paths inside a file are JSON pointers: "/children/3/components/1/onClick/0/method".
std::string jsonKey(const std::string& path, std::string_view key);
std::string jsonIndex(const std::string& path, size_t index);

// No designer number lies beyond this: far past any world size or tuning value,
// near enough that sizes and positions built from it stay finite in floats.
constexpr double kMaxDesignNumber = 1e6;
// A number that fits a float field (finite, within the bound); false otherwise.
bool readFloat(const Json& j, float& out);

class TemplateAsset;
using Template = std::shared_ptr<const TemplateAsset>;

// What one load or instantiation needs to resolve references and report errors.
struct LoadContext {
  std::string file;                           // the asset being read, for messages
  GameObject* root = nullptr;                 // object references resolve below this root
  std::vector<GameObject*> sceneRoots;        // in a scene file: "RootName/Child"
  std::map<std::string, GameObject*> ids;     // objects that carry an "id": {"ref": "#id"}
  bool strict = true;                         // unknown keys are errors (designer data) or ignored (save file)
  std::vector<std::function<void()>> fixups;  // references resolved once the tree is built
  std::vector<std::string> errors;

  GameObject* owner = nullptr;  // the object that places this template: {"ref": "^"}
  bool ownerUnknown = false;    // checked alone: references to the owner stay unresolved

  void error(const std::string& path, const std::string& what) {
    errors.push_back(file + ": " + (path.empty() ? "" : path + ": ") + what);
  }
  // "Path/To/Child" from the root, "#id", or "^" / "^/Path" from the owner.
  GameObject* findObject(const std::string& ref) const;
  static bool isOwnerRef(const std::string& ref) { return ref == "^" || ref.rfind("^/", 0) == 0; }
};

class FieldReader;

// How a kept field value is held for later instances: as a copy, except that assets and
// templates are only observed. They belong to the asset cache, and an asset may name a
// template whose components name that asset back; a kept shared owner would close that
// ring and keep both alive past the cache. `give` answers false once an observed one is gone.
template <class T>
struct NamesAssets : std::false_type {};
template <class U>
struct NamesAssets<std::shared_ptr<U>> : std::true_type {};
template <class U>
struct NamesAssets<std::vector<U>> : NamesAssets<U> {};
template <class U, size_t N>
struct NamesAssets<std::array<U, N>> : NamesAssets<U> {};
template <class U>
struct NamesAssets<std::optional<U>> : NamesAssets<U> {};

template <class T>
struct Kept {
  T value;
  explicit Kept(const T& v) : value(v) {}
  bool give(T& out) const {
    out = value;
    return true;
  }
};
template <class U>
struct Kept<std::shared_ptr<U>> {
  std::weak_ptr<U> value;
  bool named;  // an empty reference stays empty; a named one that expired is gone
  explicit Kept(const std::shared_ptr<U>& v) : value(v), named(v != nullptr) {}
  bool give(std::shared_ptr<U>& out) const {
    out = value.lock();
    return out || !named;
  }
};
template <class U>
requires NamesAssets<U>::value struct Kept<std::vector<U>> {
  std::vector<Kept<U>> items;
  explicit Kept(const std::vector<U>& v) {
    items.reserve(v.size());
    for (const U& e : v) items.emplace_back(e);
  }
  bool give(std::vector<U>& out) const {
    out.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].give(out[i])) return false;
    return true;
  }
};
template <class U, size_t N>
requires NamesAssets<U>::value struct Kept<std::array<U, N>> {
  std::vector<Kept<U>> items;
  explicit Kept(const std::array<U, N>& v) {
    for (const U& e : v) items.emplace_back(e);
  }
  bool give(std::array<U, N>& out) const {
    for (size_t i = 0; i < N; ++i)
      if (!items[i].give(out[i])) return false;
    return true;
  }
};
template <class U>
requires NamesAssets<U>::value struct Kept<std::optional<U>> {
  std::optional<Kept<U>> item;
  explicit Kept(const std::optional<U>& v) {
    if (v) item.emplace(*v);
  }
  bool give(std::optional<U>& out) const {
    if (!item) {
      out.reset();
      return true;
    }
    out.emplace();
    return item->give(*out);
  }
};

// A component's fields as one reading of its designer data left them, kept so that later
// instances of the same template copy the values instead of reading the JSON again.
// Only values that a reading replaces whole are kept (see FullyRead); a component whose
// reading does more (references, nested records, its own use of the load context) has
// `usable` false and is read from its JSON every time.
struct CompiledFields {
  struct Field {
    size_t offset = 0;                  // from the start of the component object
    std::shared_ptr<const void> value;  // a Kept<T> of the field's type
    bool (*assign)(void* field, const void* value) = nullptr;
  };
  std::vector<Field> fields;
  bool usable = true;

  // Copies the kept values into a component object starting at `object`; false when an
  // asset they name is gone (the cache was cleared), and the component must be read again.
  bool applyTo(void* object) const {
    for (const Field& f : fields)
      if (!f.assign(static_cast<char*>(object) + f.offset, f.value.get())) return false;
    return true;
  }
};

template <class T>
concept Reflected = requires(T& t, FieldReader& r) {
  t.reflect(r);
};

// Loads assets and templates by path; defined in assets.cpp.
std::shared_ptr<void> loadAssetErased(const std::string& path, std::type_index type, LoadContext& ctx,
                                      const std::string& jsonPath);
Template loadTemplateFor(const std::string& path, LoadContext& ctx, const std::string& jsonPath);

// The kinds whose reading replaces the whole value, independent of what the field held.
template <class T, class... Kinds>
inline constexpr bool kIsOneOf = (std::is_same_v<T, Kinds> || ...);
template <class T>
struct FullyReadKind
    : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                         kIsOneOf<T, std::string, Vec2, Vec3, Vec4, Color, Quat, TextureRef, SpriteRef, SoundRef>> {};
template <class T>
struct FullyReadKind<std::shared_ptr<T>> : std::true_type {};  // assets and templates, observed (Kept)
template <class T>
struct FullyReadKind<std::vector<T>> : FullyReadKind<T> {};
template <class T, size_t N>
struct FullyReadKind<std::array<T, N>> : FullyReadKind<T> {};
template <class T>
struct FullyReadKind<std::optional<T>> : FullyReadKind<T> {};
template <class T>
concept FullyRead = FullyReadKind<T>::value && std::is_copy_assignable_v<T>;

class FieldReader {
 public:
  FieldReader(const Json& obj, LoadContext& ctx, std::string path) : obj_(obj), ctx_(ctx), path_(std::move(path)) {}

  template <class T>
  void operator()(const char* name, T& field, unsigned flags = 0) {
    seen_.push_back(name);
    auto it = obj_.find(name);
    if (it == obj_.end() || (it->is_null() && !isOptional<T>())) {
      if (flags & kRequired) ctx_.error(jsonKey(path_, name), "missing required field");
      return;
    }
    std::string p = jsonKey(path_, name);
    const size_t faults = ctx_.errors.size();
    read(*it, field, p);
    if (ctx_.errors.size() != faults) return;  // the fault is reported; an empty reference follows from it
    // Object references resolve after the tree is built; a dangling one is reported then.
    if constexpr (!requires { field.rawId(); })
      if ((flags & kRequired) && isEmptyRef(field)) ctx_.error(p, "missing required reference");
    if (!compiled_) return;
    // A record read in place had its members kept one by one (see ReadValue of a Reflected).
    if constexpr (Reflected<T>)
      if (std::exchange(keptWithin_, nullptr) == static_cast<const void*>(&field)) return;
    keep(field);
  }

  // Also keeps every value read into `out`, for an object of `size` bytes at `object`.
  void compileInto(CompiledFields& out, const void* object, size_t size) {
    compiled_ = &out;
    object_ = static_cast<const char*>(object);
    objectSize_ = size;
  }

  // Reports keys that no field claimed (strict mode only).
  void finish(std::initializer_list<const char*> alsoAllowed = {}) {
    if (!ctx_.strict || !obj_.is_object()) return;
    for (auto& [k, v] : obj_.items()) {
      bool ok = false;
      for (auto* s : seen_) ok = ok || k == s;
      for (auto* s : alsoAllowed) ok = ok || k == s;
      if (!ok) ctx_.error(jsonKey(path_, k), "unknown field");
    }
  }

  // A type's own use of the load context is more than a field's value: no compiled copy.
  LoadContext& context() {
    if (compiled_) compiled_->usable = false;
    return ctx_;
  }

  template <class T>
  void read(const Json& j, T& f, const std::string& p);

  bool expect(bool ok, const std::string& p, const char* what) {
    if (!ok) ctx_.error(p, std::string("expected ") + what);
    return ok;
  }

 private:
  template <class T>
  static constexpr bool isOptional() {
    return requires(T & t) {
      t.reset();
      t.has_value();
    };
  }
  template <class T>
  static bool isEmptyRef(const T& f) {
    if constexpr (requires { f.get(); })
      return !f.get();
    else if constexpr (requires { f.empty(); })
      return f.empty();
    else
      return false;
  }
  template <class T>
  void keep(const T& field) {
    const char* at = reinterpret_cast<const char*>(&field);
    if constexpr (FullyRead<T>) {
      if (at >= object_ && at + sizeof(T) <= object_ + objectSize_) {
        compiled_->fields.push_back(
            {static_cast<size_t>(at - object_), std::make_shared<const Kept<T>>(field),
             [](void* f, const void* v) { return static_cast<const Kept<T>*>(v)->give(*static_cast<T*>(f)); }});
        return;
      }
    }
    compiled_->usable = false;
  }

  // Lets `sub`, reading the record at `record`, keep its members at their places in this
  // reader's object; false when the record lies outside it (in a list, say).
  bool keepWithin(FieldReader& sub, const void* record, size_t size) {
    const char* at = static_cast<const char*>(record);
    if (!compiled_ || at < object_ || at + size > object_ + objectSize_) return false;
    sub.compiled_ = compiled_;
    sub.object_ = object_;
    sub.objectSize_ = objectSize_;
    keptWithin_ = record;
    return true;
  }

  const Json& obj_;
  LoadContext& ctx_;
  std::string path_;
  std::vector<const char*> seen_;
  CompiledFields* compiled_ = nullptr;
  const void* keptWithin_ = nullptr;  // the record just read whose members were kept
  const char* object_ = nullptr;
  size_t objectSize_ = 0;

  template <class U>
  friend struct ReadValue;
};

template <class T>
struct ReadValue;  // specialised per field kind below

template <class T>
void FieldReader::read(const Json& j, T& f, const std::string& p) {
  ReadValue<T>::apply(*this, j, f, p);
}

template <>
struct ReadValue<bool> {
  static void apply(FieldReader& r, const Json& j, bool& f, const std::string& p) {
    if (r.expect(j.is_boolean(), p, "true or false")) f = j.get<bool>();
  }
};
template <>
struct ReadValue<int> {
  static void apply(FieldReader& r, const Json& j, int& f, const std::string& p) {
    if (!r.expect(j.is_number_integer(), p, "a whole number")) return;
    const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= INT32_MAX
                                             : j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
    if (r.expect(fits, p, "a whole number that fits 32 bits")) f = static_cast<int>(j.get<int64_t>());
  }
};
template <>
struct ReadValue<float> {
  static void apply(FieldReader& r, const Json& j, float& f, const std::string& p) {
    float v = 0;
    if (r.expect(readFloat(j, v), p, "a number between -1e6 and 1e6")) f = v;
  }
};
template <>
struct ReadValue<std::string> {
  static void apply(FieldReader& r, const Json& j, std::string& f, const std::string& p) {
    if (r.expect(j.is_string(), p, "a string")) f = j.get<std::string>();
  }
};

bool readFloats(const Json& j, float* out, int n);

template <int N>
struct ReadVec {
  template <class V>
  static void apply(FieldReader& r, const Json& j, V& f, const std::string& p) {
    float v[4];
    if (r.expect(readFloats(j, v, N), p, N == 2 ? "[x, y]" : N == 3 ? "[x, y, z]" : "[x, y, z, w]"))
      for (int i = 0; i < N; ++i) f[i] = v[i];
  }
};
template <>
struct ReadValue<Vec2> : ReadVec<2> {};
template <>
struct ReadValue<Vec3> : ReadVec<3> {};
template <>
struct ReadValue<Vec4> : ReadVec<4> {};

// Colours: [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
bool parseColor(const Json& j, Color& c);
template <>
struct ReadValue<Color> {
  static void apply(FieldReader& r, const Json& j, Color& f, const std::string& p) {
    r.expect(parseColor(j, f), p, "a colour: [r, g, b, a] or \"#rrggbb\"");
  }
};
template <>
struct ReadValue<Quat> {
  static void apply(FieldReader& r, const Json& j, Quat& f, const std::string& p) {
    float v[3];
    if (r.expect(readFloats(j, v, 3), p, "Euler angles [x, y, z]")) f = math::euler(v[0], v[1], v[2]);
  }
};

template <class R>
requires std::is_same_v<R, TextureRef> || std::is_same_v<R, SpriteRef>
struct ReadValue<R> {
  static void apply(FieldReader& r, const Json& j, R& f, const std::string& p) {
    if (r.expect(j.is_string(), p, "a name")) f.name = j.get<std::string>();
  }
};
// Whether a file lies under the asset folder (assets.cpp).
bool assetFileExists(const std::string& relative);
// Sounds are files under the asset folder: one that is not there is a fault of the data.
template <>
struct ReadValue<SoundRef> {
  static void apply(FieldReader& r, const Json& j, SoundRef& f, const std::string& p) {
    if (!r.expect(j.is_string(), p, "a sound file under assets/")) return;
    f.name = j.get<std::string>();
    if (!f.name.empty() && !assetFileExists(f.name)) r.ctx_.error(p, "no sound file " + f.name);
  }
};

template <NamedEnum E>
struct ReadValue<E> {
  static void apply(FieldReader& r, const Json& j, E& f, const std::string& p) {
    if (j.is_string() && enumFromName(j.get<std::string>(), f)) return;
    if (j.is_number_integer())
      for (auto& [n, v] : enumNames(E{}))
        if (j.get<int64_t>() == static_cast<int64_t>(v)) {
          f = v;
          return;
        }
    std::string names;
    for (auto& [n, v] : enumNames(E{})) names += (names.empty() ? "" : ", ") + std::string(n);
    r.ctx_.error(p, "expected one of: " + names);
  }
};

template <class T>
struct ReadValue<std::vector<T>> {
  static void apply(FieldReader& r, const Json& j, std::vector<T>& f, const std::string& p) {
    if (!r.expect(j.is_array(), p, "a list")) return;
    f.clear();
    f.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) r.read(j[i], f[i], jsonIndex(p, i));
  }
};

template <>
struct ReadValue<std::vector<bool>> {
  static void apply(FieldReader& r, const Json& j, std::vector<bool>& f, const std::string& p) {
    if (!r.expect(j.is_array(), p, "a list")) return;
    f.assign(j.size(), false);
    for (size_t i = 0; i < j.size(); ++i) {
      bool b = false;
      r.read(j[i], b, jsonIndex(p, i));
      f[i] = b;
    }
  }
};

template <class T, size_t N>
struct ReadValue<std::array<T, N>> {
  static void apply(FieldReader& r, const Json& j, std::array<T, N>& f, const std::string& p) {
    if (!r.expect(j.is_array() && j.size() == N, p, ("a list of " + std::to_string(N)).c_str())) return;
    for (size_t i = 0; i < N; ++i) r.read(j[i], f[i], jsonIndex(p, i));
  }
};

template <class T>
struct ReadValue<std::optional<T>> {
  static void apply(FieldReader& r, const Json& j, std::optional<T>& f, const std::string& p) {
    if (j.is_null()) {
      f.reset();
      return;
    }
    T v{};
    r.read(j, v, p);
    f = std::move(v);
  }
};

template <Reflected T>
struct ReadValue<T> {
  static void apply(FieldReader& r, const Json& j, T& f, const std::string& p) {
    if (!r.expect(j.is_object(), p, "an object")) return;
    FieldReader sub(j, r.ctx_, p);
    // A record of plain values is kept whole by the field that holds it (a list's element
    // starts from its defaults); one in place keeps its members; any other is read each time.
    if (!FullyRead<T> && r.compiled_ && !r.keepWithin(sub, &f, sizeof(T))) r.context();
    f.reflect(sub);
    sub.finish();
  }
};

// Settings assets by path under assets/: "settings/gameplay.json".
template <class T>
struct ReadValue<std::shared_ptr<T>> {
  static void apply(FieldReader& r, const Json& j, std::shared_ptr<T>& f, const std::string& p) {
    if (!r.expect(j.is_string(), p, "an asset path")) return;
    f = std::static_pointer_cast<T>(loadAssetErased(j.get<std::string>(), typeid(T), r.ctx_, p));
  }
};
template <>
struct ReadValue<Template> {
  static void apply(FieldReader& r, const Json& j, Template& f, const std::string& p) {
    if (!r.expect(j.is_string(), p, "a template path")) return;
    f = loadTemplateFor(j.get<std::string>(), r.ctx_, p);
  }
};

// Object and component references inside a template: {"ref": "Child/Path"},
// {"ref": "#id"} or {"ref": "^"} (the object that places the template), resolved
// once the whole tree exists.
template <class T>
struct ReadValue<Handle<T>> {
  static void apply(FieldReader& r, const Json& j, Handle<T>& f, const std::string& p) {
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
      r.context().error(p, "expected a reference {\"ref\": \"path\"}");
      return;
    }
    Handle<T>* field = &f;
    LoadContext* ctx = &r.context();
    Json copy = j;
    ctx->fixups.push_back([field, ctx, copy, p] {
      const std::string ref = copy["ref"].get<std::string>();
      GameObject* go = ctx->findObject(ref);
      if (!go) {
        const bool toOwner = LoadContext::isOwnerRef(ref);
        if (toOwner && ctx->ownerUnknown) return;  // checked where the template is placed
        ctx->error(
            p, "dangling reference '" + ref + "'" + (toOwner && !ctx->owner ? ": no object places this template" : ""));
        return;
      }
      if constexpr (std::is_same_v<T, GameObject>) {
        *field = Handle<GameObject>(go);
      } else {
        T* c = go->getComponent<T>();
        if (!c) {
          ctx->error(p, "object '" + copy["ref"].get<std::string>() + "' has no such component");
          return;
        }
        *field = Handle<T>(c);
      }
    });
  }
};

// Writes fields in declared order (save files).
class JsonWriter {
 public:
  OrderedJson out = OrderedJson::object();
  template <class T>
  void operator()(const char* name, const T& field, unsigned = 0) {
    out[name] = write(field);
  }
  template <class T>
  static OrderedJson write(const T& f) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, std::string>) {
      return f;
    } else if constexpr (NamedEnum<T>) {
      return enumName(f);
    } else if constexpr (requires { f.has_value(); }) {
      return f ? write(*f) : OrderedJson(nullptr);
    } else if constexpr (requires {
                           f.begin();
                           f.size();
                         }) {
      OrderedJson a = OrderedJson::array();
      for (auto&& e : f) a.push_back(write(static_cast<const typename T::value_type&>(e)));
      return a;
    } else {
      JsonWriter w;
      const_cast<T&>(f).reflect(w);
      return w.out;
    }
  }
};

template <class T>
std::string toCompactJson(const T& record) {
  return JsonWriter::write(record).dump();
}

}  // namespace engine

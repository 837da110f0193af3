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
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resource.h"

namespace engine {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

enum FieldFlags : unsigned { kRequired = 1 };

class TemplateAsset;
using Template = std::shared_ptr<const TemplateAsset>;

// What one load or instantiation needs to resolve references and report errors.
struct LoadContext {
  std::string file;               // the asset being read, for messages
  GameObject* root = nullptr;     // object references resolve below this root
  std::vector<GameObject*> sceneRoots;          // in a scene file: "RootName/Child"
  std::map<std::string, GameObject*> ids;       // objects that carry an "id": {"ref": "#id"}
  bool strict = true;             // unknown keys are errors (designer data) or ignored (save file)
  std::vector<std::function<void()>> fixups;  // references resolved once the tree is built
  std::vector<std::string> errors;

  void error(const std::string& path, const std::string& what) { errors.push_back(file + ": " + path + ": " + what); }
  GameObject* findObject(const std::string& ref) const;
};

class FieldReader;

template <class T>
concept Reflected = requires(T& t, FieldReader& r) { t.reflect(r); };

// Loads assets and templates by path; defined in assets.cpp.
std::shared_ptr<void> loadAssetErased(const std::string& path, std::type_index type, LoadContext& ctx,
                                      const std::string& jsonPath);
Template loadTemplateFor(const std::string& path, LoadContext& ctx, const std::string& jsonPath);

class FieldReader {
 public:
  FieldReader(const Json& obj, LoadContext& ctx, std::string path) : obj_(obj), ctx_(ctx), path_(std::move(path)) {}

  template <class T>
  void operator()(const char* name, T& field, unsigned flags = 0) {
    seen_.push_back(name);
    auto it = obj_.find(name);
    if (it == obj_.end() || (it->is_null() && !isOptional<T>())) {
      if (flags & kRequired) ctx_.error(path_ + "." + name, "missing required field");
      return;
    }
    std::string p = path_ + "." + name;
    read(*it, field, p);
    // Object references resolve after the tree is built; a dangling one is reported then.
    if constexpr (!requires { field.rawId(); })
      if ((flags & kRequired) && isEmptyRef(field)) ctx_.error(p, "missing required reference");
  }

  // Reports keys that no field claimed (strict mode only).
  void finish(std::initializer_list<const char*> alsoAllowed = {}) {
    if (!ctx_.strict || !obj_.is_object()) return;
    for (auto& [k, v] : obj_.items()) {
      bool ok = false;
      for (auto* s : seen_) ok = ok || k == s;
      for (auto* s : alsoAllowed) ok = ok || k == s;
      if (!ok) ctx_.error(path_ + "." + k, "unknown field");
    }
  }

  LoadContext& context() { return ctx_; }

  template <class T>
  void read(const Json& j, T& f, const std::string& p);

  bool expect(bool ok, const std::string& p, const char* what) {
    if (!ok) ctx_.error(p, std::string("expected ") + what);
    return ok;
  }

 private:
  template <class T>
  static constexpr bool isOptional() {
    return requires(T & t) { t.reset(); t.has_value(); };
  }
  template <class T>
  static bool isEmptyRef(const T& f) {
    if constexpr (requires { f.get(); }) return !f.get();
    else if constexpr (requires { f.empty(); }) return f.empty();
    else return false;
  }
  const Json& obj_;
  LoadContext& ctx_;
  std::string path_;
  std::vector<const char*> seen_;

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
    // A number beyond 32 bits would wrap: it is as wrong as a string.
    const bool fits = j.is_number_unsigned()  ? j.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                      : j.is_number_integer() ? j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX
                                              : false;
    if (r.expect(fits, p, "a whole number of 32 bits")) f = j.get<int>();
  }
};
template <>
struct ReadValue<float> {
  static void apply(FieldReader& r, const Json& j, float& f, const std::string& p) {
    if (r.expect(j.is_number(), p, "a number")) f = j.get<float>();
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
  requires std::is_same_v<R, TextureRef> || std::is_same_v<R, SpriteRef> || std::is_same_v<R, SoundRef>
struct ReadValue<R> {
  static void apply(FieldReader& r, const Json& j, R& f, const std::string& p) {
    if (r.expect(j.is_string(), p, "a name")) f.name = j.get<std::string>();
  }
};

template <NamedEnum E>
struct ReadValue<E> {
  static void apply(FieldReader& r, const Json& j, E& f, const std::string& p) {
    if (j.is_string() && enumFromName(j.get<std::string>(), f)) return;
    if (j.is_number_integer()) {
      f = static_cast<E>(j.get<int>());
      return;
    }
    std::string names;
    for (auto& [n, v] : enumNames(E{})) names += (names.empty() ? "" : ", ") + std::string(n);
    r.context().error(p, "expected one of: " + names);
  }
};

template <class T>
struct ReadValue<std::vector<T>> {
  static void apply(FieldReader& r, const Json& j, std::vector<T>& f, const std::string& p) {
    if (!r.expect(j.is_array(), p, "a list")) return;
    f.clear();
    f.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) r.read(j[i], f[i], p + "[" + std::to_string(i) + "]");
  }
};

template <>
struct ReadValue<std::vector<bool>> {
  static void apply(FieldReader& r, const Json& j, std::vector<bool>& f, const std::string& p) {
    if (!r.expect(j.is_array(), p, "a list")) return;
    f.assign(j.size(), false);
    for (size_t i = 0; i < j.size(); ++i) {
      bool b = false;
      r.read(j[i], b, p + "[" + std::to_string(i) + "]");
      f[i] = b;
    }
  }
};

template <class T, size_t N>
struct ReadValue<std::array<T, N>> {
  static void apply(FieldReader& r, const Json& j, std::array<T, N>& f, const std::string& p) {
    if (!r.expect(j.is_array() && j.size() == N, p, ("a list of " + std::to_string(N)).c_str())) return;
    for (size_t i = 0; i < N; ++i) r.read(j[i], f[i], p + "[" + std::to_string(i) + "]");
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
    FieldReader sub(j, r.context(), p);
    f.reflect(sub);
    sub.finish();
  }
};

// Settings assets by path under assets/: "settings/gameplay.json".
template <class T>
struct ReadValue<std::shared_ptr<T>> {
  static void apply(FieldReader& r, const Json& j, std::shared_ptr<T>& f, const std::string& p) {
    if (!r.expect(j.is_string(), p, "an asset path")) return;
    f = std::static_pointer_cast<T>(loadAssetErased(j.get<std::string>(), typeid(T), r.context(), p));
  }
};
template <>
struct ReadValue<Template> {
  static void apply(FieldReader& r, const Json& j, Template& f, const std::string& p) {
    if (!r.expect(j.is_string(), p, "a template path")) return;
    f = loadTemplateFor(j.get<std::string>(), r.context(), p);
  }
};

// Object and component references inside a template: {"ref": "Child/Path"} or
// {"ref": "#id"}, resolved once the whole tree exists.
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
      GameObject* go = ctx->findObject(copy["ref"].get<std::string>());
      if (!go) {
        ctx->error(p, "dangling reference '" + copy["ref"].get<std::string>() + "'");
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
    } else if constexpr (requires { f.begin(); f.size(); }) {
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

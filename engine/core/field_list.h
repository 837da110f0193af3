#pragma once
// Lists the fields a type's reflect() member declares as pointers a tool can read
// and edit in place: numbers, switches, texts, vectors, colours and named enums.
// Nested records list their own fields under "outer.inner"; lists of records list
// each element under "outer[i]". Other fields (references, resources) appear with
// a one-line summary and no pointer.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

struct FieldRef {
  enum class Kind { Bool, Int, Float, Text, Vec3, Color, Enum, Other };
  std::string name;
  Kind kind = Kind::Other;
  void* ptr = nullptr;
  // Enums: the names in declaration order, and how to read and set the value by position.
  std::vector<const char*> enumLabels;
  int (*enumGet)(const void*) = nullptr;
  void (*enumSet)(void*, int) = nullptr;
  std::string summary;  // Other: what the field holds, for display
};

class FieldList {
 public:
  std::vector<FieldRef> fields;

  template <class T>
  void operator()(const char* name, T& field, unsigned = 0) {
    add(prefix_ + name, field);
  }

  template <class T>
  static std::vector<FieldRef> of(T& record) {
    FieldList list;
    record.reflect(list);
    return std::move(list.fields);
  }

 private:
  std::string prefix_;

  template <class T>
  void add(const std::string& name, T& f) {
    using Kind = FieldRef::Kind;
    if constexpr (std::is_same_v<T, bool>) {
      fields.push_back({name, Kind::Bool, &f});
    } else if constexpr (std::is_same_v<T, int>) {
      fields.push_back({name, Kind::Int, &f});
    } else if constexpr (std::is_same_v<T, float>) {
      fields.push_back({name, Kind::Float, &f});
    } else if constexpr (std::is_same_v<T, std::string>) {
      fields.push_back({name, Kind::Text, &f});
    } else if constexpr (std::is_same_v<T, Vec3>) {
      fields.push_back({name, Kind::Vec3, &f});
    } else if constexpr (std::is_same_v<T, Color>) {
      fields.push_back({name, Kind::Color, &f});
    } else if constexpr (NamedEnum<T>) {
      FieldRef r{name, Kind::Enum, &f};
      for (auto& [label, value] : enumNames(T{})) r.enumLabels.push_back(label);
      r.enumGet = [](const void* p) {
        int i = 0;
        for (auto& [label, value] : enumNames(T{})) {
          if (value == *static_cast<const T*>(p)) return i;
          ++i;
        }
        return -1;
      };
      r.enumSet = [](void* p, int index) {
        int i = 0;
        for (auto& [label, value] : enumNames(T{}))
          if (i++ == index) *static_cast<T*>(p) = value;
      };
      fields.push_back(std::move(r));
    } else if constexpr (requires { f.has_value(); }) {
      if (f)
        add(name, *f);
      else
        fields.push_back({name, Kind::Other, nullptr, {}, nullptr, nullptr, "none"});
    } else if constexpr (requires { f.reflect(*this); }) {
      std::string outer = prefix_;
      prefix_ = name + ".";
      f.reflect(*this);
      prefix_ = outer;
    } else if constexpr (requires {
                           f.begin();
                           f.size();
                           typename T::value_type;
                         }) {
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        // vector<bool> hands out proxies, not addresses: shown, not edited.
        std::string bits;
        for (bool b : f) bits += b ? '1' : '0';
        fields.push_back({name, Kind::Other, nullptr, {}, nullptr, nullptr, bits});
      } else {
        size_t i = 0;
        for (auto& e : f) add(name + "[" + std::to_string(i++) + "]", e);
        if (f.size() == 0) fields.push_back({name, Kind::Other, nullptr, {}, nullptr, nullptr, "empty"});
      }
    } else {
      fields.push_back({name, Kind::Other, nullptr, {}, nullptr, nullptr, "..."});
    }
  }
};

}  // namespace engine

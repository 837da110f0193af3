#pragma once
// Enum fields in designer data and records are written by name. A type opts in
// with a free function found by argument-dependent lookup:
//   constexpr auto enumNames(MyEnum) { return std::array{ std::pair{"A", MyEnum::A}, ... }; }
#include <array>
#include <string_view>
#include <utility>

namespace engine {

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { enumNames(e); };

template <NamedEnum E>
const char* enumName(E value) {
  for (auto& [n, v] : enumNames(E{}))
    if (v == value) return n;
  return "";
}

template <NamedEnum E>
bool enumFromName(std::string_view name, E& out) {
  for (auto& [n, v] : enumNames(E{}))
    if (name == n) {
      out = v;
      return true;
    }
  return false;
}

}  // namespace engine

/*
 * Builds JSON pointer paths for messages and reads bounded numbers and colours. The readers only
 * answer false on bad input, leaving the caller to report it with a path.
 */
#include "engine/core/fields.h"

#include <cmath>

namespace engine {

std::string jsonKey(const std::string& path, std::string_view key) {
  std::string out = path + "/";
  for (char c : key) {
    // Both characters have a meaning in JSON pointers: key "a/b~" becomes "a~1b~0".
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string jsonIndex(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

bool readFloat(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  // Checked as a double, before narrowing to float.
  if (!std::isfinite(v) || std::fabs(v) > kMaxDesignNumber) return false;
  out = static_cast<float>(v);
  return true;
}

bool readFloats(const Json& j, float* out, int n) {
  if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
  for (int i = 0; i < n; ++i)
    if (!readFloat(j[i], out[i])) return false;
  return true;
}

bool parseColor(const Json& j, Color& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    // Seven characters fill three channels and leave alpha at 255; nine fill all four.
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
  // A list of three fails the first call on its size, before any write, so alpha stays 1.
  if (readFloats(j, f, 4) || readFloats(j, f, 3)) {
    c = {f[0], f[1], f[2], f[3]};
    return true;
  }
  return false;
}

}  // namespace engine

#pragma once
// Vectors, quaternions and the angle conventions the whole game relies on:
// left-handed, y up, +z forward, angles in degrees, Euler order z, x, then y.
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
  static Color lerp(const Color& a, const Color& b, float t);
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to [0, 1]
float lerpUnclamped(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
float repeat(float t, float length);
float pingPong(float t, float length);
float deltaAngle(float current, float target);  // shortest signed difference, degrees
float lerpAngle(float a, float b, float t);
// Round to nearest integer, halves to even.
int roundToInt(float v);
// a + b, held at the int range's ends instead of wrapping.
constexpr int addSaturated(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT32_MAX : INT32_MIN;
}
float round(float v);

Quat euler(float x, float y, float z);
Quat euler(const Vec3& degrees);
// Each component in [0, 360).
Vec3 eulerAngles(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float angle(const Quat& a, const Quat& b);          // degrees, 0 to 180
Quat slerp(const Quat& a, const Quat& b, float t);  // t clamped
Quat nlerp(const Quat& a, const Quat& b, float t);  // normalised linear, t clamped
Quat fromToRotation(const Vec3& from, const Vec3& to);

float angle(const Vec3& a, const Vec3& b);  // degrees, 0 to 180
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);  // t clamped
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance);
Vec3 rotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude);
Vec3 normalized(const Vec3& v);  // zero stays zero
float magnitude(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
// On the ground plane (x and z; y is up), and squared, for comparisons that need no root.
inline float flatDistanceSquared(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}
inline float flatDistance(const Vec3& a, const Vec3& b) { return std::sqrt(flatDistanceSquared(a, b)); }
inline float distanceSquared(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
Vec3 clampMagnitude(const Vec3& v, float maxLength);
Vec3 projectOnPlane(const Vec3& v, const Vec3& normal);

Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);

}  // namespace math
}  // namespace engine

/*
 * Implements the scalar, angle, quaternion and vector helpers behind the engine's conventions. The
 * functions hold no state and build on each other: angle differences rest on repeat(), the
 * quaternion turns on angle() and slerp(), and the vector code on magnitude() and normalized().
 * Small thresholds catch zero lengths and rounding before a division, a root or an arc cosine
 * could yield NaN.
 */
#include "engine/core/math.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

namespace engine {

Color Color::lerp(const Color& a, const Color& b, float t) {
  t = math::clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float moveTowards(float current, float target, float maxDelta) {
  // Returning the target itself ends the approach exactly, without overshooting or hovering around
  // it.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

// floor() rounds down, so negative input wraps upward too: repeat(-30, 360) is -30 + 360 = 330.
// The clamp catches rounding just outside the range.
float repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Folds a sawtooth of twice the length into a triangle: for t = 4 and length 3, repeat gives 4 and
// the result is 3 - |4 - 3| = 2.
float pingPong(float t, float length) {
  t = repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// From 350 to 10 the raw difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
// An exact half turn stays +180.
float deltaAngle(float current, float target) {
  float d = repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

int roundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
float round(float v) { return std::nearbyint(v); }

Quat angleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

// Rotation applied z first, then x, then y: q = qy * qx * qz, multiplied out over the half angles.
Quat euler(float x, float y, float z) {
  const float hx = x * (0.5f * kDeg2Rad), hy = y * (0.5f * kDeg2Rad), hz = z * (0.5f * kDeg2Rad);
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  return Quat(cx * cy * cz + sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
              cx * cy * sz - sx * sy * cz);
}
Quat euler(const Vec3& d) { return euler(d.x, d.y, d.z); }

static float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which must read as 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 eulerAngles(const Quat& qIn) {
  // Matrix of R = Ry * Rx * Rz; m[c][r] in glm's column-major layout.
  glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  float sx = -m[2][1];  // row 1, column 2
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  // asin yields -90 to 90 for x, so a pitch of -30 reads back as 330.
  return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  Vec3 f = normalized(forwardIn);
  // normalized() turns a near-zero forward into zero, and that gives the identity rotation.
  if (glm::dot(f, f) < 1e-12f) return Quat(1, 0, 0, 0);
  Vec3 r = glm::cross(upIn, f);
  if (glm::dot(r, r) < 1e-12f) {
    // Forward parallel to up: pick any right axis.
    r = glm::cross(std::fabs(f.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: local x, y, z in world space
  return glm::normalize(glm::quat_cast(m));
}

float angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  // acos is unreliable this close to 1, so differences below roughly 0.16 degrees count as none.
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, clamp01(t))); }

Quat nlerp(const Quat& a, const Quat& bIn, float t) {
  t = clamp01(t);
  // Negating one end when the dot product is negative makes the blend take the shorter way round.
  Quat b = glm::dot(a, bIn) < 0 ? -bIn : bIn;
  Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  return glm::normalize(q);
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float a = angle(from, to);
  // Also keeps the division below from dividing by zero. With 90 degrees to go and a step of 30,
  // slerp gets t = 1/3.
  if (a == 0.0f) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) { return glm::rotation(normalized(from), normalized(to)); }

float magnitude(const Vec3& v) { return std::sqrt(glm::dot(v, v)); }
float distance(const Vec3& a, const Vec3& b) { return magnitude(a - b); }

Vec3 normalized(const Vec3& v) {
  float m = magnitude(v);
  return m > 1e-5f ? v / m : Vec3(0);
}

float angle(const Vec3& a, const Vec3& b) {
  float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0.0f;
  float d = std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(d) * kRad2Deg;
}

// The size comes from angle(); the sign is negative when the cross product points against the
// axis, and positive when it is perpendicular to it.
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  float a = angle(from, to);
  Vec3 c = glm::cross(from, to);
  float s = glm::dot(axis, c) < 0 ? -1.0f : 1.0f;
  return a * s;
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  Vec3 d = target - current;
  float m = magnitude(d);
  // The zero test matters for a negative maxDistance, where the first test fails and d / m would
  // divide by zero.
  if (m <= maxDistance || m == 0.0f) return target;
  return current + d / m * maxDistance;
}

// Turns the direction and changes the length independently, each by its own limit. Unlike the
// quaternion overload, the turn limit is in radians.
Vec3 rotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude) {
  float lc = magnitude(current), lt = magnitude(target);
  // A near-zero vector has no direction to turn, so this falls back to a straight move.
  if (lc < 1e-6f || lt < 1e-6f) return moveTowards(current, target, maxMagnitude);
  Vec3 a = current / lc, b = target / lt;
  float ang = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
  Vec3 dir = b;
  if (ang > maxRadians) {
    Vec3 axis = glm::cross(a, b);
    // Parallel vectors have no cross product to turn about, so the y axis stands in.
    if (glm::dot(axis, axis) < 1e-12f) axis = Vec3(0, 1, 0);
    dir = glm::angleAxis(maxRadians, glm::normalize(axis)) * a;
  }
  float len = moveTowards(lc, lt, maxMagnitude);
  return dir * len;
}

Vec3 clampMagnitude(const Vec3& v, float maxLength) {
  float m = magnitude(v);
  return m > maxLength && m > 0 ? v / m * maxLength : v;
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& n) {
  // Dividing by the squared length lets the normal have any length; a near-zero one leaves v
  // unchanged.
  float nn = glm::dot(n, n);
  if (nn < 1e-12f) return v;
  return v - n * (glm::dot(v, n) / nn);
}

Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  // Scaling the rotation's columns equals multiplying by a scale matrix on the right: points are
  // scaled first, then rotated, then moved.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t, 1.0f);
  return m;
}

}  // namespace math
}  // namespace engine

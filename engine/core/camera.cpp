/*
 * Keeps the current world's enabled cameras in depth order and converts between world space and
 * screen pixels. The view and projection matrices take a point to the screen; the way back uses
 * the same field of view and aspect directly, without inverting a matrix. A scene's look is copied
 * into process-wide settings when it awakes.
 */
#include "engine/core/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/enabled_list.h"
#include "engine/core/registry.h"

namespace engine {
HW_COMPONENT(Camera);
HW_COMPONENT(SceneLook);

namespace {
using Cameras = EnabledList<Camera>;  // by depth
}  // namespace

void Camera::OnEnable() {
  auto& c = Cameras::edit();
  c.push_back(this);
  // Stable, so cameras of equal depth stay in the order they were enabled. Sorting happens only
  // here: a depth changed later counts once some camera is enabled again.
  std::stable_sort(c.begin(), c.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
}
void Camera::OnDisable() { Cameras::remove(this); }

const std::vector<Camera*>& Camera::all() { return Cameras::current(); }

Camera* Camera::main() {
  // If several are flagged, the one with the lowest depth wins.
  for (Camera* c : Cameras::current())
    if (c->isMain) return c;
  return nullptr;
}

Mat4 Camera::view() const {
  // Left-handed view: camera looks down +z.
  const Transform& t = transform();
  Vec3 p = t.position();
  Quat r = t.rotation();
  Mat4 m = glm::mat4_cast(glm::inverse(r));
  // The inverse of rotate-then-translate: the world is first moved by -p, then turned back. The
  // transform's scale plays no part.
  m = m * glm::translate(Mat4(1), -p);
  return m;
}

float Camera::verticalFov() const {
  const float a = aspect();
  if (keepWidthFromAspect <= 0 || a >= keepWidthFromAspect) return fieldOfView;
  // Same horizontal half-angle as at the kept shape: tan(h/2) = tan(v/2) * aspect.
  const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad) * keepWidthFromAspect / a;
  // For example, 60 degrees kept from aspect 0.5625 on a screen of 0.45 gives tan 0.577 * 1.25 =
  // 0.722, so about 71.6 degrees. The cap stays below 180, where the projection breaks down.
  return std::min(2 * std::atan(tanHalf) * math::kRad2Deg, 170.0f);
}

Mat4 Camera::projection() const {
  return glm::perspectiveLH_NO(verticalFov() * math::kDeg2Rad, aspect(), nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  Vec4 v = view() * Vec4(world, 1);
  Vec4 c = projection() * v;
  // w is the depth along the forward axis, so a point level with the camera cannot be divided.
  // Points behind it still get a pixel; their negative z tells them apart.
  if (std::fabs(c.w) < 1e-8f) return {0, 0, v.z};
  Vec2 ndc(c.x / c.w, c.y / c.w);
  return {(ndc.x * 0.5f + 0.5f) * Screen::width(), (ndc.y * 0.5f + 0.5f) * Screen::height(), v.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& s) const {
  float ndcX = s.x / Screen::width() * 2 - 1;
  float ndcY = s.y / Screen::height() * 2 - 1;
  float tanHalf = std::tan(verticalFov() * 0.5f * math::kDeg2Rad);
  Vec3 local(ndcX * tanHalf * aspect() * s.z, ndcY * tanHalf * s.z, s.z);
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Ray Camera::screenPointToRay(const Vec2& s) const {
  // The ray starts on the near plane, not at the camera's position.
  Vec3 nearP = screenToWorldPoint({s.x, s.y, nearClip});
  Vec3 farP = screenToWorldPoint({s.x, s.y, nearClip + 1});
  return {nearP, math::normalized(farP - nearP)};
}

void SceneLook::Awake() {
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogStart = fogStart;
  RenderSettings::fogEnd = fogEnd;
  RenderSettings::ambient = ambient;
}

}  // namespace engine

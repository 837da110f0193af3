/*
 * Tests for what a camera or light can see, and the fitting of a light's shadow projection around
 * the camera's view. The planes from frustumPlanes() feed sphereVisible().
 */
#include "engine/render/culling.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/camera.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

void frustumPlanes(const Mat4& m, Plane out[6]) {
  // GLM indexes columns first, so a row is gathered across four columns.
  auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    // Dividing by the normal's length makes plane results true distances, comparable with a
    // radius.
    float len = glm::length(Vec3(p[i]));
    out[i] = {Vec3(p[i]) / len, p[i].w / len};
  }
}

bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

float maxScale(const Mat4& m) {
  return std::sqrt(
      std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

// The range check must precede the shift, which is undefined from 32 up. Mask 5 admits layers 0
// and 2.
bool onLayer(int mask, int layer) { return layer < 0 || layer > 31 || (static_cast<unsigned>(mask) >> layer) & 1u; }

LightFit fitLight(const Camera& cam, const Light& light, int mapSize) {
  float far = std::min(cam.farClip, std::max(light.shadowDistance, cam.nearClip + 1));
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  Vec3 corners[8];
  int k = 0;
  for (float d : {cam.nearClip, far})
    for (Vec2 s : {Vec2(0, 0), Vec2(w, 0), Vec2(0, h), Vec2(w, h)})
      corners[k++] = cam.screenToWorldPoint({s.x, s.y, d});
  Vec3 center(0);
  for (auto& c : corners) center += c;
  center /= 8.0f;
  float radius = 0;
  for (auto& c : corners) radius = std::max(radius, glm::length(c - center));
  // Whole units keep the texel size steady against tiny rounding changes as the camera moves.
  radius = std::ceil(radius);
  Vec3 dir = math::normalized(light.direction());
  if (glm::length(dir) < 0.5f) dir = Vec3(0, -1, 0);
  // An up vector almost parallel to the direction would give lookAt no usable sideways axis.
  Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 rot = glm::lookAtLH(Vec3(0), dir, up);
  Vec3 c = Vec3(rot * Vec4(center, 1));
  LightFit fit;
  fit.texelWorld = 2 * radius / static_cast<float>(mapSize);
  // Snapping to whole texels stops shadow edges shimmering. Radius 16 and a 1024 map give 0.03125
  // per texel, so 1.01 becomes 1.0.
  c.x = std::floor(c.x / fit.texelWorld) * fit.texelWorld;
  c.y = std::floor(c.y / fit.texelWorld) * fit.texelWorld;
  const float behind = 80;  // casters between the light and the view box
  Mat4 proj =
      glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - behind, c.z + radius);
  fit.viewProj = proj * rot;
  return fit;
}

}  // namespace engine

#include "game/flow/vornel_extensions.h"

namespace Vornel::Extensions {

using engine::Transform;
using engine::Vec3;

void SetXPosition(Transform& t, float v) {
  Vec3 p = t.position();
  t.setPosition({v, p.y, p.z});
}
void SetYPosition(Transform& t, float v) {
  Vec3 p = t.position();
  t.setPosition({p.x, v, p.z});
}
void SetZPosition(Transform& t, float v) {
  Vec3 p = t.position();
  t.setPosition({p.x, p.y, v});
}
void SetXLocalPosition(Transform& t, float v) {
  Vec3 p = t.localPosition();
  t.setLocalPosition({v, p.y, p.z});
}
void SetYLocalPosition(Transform& t, float v) {
  Vec3 p = t.localPosition();
  t.setLocalPosition({p.x, v, p.z});
}
void SetZLocalPosition(Transform& t, float v) {
  Vec3 p = t.localPosition();
  t.setLocalPosition({p.x, p.y, v});
}
void SetXEulerAngles(Transform& t, float v) {
  Vec3 e = t.eulerAngles();
  t.setEulerAngles({v, e.y, e.z});
}
void SetYEulerAngles(Transform& t, float v) {
  Vec3 e = t.eulerAngles();
  t.setEulerAngles({e.x, v, e.z});
}
void SetZEulerAngles(Transform& t, float v) {
  Vec3 e = t.eulerAngles();
  t.setEulerAngles({e.x, e.y, v});
}
void SetXLocalEulerAngles(Transform& t, float v) {
  Vec3 e = t.localEulerAngles();
  t.setLocalEulerAngles({v, e.y, e.z});
}
void SetYLocalEulerAngles(Transform& t, float v) {
  Vec3 e = t.localEulerAngles();
  t.setLocalEulerAngles({e.x, v, e.z});
}
void SetZLocalEulerAngles(Transform& t, float v) {
  Vec3 e = t.localEulerAngles();
  t.setLocalEulerAngles({e.x, e.y, v});
}
void SetXLocalScale(Transform& t, float v) {
  Vec3 s = t.localScale();
  t.setLocalScale({v, s.y, s.z});
}
void SetYLocalScale(Transform& t, float v) {
  Vec3 s = t.localScale();
  t.setLocalScale({s.x, v, s.z});
}
void SetZLocalScale(Transform& t, float v) {
  Vec3 s = t.localScale();
  t.setLocalScale({s.x, s.y, v});
}

void SetTimeScale(float changeValue) {
  engine::Time::setTimeScale(changeValue);
  engine::Time::setFixedDeltaTime(changeValue * 0.02f);
}

void SetNormalTimeScale() {
  engine::Time::setTimeScale(1);
  engine::Time::setFixedDeltaTime(0.02f);
}

float RoundToSixDemical(float f) {
  float scaled = f * 1000000.0f;
  return std::nearbyint(scaled) * 0.000001f;
}

Vec3 GetWorldPointFromUIRect(const Transform& rect, const engine::Camera& cam) {
  Vec3 p = rect.position();
  return cam.screenToWorldPoint({p.x, p.y, 1.0f});
}

}  // namespace Vornel::Extensions

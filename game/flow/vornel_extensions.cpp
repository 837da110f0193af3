/*
 * Writes single axes of a transform, sets the engine's time scale, rounds floats and projects
 * interface positions into the world. The axis setters all go through setAxis, so whether one
 * works in world or local space depends only on the getter and setter pair it passes. The two time
 * functions change the time scale and the fixed step together.
 */
#include "game/flow/vornel_extensions.h"

#include "engine/ui/ui.h"

namespace Vornel::Extensions {

using engine::Transform;
using engine::Vec3;

namespace {
// Replaces one axis of a vector property of a transform, keeping the other two.
template <auto Get, auto Set>
void setAxis(Transform& t, int axis, float v) {
  // The setters take a whole vector, so the value is read, changed in one component (0 is x, 1 is
  // y, 2 is z) and written back.
  Vec3 value = (t.*Get)();
  value[axis] = v;
  (t.*Set)(value);
}
}  // namespace

void SetXPosition(Transform& t, float v) { setAxis<&Transform::position, &Transform::setPosition>(t, 0, v); }
void SetYPosition(Transform& t, float v) { setAxis<&Transform::position, &Transform::setPosition>(t, 1, v); }
void SetZPosition(Transform& t, float v) { setAxis<&Transform::position, &Transform::setPosition>(t, 2, v); }
void SetXLocalPosition(Transform& t, float v) {
  setAxis<&Transform::localPosition, &Transform::setLocalPosition>(t, 0, v);
}
void SetYLocalPosition(Transform& t, float v) {
  setAxis<&Transform::localPosition, &Transform::setLocalPosition>(t, 1, v);
}
void SetZLocalPosition(Transform& t, float v) {
  setAxis<&Transform::localPosition, &Transform::setLocalPosition>(t, 2, v);
}
void SetXEulerAngles(Transform& t, float v) { setAxis<&Transform::eulerAngles, &Transform::setEulerAngles>(t, 0, v); }
void SetYEulerAngles(Transform& t, float v) { setAxis<&Transform::eulerAngles, &Transform::setEulerAngles>(t, 1, v); }
void SetZEulerAngles(Transform& t, float v) { setAxis<&Transform::eulerAngles, &Transform::setEulerAngles>(t, 2, v); }
void SetXLocalEulerAngles(Transform& t, float v) {
  setAxis<&Transform::localEulerAngles, &Transform::setLocalEulerAngles>(t, 0, v);
}
void SetYLocalEulerAngles(Transform& t, float v) {
  setAxis<&Transform::localEulerAngles, &Transform::setLocalEulerAngles>(t, 1, v);
}
void SetZLocalEulerAngles(Transform& t, float v) {
  setAxis<&Transform::localEulerAngles, &Transform::setLocalEulerAngles>(t, 2, v);
}
void SetXLocalScale(Transform& t, float v) { setAxis<&Transform::localScale, &Transform::setLocalScale>(t, 0, v); }
void SetYLocalScale(Transform& t, float v) { setAxis<&Transform::localScale, &Transform::setLocalScale>(t, 1, v); }
void SetZLocalScale(Transform& t, float v) { setAxis<&Transform::localScale, &Transform::setLocalScale>(t, 2, v); }

void SetTimeScale(float changeValue) {
  engine::Time::setTimeScale(changeValue);
  // The step follows the scale: at 0.5 it becomes 0.01, so the same number of fixed steps covers a
  // slowed second.
  engine::Time::setFixedDeltaTime(changeValue * 0.02f);
}

void SetNormalTimeScale() {
  engine::Time::setTimeScale(1);
  engine::Time::setFixedDeltaTime(0.02f);
}

float RoundToSixDemical(float f) {
  // 1.2345679 scales to about 1234567.9, rounds to 1234568 and returns as 1.234568. From about
  // 8.39 upwards the scaled float has no fraction bits left, so the rounding changes nothing.
  float scaled = f * 1000000.0f;
  return std::nearbyint(scaled) * 0.000001f;
}

Vec3 GetWorldPointFromUIRect(const Transform& rect, const engine::Camera& cam) {
  // An interface element's place on screen is its pivot under the canvas layout, not
  // its transform (which only adds an offset to that layout).
  Vec3 p = rect.position();
  if (const auto* ui = rect.gameObject().getComponent<engine::UiRect>()) {
    const engine::Vec2 s = ui->screenPosition();
    p = {s.x, s.y, 0};
  }
  // Only x and y come from the object; the depth is fixed, so a plain object's own z has no
  // effect.
  return cam.screenToWorldPoint({p.x, p.y, 1.0f});
}

}  // namespace Vornel::Extensions

/*
 * Reduces mouse and touch to one pointer by letting whichever is pressed first hold it until
 * release, and converts positions to bottom-left pixels before feeding Input. Sizes set by
 * setSizes() drive that conversion.
 */
#include "engine/core/input.h"
#include "engine/platform/platform.h"

namespace engine {

void PointerTracker::setSizes(int windowW, int windowH, int drawableW, int drawableH) {
  // At least 1, because toPixels() divides by these.
  windowW_ = windowW > 0 ? windowW : 1;
  windowH_ = windowH > 0 ? windowH : 1;
  drawW_ = drawableW > 0 ? drawableW : windowW_;
  drawH_ = drawableH > 0 ? drawableH : windowH_;
}

Vec2 PointerTracker::toPixels(float x, float y) const {
  // With a 540x960 window and a 1080x1920 drawable, point (270, 240) becomes (540, 1439): 1920 - 1
  // - 480.
  float sx = static_cast<float>(drawW_) / windowW_;
  float sy = static_cast<float>(drawH_) / windowH_;
  // Pixel row 0 of the window's top is row drawH-1 counted from the bottom.
  return {x * sx, static_cast<float>(drawH_) - 1 - y * sy};
}

Vec2 PointerTracker::normalisedToPixels(float nx, float ny) const { return toPixels(nx * windowW_, ny * windowH_); }

void PointerTracker::mouseDown(float x, float y) {
  if (fingerHeld_) return;
  mouseHeld_ = true;
  Input::feedDown(toPixels(x, y));
}
void PointerTracker::mouseUp(float x, float y) {
  // A release whose press was ignored during a touch is dropped too.
  if (!mouseHeld_) return;
  mouseHeld_ = false;
  Input::feedUp(toPixels(x, y));
}
void PointerTracker::mouseMove(float x, float y) {
  if (fingerHeld_) return;
  Input::feedPosition(toPixels(x, y));
}

void PointerTracker::fingerDown(long long finger, float nx, float ny) {
  if (fingerHeld_ || mouseHeld_) return;  // only the first finger steers
  fingerHeld_ = true;
  finger_ = finger;
  Input::feedDown(normalisedToPixels(nx, ny));
}
void PointerTracker::fingerUp(long long finger, float nx, float ny) {
  // Other fingers' releases are ignored, and one still down does not take over; a new touch must
  // begin.
  if (!fingerHeld_ || finger != finger_) return;
  fingerHeld_ = false;
  Input::feedUp(normalisedToPixels(nx, ny));
}
void PointerTracker::fingerMove(long long finger, float nx, float ny) {
  if (!fingerHeld_ || finger != finger_) return;
  Input::feedPosition(normalisedToPixels(nx, ny));
}

}  // namespace engine

/*
 * Measures a polyline by length and moves the object along it with a tween that runs a share from
 * 0 to 1. Each tween step goes through setProgress, which takes the place from pointAt and, when
 * turning, the heading from directionAt. Both refresh the cached segment ends through measure
 * before segmentAt searches them, so segmentAt must not be called without it.
 */
#include "engine/core/path_follow.h"

#include <algorithm>

namespace engine {
HW_COMPONENT(PathFollow);

void PathFollow::Start() {
  if (playOnStart) play();
}

void PathFollow::measure() const {
  // Designers and code may change the points at any time; measure again when they did.
  if (measured_ == wayPoints && measuredClosed_ == closed && !ends_.empty()) return;
  measured_ = wayPoints;
  measuredClosed_ = closed;
  ends_.clear();
  // Closing repeats the first point as a last corner: three points give 4 corners and 3 segments,
  // and corner(3) reads wayPoints[0].
  const size_t corners = wayPoints.size() + (closed && wayPoints.size() > 1 ? 1 : 0);
  float total = 0;
  for (size_t i = 1; i < corners; ++i) {
    total += math::distance(corner(i - 1), corner(i));
    ends_.push_back(total);
  }
  if (ends_.empty()) ends_.push_back(0);  // one point or none: a path of no length
}

float PathFollow::length() const {
  if (wayPoints.empty()) return 0;
  measure();
  return ends_.back();
}

// Finds the first segment that ends at or after the distance: with ends 2 and 5, a distance of 3
// gives 1, and exactly 2 still gives 0. A distance rounded past the last end stays on the last
// segment.
size_t PathFollow::segmentAt(float distance) const {
  auto it = std::lower_bound(ends_.begin(), ends_.end(), distance);
  return std::min(static_cast<size_t>(it - ends_.begin()), ends_.size() - 1);
}

Vec3 PathFollow::pointAt(float p) const {
  if (wayPoints.empty()) return transform().position();
  measure();
  const float total = ends_.back();
  if (wayPoints.size() == 1 || total <= 0) return wayPoints[0];
  const float d = std::clamp(p, 0.0f, 1.0f) * total;
  const size_t seg = segmentAt(d);
  const float segStart = seg == 0 ? 0 : ends_[seg - 1];
  const float segLength = ends_[seg] - segStart;
  const float t = segLength > 0 ? (d - segStart) / segLength : 0;
  return math::lerp(corner(seg), corner(seg + 1), t);
}

Vec3 PathFollow::directionAt(float p) const {
  if (wayPoints.size() < 2) return Vec3(0);
  measure();
  const float total = ends_.back();
  if (total <= 0) return Vec3(0);
  size_t seg = segmentAt(std::clamp(p, 0.0f, 1.0f) * total);
  // Skip points laid on top of each other.
  while (seg + 1 < ends_.size() && ends_[seg] == (seg == 0 ? 0 : ends_[seg - 1])) ++seg;
  return math::normalized(corner(seg + 1) - corner(seg));
}

void PathFollow::setProgress(float p) {
  progress_ = std::clamp(p, 0.0f, 1.0f);
  if (wayPoints.empty()) return;
  Transform& t = transform();
  t.setPosition(pointAt(progress_));
  if (orientToPath) {
    Vec3 dir = directionAt(progress_);
    // A heading straight up or down leaves nothing on the ground plane to turn by, so the object
    // keeps its rotation.
    if (math::magnitude(math::projectOnPlane(dir, Vec3(0, 1, 0))) > 1e-5f) t.setRotation(math::lookRotation(dir));
  }
}

void PathFollow::play() {
  if (tween_.isActive()) {
    tween_.play();
    return;
  }
  restart();
}

void PathFollow::pause() { tween_.pause(); }

void PathFollow::restart() {
  // The old tween goes first, or two would move the object at once.
  tween_.kill();
  setProgress(0);
  tween_ = Tweens::fromTo(this, 0.0f, 1.0f, duration, [this](float p) { setProgress(p); })
               .ease(ease)
               .realTime(realTime)
               .loops(loop ? -1 : 1)
               .onComplete([this] {
                 if (onComplete) onComplete();
               });
}

}  // namespace engine

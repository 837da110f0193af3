#pragma once
// Moves its object along a polyline of world-space way points at constant speed,
// over a set duration. Driven by a tween, so it runs in the frame's tween step.
#include <functional>
#include <vector>

#include "engine/core/ease.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/tween.h"

namespace engine {

class PathFollow : public Component {
 public:
  std::vector<Vec3> wayPoints;  // world space
  float duration = 1;           // seconds for the whole path
  bool playOnStart = false;
  bool loop = false;          // start over from the first point after the last, forever
  bool closed = false;        // one more segment from the last point back to the first
  bool orientToPath = false;  // face the direction of travel, world up kept up
  bool realTime = false;      // ignore the time scale
  Ease ease = Ease::Linear;   // over the whole path

  template <class V>
  void reflect(V& v) {
    v("wayPoints", wayPoints);
    v("duration", duration);
    v("playOnStart", playOnStart);
    v("loop", loop);
    v("closed", closed);
    v("orientToPath", orientToPath);
    v("realTime", realTime);
    v("ease", ease);
  }
  static void methods(MethodTable<PathFollow>& m) {
    m("Play", &PathFollow::play);
    m("Pause", &PathFollow::pause);
    m("Restart", &PathFollow::restart);
  }

  void Start() override;

  // Goes on from where it was paused; starts from the first point when it never
  // ran or has reached the end.
  void play();
  void pause();
  void restart();  // back to the first point and playing
  bool isPlaying() const { return tween_.isPlaying(); }
  float progress() const { return progress_; }  // share of the path's length covered, 0 to 1
  // Puts the object at that share of the path (and turns it, with orientToPath).
  void setProgress(float p);

  Vec3 pointAt(float progress) const;
  Vec3 directionAt(float progress) const;  // of the segment there; zero on a path of no length
  float length() const;

  std::function<void()> onComplete;  // after the last point (never when looping)

 private:
  size_t segmentAt(float distance) const;
  void measure() const;
  Vec3 corner(size_t i) const { return i < wayPoints.size() ? wayPoints[i] : wayPoints[0]; }

  Tween tween_;
  float progress_ = 0;
  mutable std::vector<float> ends_;  // path length at the end of each segment
  mutable std::vector<Vec3> measured_;
  mutable bool measuredClosed_ = false;
};

}  // namespace engine

#pragma once
// Animation clips: keyframed curves on named child parts of a model (local
// position, Euler rotation, scale) or on an object's alpha, plus events that call
// a method by name at a point of the clip. Shared by the animator and the simple
// clip player.
//
//   { "type": "AnimationClip", "length": 0.5, "loop": true,
//     "curves": [ { "path": "Body/LegFL", "property": "rotation", "interpolation": "smooth",
//                   "keys": [[0, [25, 0, 0]], [0.25, [-25, 0, 0]], [0.5, [25, 0, 0]]] } ],
//     "events": [ { "time": 0.5, "normalized": true, "method": "StoodUp" } ] }
#include <functional>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/tree_check.h"

namespace engine {

struct Keyframe {
  float time = 0;
  Vec3 value{0};  // alpha curves use value.x
};

template <>
struct ReadValue<Keyframe> {
  // [time, value] where value is a number (alpha) or [x, y, z].
  static void apply(FieldReader& r, const Json& j, Keyframe& f, const std::string& p) {
    float v[3];
    if (j.is_array() && j.size() == 2 && readFloat(j[0], f.time)) {
      if (readFloat(j[1], v[0])) {
        f.value = Vec3(v[0]);
        return;
      }
      if (readFloats(j[1], v, 3)) {
        f.value = {v[0], v[1], v[2]};
        return;
      }
    }
    r.context().error(p, "expected a key [time, value] with value a number or [x, y, z]");
  }
};

enum class ClipProperty { Position, Rotation, Scale, Alpha };
constexpr auto enumNames(ClipProperty) {
  return std::array{std::pair{"position", ClipProperty::Position}, std::pair{"rotation", ClipProperty::Rotation},
                    std::pair{"scale", ClipProperty::Scale}, std::pair{"alpha", ClipProperty::Alpha}};
}

enum class Interpolation { Linear, Smooth, Step };
constexpr auto enumNames(Interpolation) {
  return std::array{std::pair{"linear", Interpolation::Linear}, std::pair{"smooth", Interpolation::Smooth},
                    std::pair{"step", Interpolation::Step}};
}

// What the clip player does with the object once a non-looping clip ends.
enum class ActiveAtEnd { Unchanged, Active, Inactive };
constexpr auto enumNames(ActiveAtEnd) {
  return std::array{std::pair{"unchanged", ActiveAtEnd::Unchanged}, std::pair{"active", ActiveAtEnd::Active},
                    std::pair{"inactive", ActiveAtEnd::Inactive}};
}

struct ClipCurve {
  // Child part below the animated object ("Body/LegFL"); when that path does not
  // exist, the first part below with the last name ("LegFL") is used. Empty: the
  // animated object itself.
  std::string path;
  ClipProperty property = ClipProperty::Position;
  Interpolation interpolation = Interpolation::Linear;
  // Relative curves act on the part's rest pose (the pose it had when first
  // animated): position adds, rotation turns from the rest, scale multiplies. Our
  // procedural models place and size their parts, so game clips use this.
  bool relative = false;
  std::vector<Keyframe> keys;  // sorted by time
  // Set at load: every key holds the same value, so the curve is never sampled (and a
  // rotation's quaternion is made once).
  bool constant = false;
  Quat constantRotation{1, 0, 0, 0};

  template <class V>
  void reflect(V& v) {
    v("path", path);
    v("property", property, kRequired);
    v("interpolation", interpolation);
    v("relative", relative);
    v("keys", keys, kRequired);
  }
  Vec3 sample(float t) const;
  // Marks the curve constant when its keys agree.
  void findConstant();
};

struct ClipEvent {
  float time = 0;
  bool normalized = false;  // time as a share of the clip's length
  std::string method;
  size_t index = 0;  // its place in the file's list (events are kept in time order)

  template <class V>
  void reflect(V& v) {
    v("time", time);
    v("normalized", normalized);
    v("method", method, kRequired);
  }
};

class AnimationClip {
 public:
  std::string name;  // defaults to the file name without folder and extension
  float length = 1;  // seconds; 0 means the last key's time
  bool loop = false;
  std::vector<ClipCurve> curves;
  std::vector<ClipEvent> events;
  ActiveAtEnd activeAtEnd = ActiveAtEnd::Unchanged;
  std::string file;  // where it was read, for messages

  template <class V>
  void reflect(V& v) {
    if constexpr (std::is_same_v<V, FieldReader>) {
      if (name.empty()) name = stemOf(v.context().file);
      file = v.context().file;
    }
    v("name", name);
    v("length", length);
    v("loop", loop);
    v("curves", curves);
    v("events", events);
    v("activeAtEnd", activeAtEnd);
    if constexpr (std::is_same_v<V, FieldReader>) finishLoad(v);
  }

  float duration() const { return length > 0 ? length : 0; }
  float eventTime(const ClipEvent& e) const { return e.normalized ? e.time * duration() : e.time; }
  // Clip-local time for an elapsed time: wraps when looping, holds the end otherwise.
  float localTime(float elapsed) const;

 private:
  static std::string stemOf(const std::string& file);
  void finishLoad(FieldReader& r);
};

// The rest pose of each part an animated object has moved, kept by its animator.
struct RestPose {
  Handle<GameObject> part;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
};
using RestPoses = std::vector<RestPose>;

// Curves bound to the transforms of one animated object. An animator keeps one per state,
// bound the first time the state is entered and checked with holds() on each later entry.
class ClipBinding {
 public:
  void bind(const AnimationClip* clip, GameObject& root, RestPoses& rest);
  // Whether this binding, made for `clip` below `root`, still points where a new bind would:
  // every curve found its part, and each part is alive, still below `root` and still named
  // as its curve's path ends. A part missing, destroyed, renamed or moved away calls for a
  // new bind (which then finds a replacement, if there is one).
  bool holds(const AnimationClip* clip, const GameObject& root) const;
  // Room for clips of up to `curves` curves, so that binding one later takes nothing from the heap.
  void reserve(size_t curves);
  const AnimationClip* clip() const { return clip_; }
  // Writes the pose at clip-local time t; weight < 1 blends from the current pose. With
  // `unseen` (nothing draws) the parts that only draw are left alone.
  void apply(float t, float weight, const std::function<void(float)>* alphaSetter, bool unseen = false) const;
  // Whether apply would move anything, so a caller can skip working out its time.
  bool poses(bool unseen) const { return clip_ && !(unseen && allDrawOnly_); }

 private:
  bool bound_ = false;
  const AnimationClip* clip_ = nullptr;
  std::vector<Handle<GameObject>> targets_;  // one per curve; none when the part is missing
  std::vector<int> rest_;                    // index into the rest poses, -1 for absolute curves
  std::vector<char> drawOnly_;               // per curve: the part and all below it only draw
  bool allDrawOnly_ = false;                 // every curve's part only draws: unseen, nothing to pose
  const RestPoses* poses_ = nullptr;
};

// Checks that some component of `receiver` offers each event's method.
void checkEvents(const AnimationClip& clip, const GameObject& receiver, TreeCheck& check);

// Calls `method` on every component of `go` that offers it; false when none does.
bool sendEvent(GameObject& go, const std::string& method);

// Fires the events of `clip` whose time lies in the elapsed span (from, to]; handles
// looping. `from` < 0 means the clip just started (events at 0 fire).
void fireEvents(const AnimationClip& clip, float from, float to, GameObject& go, std::vector<std::string>* warned);

}  // namespace engine

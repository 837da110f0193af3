#pragma once
// Tweens: animate values over time with eases, delays, loops and callbacks.
//
//   Tween t = tween::move(transform(), target, 0.5f).ease(Ease::OutBack).delay(0.2f).onComplete([] { ... });
//
// A tween starts by itself and runs in the frame's tween step, in scaled game
// time unless asked for real time. A tween created during a frame counts time
// from the next frame on, like timers and routine waits. Its start value is read
// when its delay is over. A tween whose target object is destroyed dies quietly
// (no callbacks). A Tween handle stays safe to use after its tween ended.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/ease.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Camera;

enum class LoopType {
  Restart,  // every play runs from the start value to the end value
  Yoyo,     // every second play runs back to the start value
};
constexpr auto enumNames(LoopType) {
  return std::array{std::pair{"Restart", LoopType::Restart}, std::pair{"Yoyo", LoopType::Yoyo}};
}

enum class RotateMode {
  Shortest,   // the shortest way between the two rotations
  FullTurns,  // each Euler angle interpolated as written: can turn the long way or several turns
};
constexpr auto enumNames(RotateMode) {
  return std::array{std::pair{"Shortest", RotateMode::Shortest}, std::pair{"FullTurns", RotateMode::FullTurns}};
}

// Handle to one tween of the running world. Once the tween has ended or was
// killed, it reads as inactive and every call on it does nothing.
class Tween {
 public:
  Tween() = default;

  bool isActive() const;   // not yet completed nor killed (waiting out its delay counts)
  bool isPlaying() const;  // active and not paused
  explicit operator bool() const { return isActive(); }
  // Ends the tween; with complete, it first jumps to its final value and runs its completion callback.
  void kill(bool complete = false);
  void complete() { kill(true); }
  void pause();
  void play();

  // Options, meant to be chained right after creation.
  Tween& ease(Ease e);
  Tween& delay(float seconds);                                 // once, before the first play
  Tween& loops(int count, LoopType type = LoopType::Restart);  // number of plays; -1 endless
  Tween& onComplete(std::function<void()> fn);                 // once, after the last play
  Tween& onUpdate(std::function<void()> fn);                   // after every value written
  Tween& realTime(bool on = true);                             // ignore the time scale
  Tween& relative(bool on = true);                             // end value = start value + given end
  Tween& tag(const void* key);                                 // one more key for Tweens::killTweensOf

  bool operator==(const Tween&) const = default;

 private:
  friend class Tweens;
  Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0 never names a tween
};

// What a tween animates. Every value kind travels as up to four floats
// (float: x; Vec3: xyz; Color: rgba). Other modules build their own tweens from this.
struct TweenTrack {
  enum class Kind {
    Value,     // start + (end - start) * ease
    Rotation,  // shortest way between two quaternions
    Punch,     // swings around the start value and comes back to it
    Call,      // no value: just the delay and the completion callback
  };
  Kind kind = Kind::Value;
  Object* target = nullptr;   // its destruction ends the tween quietly; may be null
  const void* key = nullptr;  // matched by Tweens::killTweensOf besides the target
  std::function<Vec4()> get;
  std::function<void(const Vec4&)> set;
  std::function<Quat()> getRotation;
  std::function<void(const Quat&)> setRotation;
  Vec4 end{0};               // Rotation: Euler degrees in xyz; Punch: the swing
  std::optional<Vec4> from;  // start value when given, else read when the tween starts
  float duration = 0;
  int vibrato = 10;      // Punch: full swings over the duration
  float elasticity = 1;  // Punch: 0 never swings behind the start, 1 swings as far back
  Ease ease = kDefaultEase;
};

class Tweens {
 public:
  Tweens();
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  void update();  // the frame's tween step
  void clear();

  Tween add(TweenTrack track);
  size_t count() const { return live_; }  // active tweens
  // Kills every tween whose target or key is p (an object, a transform, a material, a tag).
  int kill(const void* p, bool complete = false);

  // Generic tweens on the current world through a getter and a setter.
  template <class G, class S>
  static Tween to(Object* target, G get, S set, float end, float duration) {
    return toValue(target, scalarGetter(std::move(get)), scalarSetter(std::move(set)), Vec4(end, 0, 0, 0), duration);
  }
  template <class G, class S>
  static Tween to(Object* target, G get, S set, const Vec3& end, float duration) {
    return toValue(
        target, [g = std::move(get)]() { return Vec4(Vec3(g()), 0); },
        [s = std::move(set)](const Vec4& v) { s(Vec3(v)); }, Vec4(end, 0), duration);
  }
  template <class G, class S>
  static Tween to(Object* target, G get, S set, const Color& end, float duration) {
    return toValue(
        target,
        [g = std::move(get)]() {
          Color c = g();
          return Vec4(c.r, c.g, c.b, c.a);
        },
        [s = std::move(set)](const Vec4& v) {
          s(Color{v.x, v.y, v.z, v.w});
        },
        Vec4(end.r, end.g, end.b, end.a), duration);
  }
  // From a given start value, writing through the setter only (no getter needed).
  static Tween fromTo(Object* target, float from, float to, float duration, std::function<void(float)> set);
  static Tween fromTo(Object* target, const Vec3& from, const Vec3& to, float duration,
                      std::function<void(const Vec3&)> set);
  static Tween fromTo(Object* target, const Color& from, const Color& to, float duration,
                      std::function<void(const Color&)> set);
  // Calls fn after the delay (scaled time unless .realTime()).
  static Tween delayedCall(float delay, std::function<void()> fn, Object* target = nullptr);
  // Kills on the current world; see kill().
  static int killTweensOf(const void* p, bool complete = false);

 private:
  friend class Tween;
  struct Slot;
  Slot* find(uint32_t index, uint32_t generation);
  const Slot* find(uint32_t index, uint32_t generation) const;
  static Tweens* currentOrNull();
  static Tween toValue(Object* target, std::function<Vec4()> get, std::function<void(const Vec4&)> set, Vec4 end,
                       float duration);
  template <class G>
  static std::function<Vec4()> scalarGetter(G g) {
    return [g = std::move(g)]() { return Vec4(static_cast<float>(g()), 0, 0, 0); };
  }
  template <class S>
  static std::function<void(const Vec4&)> scalarSetter(S s) {
    return [s = std::move(s)](const Vec4& v) { s(v.x); };
  }
  void begin(Slot& s);
  void write(Slot& s, float progress, bool backwards);
  void writeFinal(Slot& s);
  void finish(uint32_t index, bool complete);
  void retire(uint32_t index);
  void flushFree();
  template <class F>
  void call(const Slot& s, const char* where, F& fn);
  static Slot* slotOf(const Tween& t, Tweens** owner = nullptr);

  std::deque<Slot> slots_;  // a deque keeps slots in place while callbacks add tweens
  std::vector<uint32_t> free_;
  std::vector<uint32_t> freeAfterUpdate_;  // not reused while their callbacks may still run
  size_t live_ = 0;
  int running_ = 0;  // callbacks under way
  bool updating_ = false;
};

// Ready-made tweens of the current world.
namespace tween {
Tween move(Transform& t, const Vec3& worldEnd, float duration);
Tween localMove(Transform& t, const Vec3& localEnd, float duration);
Tween rotate(Transform& t, const Vec3& worldEuler, float duration, RotateMode mode = RotateMode::Shortest);
Tween localRotate(Transform& t, const Vec3& localEuler, float duration, RotateMode mode = RotateMode::Shortest);
Tween scale(Transform& t, const Vec3& localEnd, float duration);
Tween scale(Transform& t, float uniformEnd, float duration);
// Punches swing the local value by up to `punch` and end exactly on the start value.
Tween punchPosition(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
Tween punchRotation(Transform& t, const Vec3& punchEuler, float duration, int vibrato = 10, float elasticity = 1);
Tween punchScale(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
Tween fieldOfView(Camera& camera, float end, float duration);
inline Tween value(Object* target, float from, float to, float duration, std::function<void(float)> set) {
  return Tweens::fromTo(target, from, to, duration, std::move(set));
}
inline Tween delayedCall(float delay, std::function<void()> fn) { return Tweens::delayedCall(delay, std::move(fn)); }
// Kills the tweens of a transform (its move, rotate, scale and punch tweens).
inline int kill(const Transform& t, bool complete = false) { return Tweens::killTweensOf(&t, complete); }
}  // namespace tween

}  // namespace engine

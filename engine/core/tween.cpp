/*
 * Animates values over time. The creating functions pack a getter, a setter and an end value into
 * a TweenTrack and add it to a slot of the current world's Tweens; the Tween they return names
 * that slot by index and generation. update() counts down the delay, captures the start value,
 * writes an eased value each frame and finishes the tween after its last play. Callbacks may kill,
 * add or clear tweens, so updating_ and running_ hold back the reuse of ended slots until no step
 * or callback is under way.
 */
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/guard.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Frame times add up in floats; a play this close to its end counts as ended.
constexpr double kEndTolerance = 1e-6;

// Unique across worlds, so a handle kept from an old world never names a new tween.
uint32_t g_nextGeneration = 1;
// Generation 0 means "no tween" to find() and to retired slots, so it is skipped when the counter
// wraps round.
uint32_t nextGeneration() {
  if (g_nextGeneration == 0) g_nextGeneration = 1;
  return g_nextGeneration++;
}

// Spherical interpolation that keeps going past 0 and 1 (back and elastic eases).
Quat slerpUnclamped(const Quat& a, Quat b, float t) {
  // A quaternion and its negative are the same rotation. Flipping b when the dot product is
  // negative makes the turn take the shorter way.
  float d = glm::dot(a, b);
  if (d < 0) {
    b = -b;
    d = -d;
  }
  // For nearly equal rotations sin(theta) is close to 0 and the division below would lose
  // precision, so a normalized straight blend is used.
  if (d > 0.9995f) return glm::normalize(a + (b - a) * t);
  const float theta = std::acos(std::min(d, 1.0f));
  const float s = std::sin(theta);
  return glm::normalize(a * (std::sin((1 - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

// Offset of a punch at progress u, as a fraction of the punch: `vibrato` full
// swings whose size shrinks linearly to nothing at the end.
float punchWave(float u, int vibrato, float elasticity) {
  // Without a positive vibrato the wave is half a swing, which goes out and comes back without
  // crossing to the negative side.
  const float swings = vibrato > 0 ? static_cast<float>(vibrato) : 0.5f;
  // With vibrato 1, u = 0.25 gives 1 * 0.75 = 0.75 and u = 0.75 gives -1 * 0.25 = -0.25, which an
  // elasticity of 0.5 reduces to -0.125.
  float w = std::sin(2 * math::kPi * swings * u) * (1 - u);
  if (w < 0) w *= elasticity;
  return w;
}

// Gives null when the target is not a component, such as the game object that Transform tweens are
// bound to.
Component* asComponent(ObjectId id) { return dynamic_cast<Component*>(Object::lookup(id)); }

}  // namespace

// State of one tween. A slot is reused after its tween ends, so an index alone doesn't identify a
// tween; the generation must match as well.
struct Tweens::Slot {
  TweenTrack track;
  std::function<void()> onComplete, onUpdate;
  ObjectId target;
  const void* tag = nullptr;
  uint32_t generation = 0;
  int createdFrame = 0;
  int loops = 1;  // -1 endless
  // Whole plays completed. Under Yoyo an odd number means that the current play runs backwards.
  int played = 0;
  LoopType loopType = LoopType::Restart;
  float delay = 0;
  double waited = 0;  // of the delay
  double time = 0;    // into the current play
  // Captured by begin() when the delay is over. Until then they hold defaults and must not be
  // written to the target.
  Vec4 start{0}, end{0};
  Quat qStart{1, 0, 0, 0}, qEnd{1, 0, 0, 0};
  bool live = false;
  bool paused = false;
  bool realTime = false;
  bool relative = false;
  bool started = false;

  // A tween made without a target has target generation 0 and never counts as gone.
  bool targetGone() const { return target.generation != 0 && !Object::lookup(target); }
  // An even number of Yoyo plays ends on a backward one: with 2 loops the value goes to the end
  // and returns to the start.
  bool endsAtStart() const { return loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0; }
};

Tweens::Tweens() = default;
Tweens::~Tweens() = default;

Tweens* Tweens::currentOrNull() {
  World* w = World::currentOrNull();
  return w ? &w->tweens() : nullptr;
}

// The index check also covers handles kept from before clear() emptied slots_.
Tweens::Slot* Tweens::find(uint32_t index, uint32_t generation) {
  if (generation == 0 || index >= slots_.size()) return nullptr;
  Slot& s = slots_[index];
  return s.live && s.generation == generation ? &s : nullptr;
}

const Tweens::Slot* Tweens::find(uint32_t index, uint32_t generation) const {
  return const_cast<Tweens*>(this)->find(index, generation);
}

Tween Tweens::add(TweenTrack track) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    // Room for every slot to come free, made now rather than when a tween ends.
    if (free_.capacity() < slots_.size()) {
      free_.reserve(slots_.size() * 2);
      freeAfterUpdate_.reserve(slots_.size() * 2);
    }
  }
  Slot& s = slots_[index];
  s = Slot{};
  // The id is kept rather than relying on the pointer, so that a destroyed target is noticed by
  // lookup.
  s.target = track.target ? track.target->id() : ObjectId{};
  s.track = std::move(track);
  s.generation = nextGeneration();
  s.createdFrame = Time::frameCount();
  s.live = true;
  ++live_;
  return Tween(index, s.generation);
}

// Zeroing the generation makes all handles to the tween stale at once, even while the slot's
// storage waits to be released. No callback runs from here.
void Tweens::retire(uint32_t index) {
  Slot& s = slots_[index];
  if (!s.live) return;
  s.live = false;
  s.generation = 0;
  --live_;
  // A slot's callbacks may be running right now (a tween killed from its own
  // callback): keep its storage until the tween step is over.
  freeAfterUpdate_.push_back(index);
  if (!updating_) flushFree();
}

// Returns early while a step or callback is under way; the outermost caller flushes again once its
// own count or flag is lowered.
void Tweens::flushFree() {
  if (updating_ || running_ > 0) return;
  for (uint32_t i : freeAfterUpdate_) {
    Slot& s = slots_[i];
    if (s.live) continue;
    s.track = TweenTrack{};  // drop what the callbacks captured
    s.onComplete = nullptr;
    s.onUpdate = nullptr;
    free_.push_back(i);
  }
  freeAfterUpdate_.clear();
}

// Counts the callback as running, so a tween that it kills keeps its storage, including the
// function being executed.
template <class F>
void Tweens::call(const Slot& s, const char* where, F& fn) {
  ++running_;
  guarded(where, asComponent(s.target), fn);
  --running_;
}

// Reads the start value when the first play begins, not when the tween is created, so a delayed
// tween starts from wherever the target is by then. Tracks made by fromTo() have no getter and
// depend on `from` being set.
void Tweens::begin(Slot& s) {
  s.started = true;
  const TweenTrack& t = s.track;
  switch (t.kind) {
    case TweenTrack::Kind::Value:
      s.start = t.from ? *t.from : t.get();
      s.end = s.relative ? s.start + t.end : t.end;
      break;
    case TweenTrack::Kind::Punch:
      s.start = t.from ? *t.from : t.get();
      // For a punch this is the size of the swing around the start, not a value to arrive at.
      s.end = t.end;
      break;
    case TweenTrack::Kind::Rotation:
      s.qStart = t.getRotation();
      // A relative rotation adds Euler angles to those read back from the start, then converts the
      // sum to a quaternion.
      s.qEnd = math::euler(s.relative ? math::eulerAngles(s.qStart) + Vec3(t.end) : Vec3(t.end));
      break;
    case TweenTrack::Kind::Call:
      break;
  }
}

void Tweens::write(Slot& s, float progress, bool backwards) {
  const TweenTrack& t = s.track;
  const float e = easeValue(t.ease, backwards ? 1 - progress : progress);
  switch (t.kind) {
    case TweenTrack::Kind::Value:
      t.set(s.start + (s.end - s.start) * e);
      break;
    case TweenTrack::Kind::Punch:
      t.set(s.start + s.end * punchWave(e, t.vibrato, t.elasticity));
      break;
    case TweenTrack::Kind::Rotation:
      t.setRotation(slerpUnclamped(s.qStart, s.qEnd, e));
      break;
    case TweenTrack::Kind::Call:
      break;
  }
}

// Sets the exact end value instead of an eased one, so no rounding remains. A punch goes back to
// its start, and an endless tween completed by hand lands on its end.
void Tweens::writeFinal(Slot& s) {
  const TweenTrack& t = s.track;
  const bool atStart = s.endsAtStart();
  switch (t.kind) {
    case TweenTrack::Kind::Value:
      t.set(atStart ? s.start : s.end);
      break;
    case TweenTrack::Kind::Punch:
      t.set(s.start);
      break;
    case TweenTrack::Kind::Rotation:
      t.setRotation(atStart ? s.qStart : s.qEnd);
      break;
    case TweenTrack::Kind::Call:
      break;
  }
}

// Ends a tween, by running out or by kill(). With `complete` it writes the final value, calls
// onUpdate and then onComplete; without it, or when the target is gone, it calls neither and
// leaves the value as it stands.
void Tweens::finish(uint32_t index, bool complete) {
  Slot& s = slots_[index];
  const uint32_t gen = s.generation;
  if (complete && !s.targetGone()) {
    if (s.track.kind != TweenTrack::Kind::Call) {
      // Completing a tween still in its delay needs begin() first, since a relative end is worked
      // out from the start value.
      if (!s.started) begin(s);
      writeFinal(s);
      if (s.onUpdate) call(s, "tween update", s.onUpdate);
    }
    if (s.generation != gen) return;  // killed by its own update callback
  } else {
    complete = false;
  }
  // Moved into a local so that the callback outlives the slot. The tween is retired before the
  // call, so its handle is already inactive inside onComplete.
  std::function<void()> done = complete ? std::move(s.onComplete) : nullptr;
  // Raised before retire(), whose flushFree() would otherwise release the slot that call() still
  // reads.
  ++running_;
  retire(index);
  if (done) call(s, "tween completion", done);
  --running_;
  flushFree();
}

void Tweens::update() {
  updating_ = true;
  const int frame = Time::frameCount();
  const double scaled = Time::deltaTime();
  const double real = Time::unscaledDeltaTime();
  const size_t n = slots_.size();  // tweens added by callbacks wait for the next frame anyway
  for (size_t i = 0; i < n; ++i) {
    Slot& s = slots_[i];
    // Paused tweens don't count down their delay either. One created this frame first advances on
    // the next, so even a delayed call of 0 seconds doesn't fire at once.
    if (!s.live || s.paused || s.createdFrame == frame) continue;
    const auto index = static_cast<uint32_t>(i);
    if (s.targetGone()) {
      retire(index);
      continue;
    }
    double dt = s.realTime ? real : scaled;
    if (!s.started) {
      s.waited += dt;
      // The delay is waited for once, before the first play; later loops follow each other
      // directly.
      if (s.waited < s.delay - kEndTolerance) continue;
      // Time beyond the delay goes into the first play: a delay of 0.5 reached at 0.52 starts 0.02
      // in. The max covers a delay accepted slightly early by the tolerance.
      dt = std::max(0.0, s.waited - s.delay);
      begin(s);
      if (s.track.kind == TweenTrack::Kind::Call) {
        finish(index, true);
        continue;
      }
    }
    // Kept to notice a setter that kills this tween during write(); its onUpdate is then skipped.
    const uint32_t gen = s.generation;
    const double d = s.track.duration;
    s.time += dt;
    bool done = false;
    // One long frame can finish several plays. With duration 0.5 and time 1.2, an endless tween
    // counts 2 plays and continues at 0.2.
    while (d - s.time <= kEndTolerance) {
      ++s.played;
      if (s.loops >= 0 && s.played >= s.loops) {
        done = true;
        break;
      }
      if (d <= 0) break;  // an endless tween of no length plays once a frame
      // The tolerance may end a play just before d, which would leave a tiny negative time.
      s.time = std::max(0.0, s.time - d);
    }
    if (done) {
      finish(index, true);
      continue;
    }
    const bool backwards = s.loopType == LoopType::Yoyo && s.played % 2 == 1;
    // With no duration there is nothing to divide by, so progress is 1. An endless Yoyo of that
    // kind then alternates between its start and end from frame to frame.
    write(s, d > 0 ? static_cast<float>(s.time / d) : 1.0f, backwards);
    if (s.onUpdate && s.generation == gen) call(s, "tween update", s.onUpdate);
  }
  updating_ = false;
  flushFree();
}

// Drops all tweens without completing them. When called from a callback the slots stay allocated,
// because update() or finish() is still using them, and they are released by the flush that
// follows.
void Tweens::clear() {
  for (size_t i = 0; i < slots_.size(); ++i) retire(static_cast<uint32_t>(i));
  if (!updating_ && running_ == 0) {
    slots_.clear();
    free_.clear();
  }
}

// Matches the track's key, the tag or the live target. A Transform tween is therefore found
// through its Transform as well as its game object. Returns how many were ended.
int Tweens::kill(const void* p, bool complete) {
  if (!p) return 0;
  int killed = 0;
  const size_t n = slots_.size();
  for (size_t i = 0; i < n; ++i) {
    Slot& s = slots_[i];
    if (!s.live) continue;
    const Object* target = s.target.generation ? Object::lookup(s.target) : nullptr;
    if (s.track.key == p || s.tag == p || (target && static_cast<const void*>(target) == p)) {
      finish(static_cast<uint32_t>(i), complete);
      ++killed;
    }
  }
  return killed;
}

// The getter must be callable, because begin() reads the start value through it.
Tween Tweens::toValue(Object* target, std::function<Vec4()> get, std::function<void(const Vec4&)> set, Vec4 end,
                      float duration) {
  TweenTrack t;
  t.target = target;
  t.get = std::move(get);
  t.set = std::move(set);
  t.end = end;
  t.duration = duration;
  return World::current().tweens().add(std::move(t));
}

// All value tweens run on a Vec4; a single float travels in x with the rest 0.
Tween Tweens::fromTo(Object* target, float from, float to, float duration, std::function<void(float)> set) {
  TweenTrack t;
  t.target = target;
  t.set = [s = std::move(set)](const Vec4& v) { s(v.x); };
  t.from = Vec4(from, 0, 0, 0);
  t.end = Vec4(to, 0, 0, 0);
  t.duration = duration;
  return World::current().tweens().add(std::move(t));
}

Tween Tweens::fromTo(Object* target, const Vec3& from, const Vec3& to, float duration,
                     std::function<void(const Vec3&)> set) {
  TweenTrack t;
  t.target = target;
  t.set = [s = std::move(set)](const Vec4& v) { s(Vec3(v)); };
  t.from = Vec4(from, 0);
  t.end = Vec4(to, 0);
  t.duration = duration;
  return World::current().tweens().add(std::move(t));
}

Tween Tweens::fromTo(Object* target, const Color& from, const Color& to, float duration,
                     std::function<void(const Color&)> set) {
  TweenTrack t;
  t.target = target;
  t.set = [s = std::move(set)](const Vec4& v) { s(Color{v.x, v.y, v.z, v.w}); };
  t.from = Vec4(from.r, from.g, from.b, from.a);
  t.end = Vec4(to.r, to.g, to.b, to.a);
  t.duration = duration;
  return World::current().tweens().add(std::move(t));
}

// A track with no value to animate: the delay does the timing and `fn` is its completion callback.
// Killing it with `complete` runs `fn` early, and killing it without cancels the call.
Tween Tweens::delayedCall(float delay, std::function<void()> fn, Object* target) {
  TweenTrack t;
  t.kind = TweenTrack::Kind::Call;
  t.target = target;
  return World::current().tweens().add(std::move(t)).delay(delay).onComplete(std::move(fn));
}

int Tweens::killTweensOf(const void* p, bool complete) {
  Tweens* t = currentOrNull();
  return t ? t->kill(p, complete) : 0;
}

// Handle calls: each one first finds the live slot, so a stale handle does nothing.

Tweens::Slot* Tweens::slotOf(const Tween& t, Tweens** owner) {
  Tweens* tw = currentOrNull();
  if (owner) *owner = tw;
  return tw ? tw->find(t.index_, t.generation_) : nullptr;
}

bool Tween::isActive() const { return Tweens::slotOf(*this) != nullptr; }

bool Tween::isPlaying() const {
  const Tweens::Slot* s = Tweens::slotOf(*this);
  return s && !s->paused;
}

void Tween::kill(bool complete) {
  Tweens* tw = nullptr;
  if (Tweens::slotOf(*this, &tw)) tw->finish(index_, complete);
}

void Tween::pause() {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) s->paused = true;
}

void Tween::play() {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) s->paused = false;
}

Tween& Tween::ease(Ease e) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) s->track.ease = e;
  return *this;
}

// Ignored once the tween has started; negative delays become 0.
Tween& Tween::delay(float seconds) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s && !s->started) s->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::loops(int count, LoopType type) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) {
    // Any negative count means endless, and 0 is raised to 1 play.
    s->loops = count < 0 ? -1 : std::max(1, count);
    s->loopType = type;
  }
  return *this;
}

Tween& Tween::onComplete(std::function<void()> fn) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) s->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::onUpdate(std::function<void()> fn) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) s->onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::realTime(bool on) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) s->realTime = on;
  return *this;
}

// Has an effect only before the start, because begin() uses the flag to work out the end value.
Tween& Tween::relative(bool on) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s && !s->started) s->relative = on;
  return *this;
}

Tween& Tween::tag(const void* key) {
  Tweens::Slot* s = Tweens::slotOf(*this);
  if (s) s->tag = key;
  return *this;
}

// Ready-made tweens.

namespace tween {
namespace {

Vec4 v4(const Vec3& v) { return Vec4(v, 0); }

// The getter and setter are small lambdas kept as they are (not wrapped in a std::function
// first), so the track holds them without allocating.
template <class Get, class Set>
Tween vectorTween(Transform& tr, Get get, Set set, const Vec3& end, float duration,
                  TweenTrack::Kind kind = TweenTrack::Kind::Value) {
  TweenTrack t;
  t.kind = kind;
  t.target = &tr.gameObject();
  t.key = &tr;
  t.get = [get]() { return v4(get()); };
  t.set = [set](const Vec4& v) { set(Vec3(v)); };
  t.end = v4(end);
  t.duration = duration;
  return World::current().tweens().add(std::move(t));
}

// FullTurns keeps whole turns: from 0 to 370 degrees it sweeps all 370. The other path goes
// through quaternions, where 370 is the same as 10 and the shorter way is taken.
Tween rotationTween(Transform& tr, bool local, const Vec3& euler, float duration, RotateMode mode) {
  Transform* p = &tr;
  if (mode == RotateMode::FullTurns) {
    // Euler angles as read back, each in [0, 360), interpolated as plain numbers.
    if (local)
      return vectorTween(
          tr, [p] { return p->localEulerAngles(); }, [p](const Vec3& e) { p->setLocalEulerAngles(e); }, euler,
          duration);
    return vectorTween(
        tr, [p] { return p->eulerAngles(); }, [p](const Vec3& e) { p->setEulerAngles(e); }, euler, duration);
  }
  TweenTrack t;
  t.kind = TweenTrack::Kind::Rotation;
  t.target = &tr.gameObject();
  t.key = &tr;
  if (local) {
    t.getRotation = [p] { return p->localRotation(); };
    t.setRotation = [p](const Quat& q) { p->setLocalRotation(q); };
  } else {
    t.getRotation = [p] { return p->rotation(); };
    t.setRotation = [p](const Quat& q) { p->setRotation(q); };
  }
  t.end = v4(euler);
  t.duration = duration;
  return World::current().tweens().add(std::move(t));
}

template <class Get, class Set>
Tween punchTween(Transform& tr, Get get, Set set, const Vec3& punch, float duration, int vibrato, float elasticity) {
  TweenTrack t;
  t.kind = TweenTrack::Kind::Punch;
  t.target = &tr.gameObject();
  t.key = &tr;
  t.get = [get]() { return v4(get()); };
  t.set = [set](const Vec4& v) { set(Vec3(v)); };
  t.end = v4(punch);
  t.duration = duration;
  t.vibrato = vibrato;
  // Limits the negative half of the swing to between none and the full size of the positive half.
  t.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  t.ease = Ease::Linear;  // the swing has its own shape
  return World::current().tweens().add(std::move(t));
}

}  // namespace

Tween move(Transform& tr, const Vec3& end, float duration) {
  Transform* p = &tr;
  return vectorTween(
      tr, [p] { return p->position(); }, [p](const Vec3& v) { p->setPosition(v); }, end, duration);
}

Tween localMove(Transform& tr, const Vec3& end, float duration) {
  Transform* p = &tr;
  return vectorTween(
      tr, [p] { return p->localPosition(); }, [p](const Vec3& v) { p->setLocalPosition(v); }, end, duration);
}

Tween rotate(Transform& tr, const Vec3& euler, float duration, RotateMode mode) {
  return rotationTween(tr, false, euler, duration, mode);
}

Tween localRotate(Transform& tr, const Vec3& euler, float duration, RotateMode mode) {
  return rotationTween(tr, true, euler, duration, mode);
}

Tween scale(Transform& tr, const Vec3& end, float duration) {
  Transform* p = &tr;
  return vectorTween(
      tr, [p] { return p->localScale(); }, [p](const Vec3& v) { p->setLocalScale(v); }, end, duration);
}

Tween scale(Transform& tr, float end, float duration) { return scale(tr, Vec3(end), duration); }

Tween punchPosition(Transform& tr, const Vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* p = &tr;
  return punchTween(
      tr, [p] { return p->localPosition(); }, [p](const Vec3& v) { p->setLocalPosition(v); }, punch, duration, vibrato,
      elasticity);
}

Tween punchRotation(Transform& tr, const Vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* p = &tr;
  return punchTween(
      tr, [p] { return p->localEulerAngles(); }, [p](const Vec3& v) { p->setLocalEulerAngles(v); }, punch, duration,
      vibrato, elasticity);
}

Tween punchScale(Transform& tr, const Vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* p = &tr;
  return punchTween(
      tr, [p] { return p->localScale(); }, [p](const Vec3& v) { p->setLocalScale(v); }, punch, duration, vibrato,
      elasticity);
}

// Bound to the camera itself, so kill() finds this tween by the camera rather than by its
// Transform.
Tween fieldOfView(Camera& camera, float end, float duration) {
  Camera* c = &camera;
  return Tweens::to(
      c, [c] { return c->fieldOfView; }, [c](float v) { c->fieldOfView = v; }, end, duration);
}

}  // namespace tween
}  // namespace engine

/*
 * Plays a controller's states on a game object: resolve turns the names in the asset into indices
 * once, and each Animator then keeps its own parameter values, clip times and clip bindings. A
 * frame calls step, which advances time, fires events and may start a transition, and then
 * applyPose, which writes the result. At most two states play at once, the current one and the one
 * being faded in, with -1 meaning none. The settled_ flag lets step skip the transition search
 * until something that could change its outcome happens.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_system.h"
#include "engine/core/time.h"

namespace engine {
HW_ASSET(AnimatorController);
HW_COMPONENT(Animator);

namespace {
const std::string kNoState;
}

// ---- controller ----

int AnimatorController::parameterIndex(int hash) const {
  for (size_t i = 0; i < parameterHashes.size(); ++i)
    if (parameterHashes[i] == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::stateIndex(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Clears its tables first, so it can run again on the same asset. The hash, speed and inCondition
// tables stay parallel to parameters or states, so one index serves both.
void AnimatorController::resolve(LoadContext& ctx) {
  parameterHashes.clear();
  stateHashes.clear();
  speedParameterIndex.clear();
  resolved.clear();
  for (auto& p : parameters) parameterHashes.push_back(Animator::stringToHash(p.name));
  // Marks the parameters that some condition reads; store uses it to tell which changes can matter
  // to a transition.
  inCondition.assign(parameters.size(), 0);
  for (size_t i = 0; i < states.size(); ++i) {
    stateHashes.push_back(Animator::stringToHash(states[i].name));
    int sp = -1;
    if (!states[i].speedParameter.empty()) {
      sp = parameterIndex(Animator::stringToHash(states[i].speedParameter));
      if (sp < 0 || parameters[sp].kind != ParameterKind::Float)
        ctx.error(jsonIndex("/states", i) + "/speedParameter", "no float parameter '" + states[i].speedParameter + "'");
    }
    speedParameterIndex.push_back(sp);
  }
  if (states.empty()) ctx.error("/states", "a controller needs at least one state");
  defaultIndex = 0;
  if (!defaultState.empty()) {
    defaultIndex = stateIndex(defaultState);
    if (defaultIndex < 0) {
      ctx.error("/defaultState", "no state '" + defaultState + "'");
      defaultIndex = 0;
    }
  }
  for (size_t i = 0; i < transitions.size(); ++i) {
    const AnimatorTransition& t = transitions[i];
    std::string p = jsonIndex("/transitions", i);
    // A from of -1 stands for any state, but a failed lookup gives -1 too, which is why the check
    // before push_back also looks at the text of t.from.
    ResolvedTransition r{-1, stateIndex(t.to), {}, &t};
    if (t.from != "any") {
      r.from = stateIndex(t.from);
      if (r.from < 0) ctx.error(p + "/from", "no state '" + t.from + "' (or \"any\")");
    }
    if (r.to < 0) ctx.error(p + "/to", "no state '" + t.to + "'");
    for (size_t c = 0; c < t.conditions.size(); ++c) {
      const TransitionCondition& tc = t.conditions[c];
      int pi = parameterIndex(Animator::stringToHash(tc.parameter));
      std::string cp = jsonIndex(p + "/conditions", c);
      if (pi < 0) {
        ctx.error(cp + "/parameter", "no parameter '" + tc.parameter + "'");
        continue;
      }
      ParameterKind k = parameters[pi].kind;
      bool ok = true;
      switch (tc.mode) {
        case ConditionMode::If:
          ok = k == ParameterKind::Bool || k == ParameterKind::Trigger;
          break;
        case ConditionMode::IfNot:
          ok = k == ParameterKind::Bool;
          break;
        case ConditionMode::Greater:
        case ConditionMode::Less:
          ok = k == ParameterKind::Float || k == ParameterKind::Int;
          break;
        case ConditionMode::Equals:
        case ConditionMode::NotEqual:
          ok = k == ParameterKind::Int;
          break;
      }
      if (!ok)
        ctx.error(cp + "/mode",
                  std::string("mode '") + enumName(tc.mode) + "' does not suit a " + enumName(k) + " parameter");
      r.conditions.push_back({pi, tc.mode, tc.threshold});
      inCondition[static_cast<size_t>(pi)] = 1;
    }
    // With neither, nothing would hold the transition back and it would be taken at the first
    // search.
    if (r.conditions.empty() && !t.hasExitTime) ctx.error(p, "a transition needs conditions or an exit time");
    if (r.to >= 0 && (r.from >= 0 || t.from == "any")) resolved.push_back(std::move(r));
  }
}

// ---- animator ----

int Animator::stringToHash(const std::string& name) {
  // 32-bit FNV-1a, wrapping in unsigned arithmetic; "a" gives 3826002220, returned as -468965076.
  // The unsigned char keeps bytes above 127 from being sign-extended before the xor.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// Starts over for the present controller: values return to their defaults and playback is dropped.
// Without a controller current_ stays -1, which the other methods read as nothing playing.
void Animator::init() {
  initFor_ = controller.get();
  values_.clear();
  current_ = -1;
  next_ = -1;
  settled_ = false;
  warned_.clear();
  if (!controller) return;
  for (auto& p : controller->parameters) {
    Value v;
    v.b = p.defaultBool;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    values_.push_back(v);
  }
  // Room for every state's clip, so that entering a state later takes nothing from the heap.
  bindings_.assign(controller->states.size(), ClipBinding());
  size_t total = 0;
  for (size_t i = 0; i < controller->states.size(); ++i) {
    const auto& clip = controller->states[i].clip;
    if (!clip) continue;
    bindings_[i].reserve(clip->curves.size());
    total += clip->curves.size();
  }
  // All bindings share rest_, so it is sized by the sum: clips of 10 and 15 curves reserve 25.
  rest_.reserve(total);
  if (!controller->states.empty()) enter(controller->defaultIndex, 0, 0);
}

void Animator::Awake() { ensureInit(); }

// States may share a clip; seen makes sure its events are checked once.
void Animator::checkCalls(TreeCheck& check) const {
  if (!controller) return;
  std::vector<const AnimationClip*> seen;
  for (const AnimatorState& s : controller->states)
    if (s.clip && std::find(seen.begin(), seen.end(), s.clip.get()) == seen.end()) {
      seen.push_back(s.clip.get());
      checkEvents(*s.clip, gameObject(), check);
    }
}
void Animator::OnEnable() {
  ensureInit();
  AnimationSystem::add(this);
}
void Animator::OnDisable() { AnimationSystem::remove(this); }

// Null for an unknown id and also for a parameter of another kind, so a setter of the wrong type
// changes nothing.
Animator::Value* Animator::value(int id, ParameterKind kind) {
  ensureInit();
  if (!controller) return nullptr;
  const std::vector<int>& hashes = controller->parameterHashes;
  for (size_t i = 0; i < hashes.size(); ++i)
    if (hashes[i] == id) return controller->parameters[i].kind == kind ? &values_[i] : nullptr;
  return nullptr;
}

const Animator::Value* Animator::value(int id) const {
  const_cast<Animator*>(this)->ensureInit();  // a controller set since the last call
  if (!controller) return nullptr;
  int i = controller->parameterIndex(id);
  return i < 0 ? nullptr : &values_[i];
}

template <class T>
void Animator::store(int id, ParameterKind kind, T Value::*field, T v) {
  Value* p = value(id, kind);
  if (!p) return;
  // The pointer offset is the parameter's index. Only a real change to a parameter used in a
  // condition reopens the search, so setting the same speed every frame costs no transition
  // checks.
  if (!(p->*field == v) && controller->inCondition[static_cast<size_t>(p - values_.data())]) settled_ = false;
  p->*field = v;
}

void Animator::setBool(int id, bool v) { store(id, ParameterKind::Bool, &Value::b, v); }
void Animator::setFloat(int id, float v) { store(id, ParameterKind::Float, &Value::f, v); }
void Animator::setInteger(int id, int v) { store(id, ParameterKind::Int, &Value::i, v); }
void Animator::setTrigger(int id) { store(id, ParameterKind::Trigger, &Value::b, true); }
void Animator::resetTrigger(int id) { store(id, ParameterKind::Trigger, &Value::b, false); }
// The getters don't check the kind. getFloat on an Int parameter reads the f slot, which
// setInteger leaves at its default.
bool Animator::getBool(int id) const {
  const Value* p = value(id);
  return p && p->b;
}
float Animator::getFloat(int id) const {
  const Value* p = value(id);
  return p ? p->f : 0;
}
int Animator::getInteger(int id) const {
  const Value* p = value(id);
  return p ? p->i : 0;
}
bool Animator::hasParameter(int id) const { return controller && controller->parameterIndex(id) >= 0; }

const std::string& Animator::currentStateName() const {
  const_cast<Animator*>(this)->ensureInit();
  if (!controller || current_ < 0) return kNoState;
  return controller->states[current_].name;
}

int Animator::currentStateHash() const {
  const_cast<Animator*>(this)->ensureInit();
  if (!controller || current_ < 0) return 0;
  return controller->stateHashes[current_];
}

float Animator::clipLength(int state) const {
  const auto& clip = controller->states[state].clip;
  return clip ? clip->duration() : 0;
}

// Not wrapped: 3 s into a 2 s clip gives 1.5. A state without a clip, or with one of zero length,
// counts as finished at 1.
float Animator::normalizedTime() const {
  if (!controller || current_ < 0) return 0;
  float len = clipLength(current_);
  return len > 0 ? time_ / len : 1;
}

// The factors multiply: state speed 2, animator speed 1.5 and a parameter at 0.5 give 1.5. The
// parameter is read at every step, so a change takes effect at the next one.
float Animator::stateSpeed(int state) const {
  float s = controller->states[state].speed * speed;
  int p = controller->speedParameterIndex[state];
  if (p >= 0) s *= values_[p].f;
  return s;
}

ClipBinding& Animator::binding(int state) { return bindings_[static_cast<size_t>(state)]; }

// Cuts to the state, or starts a fade when fade is positive and a state is already playing. During
// a fade current_ stays the old state until step promotes next_.
void Animator::enter(int state, float startTime, float fade) {
  GameObject& go = gameObject();
  settled_ = false;
  const AnimationClip* clip = controller->states[state].clip.get();
  // Coming back to a state reuses its binding while the clip and object are still the same.
  if (ClipBinding& b = binding(state); !b.holds(clip, go)) b.bind(clip, go, rest_);
  if (fade > 0 && current_ >= 0) {
    next_ = state;
    nextTime_ = startTime;
    fade_ = fade;
    fadeElapsed_ = 0;
    return;
  }
  current_ = state;
  time_ = startTime;
  justEntered_ = true;
  next_ = -1;
}

// The start is a fraction of the clip: 0.5 of a 2 s clip starts at 1 s. It poses at once instead
// of waiting for the next update, and an unknown name is ignored.
void Animator::play(const std::string& stateName, float normalizedStart) {
  ensureInit();
  if (!controller) return;
  int s = controller->stateIndex(stateName);
  if (s < 0) return;
  next_ = -1;
  enter(s, normalizedStart * clipLength(s), 0);
  applyPose();
}

void Animator::crossFade(const std::string& stateName, float duration) {
  ensureInit();
  if (!controller) return;
  int s = controller->stateIndex(stateName);
  if (s < 0) return;
  // A fade already running is dropped, and the new one starts from current_, not from the
  // half-blended pose.
  next_ = -1;
  enter(s, 0, duration);
}

bool Animator::conditionsMet(const AnimatorController::ResolvedTransition& t, bool fromCurrent) const {
  const AnimatorTransition& src = *t.source;
  // Without this, an any-state transition whose bool stays true would restart its own target at
  // every search.
  if (t.from < 0 && t.to == current_ && !src.canTransitionToSelf) return false;
  // Exit time holds back only the current state's own transitions: 0.9 on a 2 s clip waits until
  // 1.8 s. Any-state transitions ignore it.
  if (src.hasExitTime && fromCurrent && normalizedTime() < src.exitTime) return false;
  for (const auto& c : t.conditions) {
    const Value& v = values_[c.parameter];
    ParameterKind k = controller->parameters[c.parameter].kind;
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::If:
        ok = v.b;
        break;
      case ConditionMode::IfNot:
        ok = !v.b;
        break;
      case ConditionMode::Greater:
        ok = k == ParameterKind::Int ? v.i > c.threshold : v.f > c.threshold;
        break;
      case ConditionMode::Less:
        ok = k == ParameterKind::Int ? v.i < c.threshold : v.f < c.threshold;
        break;
      case ConditionMode::Equals:
        // The threshold is stored as a float, so it is rounded to the nearest integer: 2.6
        // compares as 3.
        ok = v.i == static_cast<int>(std::lround(c.threshold));
        break;
      case ConditionMode::NotEqual:
        ok = v.i != static_cast<int>(std::lround(c.threshold));
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Clears only the triggers named by the transition taken; others stay set until used or reset.
void Animator::consumeTriggers(const AnimatorController::ResolvedTransition& t) {
  for (const auto& c : t.conditions)
    if (controller->parameters[c.parameter].kind == ParameterKind::Trigger) values_[c.parameter].b = false;
}

void Animator::step(float dt) {
  ensureInit();
  if (!controller || current_ < 0) return;
  // Events fired below may destroy the object or this animator, so both are checked through
  // handles before members are touched again.
  Handle<GameObject> self(&gameObject());
  Handle<Animator> me(this);

  // Advance the playing state(s) and fire the events passed on the way.
  auto advance = [&](int state, float& t, bool entered) {
    // Starting just below zero puts an event at time 0 inside the first span.
    float from = entered ? -1e-6f : t;
    t += dt * stateSpeed(state);
    if (const auto& clip = controller->states[state].clip) fireEvents(*clip, from, t, gameObject(), &warned_);
  };
  advance(current_, time_, justEntered_);
  justEntered_ = false;
  if (!me || !self || !controller || current_ < 0) return;
  if (next_ >= 0) {
    advance(next_, nextTime_, fadeElapsed_ == 0);
    // next_ is negative here when an event called play and so cancelled the fade.
    if (!me || !self || next_ < 0) return;
    // The fade runs on plain dt, so state speeds change the clips but not the length of the blend.
    fadeElapsed_ += dt;
    if (fadeElapsed_ >= fade_) {
      // The incoming state keeps the time it reached, so its clip carries on without a jump. Its
      // own transitions are searched from the next step.
      current_ = next_;
      time_ = nextTime_;
      next_ = -1;
      settled_ = false;
    }
    return;  // no new transition starts while a cross-fade runs
  }

  // First transition whose conditions hold: any-state ones, then the current state's.
  if (settled_) return;
  // An exit time can be reached with no parameter changing, so a search that met such a transition
  // must be repeated every step and cannot settle.
  bool timed = false;
  for (int pass = 0; pass < 2; ++pass) {
    // Within a pass the order in the asset decides, because the first transition that holds is
    // taken and the rest are not looked at.
    for (const auto& t : controller->resolved) {
      if (pass == 0 ? t.from >= 0 : t.from != current_) continue;
      timed = timed || t.source->hasExitTime;
      if (!conditionsMet(t, pass == 1)) continue;
      consumeTriggers(t);
      const AnimatorTransition& src = *t.source;
      enter(t.to, 0, src.duration);
      return;
    }
  }
  settled_ = !timed;
}

void Animator::applyPose() { applyPose(AnimationSystem::unseen()); }

// The current state is applied first at full weight, then the incoming one with its share of the
// fade.
void Animator::applyPose(bool unseen) {
  if (!controller || current_ < 0) return;
  if (const auto& clip = controller->states[current_].clip; clip && binding(current_).poses(unseen))
    binding(current_).apply(clip->localTime(time_), 1, nullptr, unseen);
  if (next_ >= 0) {
    if (const auto& clip = controller->states[next_].clip; clip && binding(next_).poses(unseen)) {
      // 0.1 s into a 0.4 s fade gives a weight of 0.25.
      float w = fade_ > 0 ? std::clamp(fadeElapsed_ / fade_, 0.0f, 1.0f) : 1;
      binding(next_).apply(clip->localTime(nextTime_), w, nullptr, unseen);
    }
  }
}

void Animator::setUnseen(World& world, bool unseen) { AnimationSystem::setUnseen(world, unseen); }

}  // namespace engine

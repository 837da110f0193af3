#pragma once
// The animator: a controller asset (parameters, states with clips, transitions on
// conditions) run per object. Parameters are addressed by a hashed name. Animators
// advance after tweens and timers, on scaled time, and call clip events by name on
// the components of their object.
//
//   { "type": "AnimatorController",
//     "parameters": [ { "name": "Run", "kind": "bool" }, { "name": "RunSpeed", "kind": "float", "defaultFloat": 1 } ],
//     "defaultState": "Idle",
//     "states": [ { "name": "Idle", "clip": "anim/clips/figure_idle.json" },
//                 { "name": "Run", "clip": "anim/clips/figure_run.json", "speedParameter": "RunSpeed" } ],
//     "transitions": [ { "from": "Idle", "to": "Run", "duration": 0.1,
//                        "conditions": [ { "parameter": "Run", "mode": "if" } ] },
//                      { "from": "any", "to": "Stunned", "conditions": [ { "parameter": "Stunned", "mode": "if" } ] } ]
//                      }
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/object.h"

namespace engine {

enum class ParameterKind { Bool, Float, Int, Trigger };
constexpr auto enumNames(ParameterKind) {
  return std::array{std::pair{"bool", ParameterKind::Bool}, std::pair{"float", ParameterKind::Float},
                    std::pair{"int", ParameterKind::Int}, std::pair{"trigger", ParameterKind::Trigger}};
}

// if: bool true or trigger set; ifNot: bool false; greater/less: float or int
// against the threshold; equals/notEqual: int against the threshold.
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
constexpr auto enumNames(ConditionMode) {
  return std::array{std::pair{"if", ConditionMode::If},           std::pair{"ifNot", ConditionMode::IfNot},
                    std::pair{"greater", ConditionMode::Greater}, std::pair{"less", ConditionMode::Less},
                    std::pair{"equals", ConditionMode::Equals},   std::pair{"notEqual", ConditionMode::NotEqual}};
}

struct AnimatorParameter {
  std::string name;
  ParameterKind kind = ParameterKind::Bool;
  bool defaultBool = false;
  float defaultFloat = 0;
  int defaultInt = 0;
  template <class V>
  void reflect(V& v) {
    v("name", name, kRequired);
    v("kind", kind, kRequired);
    v("defaultBool", defaultBool);
    v("defaultFloat", defaultFloat);
    v("defaultInt", defaultInt);
  }
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<AnimationClip> clip;  // none: an empty state that holds the pose
  float speed = 1;
  std::string speedParameter;  // a float parameter that multiplies speed
  template <class V>
  void reflect(V& v) {
    v("name", name, kRequired);
    v("clip", clip);
    v("speed", speed);
    v("speedParameter", speedParameter);
  }
};

struct TransitionCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
  template <class V>
  void reflect(V& v) {
    v("parameter", parameter, kRequired);
    v("mode", mode);
    v("threshold", threshold);
  }
};

struct AnimatorTransition {
  std::string from;  // a state name, or "any"
  std::string to;
  std::vector<TransitionCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;                // share of the source clip (may exceed 1 for several loops)
  float duration = 0;                // cross-fade seconds; 0 switches at once
  bool canTransitionToSelf = false;  // for "any" transitions
  template <class V>
  void reflect(V& v) {
    v("from", from, kRequired);
    v("to", to, kRequired);
    v("conditions", conditions);
    v("hasExitTime", hasExitTime);
    v("exitTime", exitTime);
    v("duration", duration);
    v("canTransitionToSelf", canTransitionToSelf);
  }
};

class AnimatorController {
 public:
  std::vector<AnimatorParameter> parameters;
  std::string defaultState;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;

  template <class V>
  void reflect(V& v) {
    v("parameters", parameters);
    v("defaultState", defaultState);
    v("states", states, kRequired);
    v("transitions", transitions);
    if constexpr (std::is_same_v<V, FieldReader>) resolve(v.context());
  }

  // Filled at load: indices and hashes for fast lookups.
  struct ResolvedCondition {
    int parameter;  // index into parameters
    ConditionMode mode;
    float threshold;
  };
  struct ResolvedTransition {
    int from;  // -1: any state
    int to;
    std::vector<ResolvedCondition> conditions;
    const AnimatorTransition* source;
  };
  std::vector<ResolvedTransition> resolved;
  std::vector<int> parameterHashes;
  std::vector<int> stateHashes;
  std::vector<int> speedParameterIndex;  // per state, -1 when none
  std::vector<char> inCondition;         // per parameter: some transition's condition reads it
  int defaultIndex = 0;

  int parameterIndex(int hash) const;
  int stateIndex(const std::string& name) const;

 private:
  void resolve(LoadContext& ctx);
};

class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> controller;
  float speed = 1;
  bool unscaledTime = false;

  template <class V>
  void reflect(V& v) {
    v("controller", controller, kRequired);
    v("speed", speed);
    v("unscaledTime", unscaledTime);
  }

  // A stable 32-bit hash of a parameter or state name (FNV-1a).
  static int stringToHash(const std::string& name);

  void setBool(int id, bool value);
  void setFloat(int id, float value);
  void setInteger(int id, int value);
  void setTrigger(int id);
  void resetTrigger(int id);
  bool getBool(int id) const;
  float getFloat(int id) const;
  int getInteger(int id) const;
  bool hasParameter(int id) const;

  // Jumps to a state at once (normalised time from the start).
  void play(const std::string& stateName, float normalizedTime = 0);
  // Fades into a state over `duration` seconds.
  void crossFade(const std::string& stateName, float duration);
  const std::string& currentStateName() const;
  int currentStateHash() const;
  bool isInState(const std::string& name) const { return currentStateName() == name; }
  bool isInTransition() const { return next_ >= 0; }
  // Elapsed time of the current state as a share of its clip (1 = one pass).
  float normalizedTime() const;

  // Advances by dt seconds of animation time; the animator system calls it every frame.
  void step(float dt);
  // Writes the current pose to the parts.
  void applyPose();
  // The same, told whether anything draws the world (the animator system asks once a frame).
  void applyPose(bool unseen);
  // Tells the animators of `world` that nothing draws it (headless runs): parts that hold
  // nothing but renderers, down to their last child, are then not posed at all, since no
  // one could see the pose. Off by default.
  static void setUnseen(World& world, bool unseen);

  void Awake() override;
  // The events of every state's clip reach a component of this object.
  void checkCalls(TreeCheck& check) const;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  // Sets the animator up for its controller when that is new (it is a public field).
  void ensureInit() {
    if (initFor_ != controller.get()) init();
  }
  void init();
  void enter(int state, float startTime, float fade);
  bool conditionsMet(const AnimatorController::ResolvedTransition& t, bool evaluatingFromCurrent) const;
  float stateSpeed(int state) const;
  float clipLength(int state) const;
  void consumeTriggers(const AnimatorController::ResolvedTransition& t);
  Value* value(int id, ParameterKind kind);
  // Stores a parameter's new value; a change to one that a condition reads unsettles the animator.
  template <class T>
  void store(int id, ParameterKind kind, T Value::*field, T v);
  const Value* value(int id) const;

  const AnimatorController* initFor_ = nullptr;
  std::vector<Value> values_;
  int current_ = -1;
  float time_ = 0;  // elapsed seconds of the current state's clip
  bool justEntered_ = true;
  int next_ = -1;  // destination of a running cross-fade
  float nextTime_ = 0;
  float fade_ = 0, fadeElapsed_ = 0;
  // No transition can start until the state or a parameter that a condition reads changes:
  // the last search found none, and none of the transitions it looked at waits for an exit time.
  bool settled_ = false;
  std::vector<ClipBinding> bindings_;  // per state, bound on its first entry
  ClipBinding& binding(int state);
  std::vector<std::string> warned_;
  RestPoses rest_;
};

}  // namespace engine

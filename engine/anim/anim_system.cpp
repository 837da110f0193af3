/*
 * Steps a world's animators and clip players from a hook in the Animate phase. Adding an item
 * creates or finds the state kept by the current world, and that state owns the hook and removes
 * it when destroyed. Each update copies the lists into handles, then steps and poses the
 * animators, and after them steps the clip players, with each call run through guarded.
 */
#include "engine/anim/anim_system.h"

#include <algorithm>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/guard.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Each world's animated objects, stepped by a hook of that world.
struct State {
  std::vector<Animator*> animators;
  std::vector<ClipPlayer*> players;
  std::vector<Handle<Animator>> animatorPass;  // reused each frame
  std::vector<Handle<ClipPlayer>> playerPass;
  World& world;
  int hook = 0;
  bool unseen = false;
  explicit State(World& w) : world(w) {
    hook = w.addHook(Phase::Animate, [] { AnimationSystem::update(); });
  }
  ~State() { world.removeHook(hook); }
};

// Null when there is no current world or it has no animation state yet; remove and update then do
// nothing.
State* existing() {
  World* w = World::currentOrNull();
  return w ? w->findSystem<State>() : nullptr;
}

template <class T>
void addOnce(std::vector<T*>& v, T* item) {
  if (std::find(v.begin(), v.end(), item) == v.end()) v.push_back(item);
}

}  // namespace

void AnimationSystem::add(Animator* a) { addOnce(World::current().system<State>().animators, a); }
void AnimationSystem::remove(Animator* a) {
  if (State* s = existing()) std::erase(s->animators, a);
}
void AnimationSystem::add(ClipPlayer* p) { addOnce(World::current().system<State>().players, p); }
void AnimationSystem::remove(ClipPlayer* p) {
  if (State* s = existing()) std::erase(s->players, p);
}

bool AnimationSystem::unseen() {
  const State* s = existing();
  return s && s->unseen;
}

void AnimationSystem::setUnseen(World& w, bool unseen) { w.system<State>().unseen = unseen; }

void AnimationSystem::update() {
  State* state = existing();
  if (!state) return;
  State& s = *state;
  // Handles, so an event that disables or destroys an animated object is safe.
  s.animatorPass.assign(s.animators.begin(), s.animators.end());
  // Read once, so an event that changes it mid-pass affects posing only from the next update.
  const bool unseen = s.unseen;
  for (auto& h : s.animatorPass) {
    Animator* a = h.get();
    if (!a || !a->isActiveAndEnabled()) continue;
    float dt = a->unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    // step can fire events that destroy this animator, so the handle is looked up again before
    // posing.
    auto run = [&] {
      a->step(dt);
      if (Animator* still = h.get()) still->applyPose(unseen);
    };
    guarded("Animator", a, run);
  }
  // Copied only now, so a clip player added by an animator's event still steps this frame, whereas
  // an animator added during its own pass waits for the next.
  s.playerPass.assign(s.players.begin(), s.players.end());
  for (auto& h : s.playerPass) {
    ClipPlayer* p = h.get();
    if (!p || !p->isActiveAndEnabled()) continue;
    float dt = p->unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    guarded("ClipPlayer", p, [&] { p->step(dt); });
  }
}

}  // namespace engine

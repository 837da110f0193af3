#include "engine/anim/anim_system.h"

#include <algorithm>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {
namespace {

struct State {
  std::vector<Animator*> animators;
  std::vector<ClipPlayer*> players;
  std::vector<Handle<Animator>> animatorPass;  // reused each frame
  std::vector<Handle<ClipPlayer>> playerPass;
  World* world = nullptr;
  int hook = 0;
};
State& state() {
  static State* s = new State;
  return *s;
}

// The hook lives in the world that was current when the first animated object
// was enabled, and leaves once nothing is listed (a world's teardown disables all).
void attach() {
  State& s = state();
  World* w = World::currentOrNull();
  if (!w || (s.world == w && s.hook)) return;
  s.world = w;
  s.hook = w->addHook(Phase::Animate, [] { AnimationSystem::update(); });
}
void detachIfIdle() {
  State& s = state();
  if (!s.animators.empty() || !s.players.empty() || !s.hook) return;
  if (World::currentOrNull() == s.world && s.world) s.world->removeHook(s.hook);
  s.world = nullptr;
  s.hook = 0;
}

}  // namespace

void AnimationSystem::add(Animator* a) {
  auto& v = state().animators;
  if (std::find(v.begin(), v.end(), a) == v.end()) v.push_back(a);
  attach();
}
void AnimationSystem::remove(Animator* a) {
  std::erase(state().animators, a);
  detachIfIdle();
}
void AnimationSystem::add(ClipPlayer* p) {
  auto& v = state().players;
  if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
  attach();
}
void AnimationSystem::remove(ClipPlayer* p) {
  std::erase(state().players, p);
  detachIfIdle();
}

void AnimationSystem::update() {
  State& s = state();
  World* w = World::currentOrNull();
  // Handles, so an event that disables or destroys an animated object is safe.
  s.animatorPass.assign(s.animators.begin(), s.animators.end());
  for (auto& h : s.animatorPass) {
    Animator* a = h.get();
    if (!a || !a->isActiveAndEnabled()) continue;
    float dt = a->unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    auto run = [&] {
      a->step(dt);
      if (Animator* still = h.get()) still->applyPose();
    };
    if (w)
      w->guarded("Animator", a, run);
    else
      run();
  }
  s.playerPass.assign(s.players.begin(), s.players.end());
  for (auto& h : s.playerPass) {
    ClipPlayer* p = h.get();
    if (!p || !p->isActiveAndEnabled()) continue;
    float dt = p->unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (w)
      w->guarded("ClipPlayer", p, [&] { p->step(dt); });
    else
      p->step(dt);
  }
}

}  // namespace engine

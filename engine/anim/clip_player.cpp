/*
 * Plays one clip at a time on the component's own object, against a clock that step() moves on.
 * play() rewinds the clock and binds the curves; step() then fires the events passed, poses the
 * object, and hands over to finish() once a clip that does not loop runs out. The component is
 * registered with AnimationSystem from OnEnable to OnDisable.
 */
#include "engine/anim/clip_player.h"

#include <algorithm>

#include "engine/anim/anim_system.h"

namespace engine {
HW_COMPONENT(ClipPlayer);

bool ClipPlayer::play(const std::shared_ptr<AnimationClip>& c) {
  if (!c) return false;
  clip = c;
  return play();
}

bool ClipPlayer::play(const std::string& name) {
  if (clip && clip->name == name) return play();
  for (auto& c : clips)
    if (c && c->name == name) return play(c);
  return false;
}

bool ClipPlayer::play() {
  if (!clip) return false;
  time_ = 0;
  playing_ = true;
  justStarted_ = true;
  binding_.bind(clip.get(), gameObject(), rest_);
  if (isActiveAndEnabled()) {
    binding_.apply(0, 1, &alphaSetter);  // no frame at the old pose
  } else {
    // The pose waits for OnEnable, which sees this flag and applies the binding made above.
    requested_ = true;
  }
  return true;
}

void ClipPlayer::stop() {
  playing_ = false;
  requested_ = false;
}

bool ClipPlayer::isPlaying(const std::string& name) const { return playing_ && clip && clip->name == name; }

void ClipPlayer::checkCalls(TreeCheck& check) const {
  std::vector<const AnimationClip*> seen;
  auto each = [&](const std::shared_ptr<AnimationClip>& c) {
    if (!c || std::find(seen.begin(), seen.end(), c.get()) != seen.end()) return;
    seen.push_back(c.get());
    checkEvents(*c, gameObject(), check);
  };
  each(clip);
  for (auto& c : clips) each(c);
}

// Room for every clip it may play, so that a first play in the middle of a level takes
// nothing from the heap.
void ClipPlayer::Awake() {
  size_t widest = 0, total = 0;
  auto room = [&](const std::shared_ptr<AnimationClip>& c) {
    if (!c) return;
    widest = std::max(widest, c->curves.size());
    total += c->curves.size();
  };
  room(clip);
  for (auto& c : clips) room(c);
  // binding_ serves one clip at a time, so the widest sets its size, while rest_ gets room for the
  // curves of all of them.
  binding_.reserve(widest);
  rest_.reserve(total);
}

void ClipPlayer::OnEnable() {
  AnimationSystem::add(this);
  if (requested_) {
    requested_ = false;
    binding_.apply(0, 1, &alphaSetter);
  } else if (playOnEnable && clip) {
    play();
  }
}

void ClipPlayer::OnDisable() { AnimationSystem::remove(this); }

void ClipPlayer::step(float dt) {
  if (!playing_ || !clip) return;
  // An event can destroy this component, so the handle is tested before any member is read again.
  Handle<ClipPlayer> me(this);
  const AnimationClip* c = clip.get();
  // Starting a hair below 0 puts an event at time 0 inside the first span.
  float from = justStarted_ ? -1e-6f : time_;
  justStarted_ = false;
  time_ += dt;
  fireEvents(*c, from, time_, gameObject(), &warned_);
  if (!me || !playing_ || clip.get() != c) return;  // an event stopped or changed the clip
  if (!c->loop && time_ >= c->duration()) {
    finish();
    return;
  }
  binding_.apply(c->localTime(time_), 1, &alphaSetter);
}

void ClipPlayer::finish() {
  const AnimationClip* c = clip.get();
  binding_.apply(c->duration(), 1, &alphaSetter);
  // Switching the object can run its enable and disable callbacks, so pose and flag are settled
  // first.
  playing_ = false;
  if (c->activeAtEnd == ActiveAtEnd::Active)
    gameObject().setActive(true);
  else if (c->activeAtEnd == ActiveAtEnd::Inactive)
    gameObject().setActive(false);
}

}  // namespace engine

#pragma once
// Runs every enabled animator and clip player once per frame, after tweens and
// timers, through a hook in their world. Internal to the animation module.
namespace engine {

class Animator;
class ClipPlayer;
class World;

class AnimationSystem {
 public:
  static void add(Animator* a);
  static void remove(Animator* a);
  static void add(ClipPlayer* p);
  static void remove(ClipPlayer* p);
  // One update of everything listed in the current world; its hook calls it.
  static void update();
  // Whether nothing draws the current world (see Animator::setUnseen).
  static bool unseen();
  static void setUnseen(World& w, bool unseen);
};

}  // namespace engine

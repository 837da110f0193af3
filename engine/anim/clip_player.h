#pragma once
// A simple clip player for interface and object clips: plays one clip at a time
// on the object itself and its parts (scale, position, rotation, alpha) and can
// switch the object on or off when a clip ends.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/object.h"

namespace engine {

class ClipPlayer : public Component {
 public:
  std::vector<std::shared_ptr<AnimationClip>> clips;
  std::shared_ptr<AnimationClip> clip;  // the default (current) clip
  bool playOnEnable = true;
  bool unscaledTime = false;

  template <class V>
  void reflect(V& v) {
    v("clips", clips);
    v("clip", clip);
    v("playOnEnable", playOnEnable);
    v("unscaledTime", unscaledTime);
  }

  // Receives alpha curves; the interface binds it to an image or a label.
  std::function<void(float)> alphaSetter;

  // Plays the current clip from the start.
  bool play();
  // Plays a clip of `clips` (or the current one) by name; false when unknown.
  bool play(const std::string& name);
  // Makes `c` current and plays it.
  bool play(const std::shared_ptr<AnimationClip>& c);
  void stop();
  bool isPlaying() const { return playing_; }
  bool isPlaying(const std::string& name) const;
  const AnimationClip* currentClip() const { return playing_ ? clip.get() : nullptr; }
  float time() const { return time_; }

  void step(float dt);
  void Awake() override;
  void OnEnable() override;
  // The events of every clip reach a component of this object.
  void checkCalls(TreeCheck& check) const;
  void OnDisable() override;

 private:
  void finish();
  ClipBinding binding_;
  float time_ = 0;
  bool playing_ = false;
  bool justStarted_ = false;
  bool requested_ = false;  // play() was called while the object was off
  std::vector<std::string> warned_;
  RestPoses rest_;
};

}  // namespace engine

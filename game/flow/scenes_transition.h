#pragma once
// The transition that hides a scene change. The leaving scene either photographs
// its last drawn frame into horizontal strips (CaptureScreen) or fades a black
// image in (ActivateFadeInAnimation); the arriving scene's component plays the
// second half when it is created: the strips slide or fade away one after
// another, or the black image fades out. The pictures and the fade flag are
// statics, so they outlive the scene load that separates the two halves.
//
// Leaving code:
//   if (ScenesTransition::_instance->animationType == ScenesTransition::AnimationType::FadeInOut)
//     ScenesTransition::_instance->ActivateFadeInAnimation([] { /* load the next scene */ });
//   else {
//     startRoutine(ScenesTransition::CaptureScreen());
//     startRoutine(/* a routine that waits for the end of the frame, then World::loadScene */);
//   }
// Load with World::loadScene (at the end of the frame): the capture runs in the
// end-of-frame step of the same frame, before the scene is replaced.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/ui/ui.h"

class ScenesTransition : public engine::Component {
 public:
  enum class AnimationType : int32_t {
    Random = 0,
    SwipeRight = 1,
    SwipeLeft = 2,
    FadeTopDown = 3,
    FadeUpwards = 4,
    FadeInOut = 5,
  };

  // One strip of the captured screen.
  struct ScreenPart {
    engine::Handle<engine::GameObject> gm;
    engine::Handle<engine::UiRect> rt;
    engine::Handle<engine::UiImage> im;
  };

  // One captured strip picture, registered in the texture store under `name`.
  struct CapturedTexture {
    std::string name;
    std::shared_ptr<engine::Image> image;
  };

  // Timings of the two halves, in seconds of game time.
  static constexpr float kStripDelayStep = 0.1f;  // between one strip and the next
  static constexpr float kStripDuration = 0.5f;
  static constexpr float kStripSwipeDistance = 1500;  // reference pixels
  static constexpr float kFadeDuration = 0.3f;
  static constexpr float kFadeInHandOver = 0.31f;  // fade-in start to onComplete

  // Designer data
  int32_t screenPartsCount = 5;
  AnimationType animationType = AnimationType::Random;
  engine::Handle<engine::UiImage> fadeImage;

  template <class V>
  void reflect(V& v) {
    v("screenPartsCount", screenPartsCount);
    v("animationType", animationType);
    v("fadeImage", fadeImage);
  }

  // Run time
  std::vector<ScreenPart> screenParts;  // bottom strip first

  // The current scene's component (none between a scene's end and the next one's start).
  static inline engine::Handle<ScenesTransition> _instance;
  // The strips captured by the scene being left; none once a strip scene used them.
  static inline std::optional<std::vector<CapturedTexture>> capturedScreenshot;
  // Screen height / screenPartsCount, rounded down; 0 without strips.
  static inline int32_t onePartHeight = 0;
  // A fade-in was played, so every later fade-kind scene fades out at its start.
  static inline bool fadeOutAnimation = false;

  void Awake() override;

  // Routine, started by the leaving code on its own component: waits for the end
  // of the frame and cuts the drawn frame into the current _instance's strips.
  // Where nothing draws (headless) the strips are plain black, so the arriving
  // scene still plays its whole animation.
  static engine::Routine CaptureScreen();
  // Fades the black image in over 0.3 s and calls onComplete 0.31 s after the start.
  void ActivateFadeInAnimation(std::function<void()> onComplete);

  // Name under which strip i's picture is registered in the texture store.
  static std::string stripTextureName(int i);

 private:
  // The strip kind this scene plays: animationType, or one of the four drawn at random.
  AnimationType resolvedStripKind() const;
  static engine::Routine callAfter(float seconds, std::function<void()> fn);
  // Cuts one frame into `count` strips of `height` rows each, `width` wide.
  static std::vector<CapturedTexture> cutIntoStrips(const engine::Image& frame, int count, int width, int height);
  void buildScreenParts();
  void showCapturedStrips();
  void animateStrips(AnimationType kind);
  void fadeOut();

  engine::Tween fadeTween_;
};

constexpr auto enumNames(ScenesTransition::AnimationType) {
  using T = ScenesTransition::AnimationType;
  return std::array{std::pair{"Random", T::Random},           std::pair{"SwipeRight", T::SwipeRight},
                    std::pair{"SwipeLeft", T::SwipeLeft},     std::pair{"FadeTopDown", T::FadeTopDown},
                    std::pair{"FadeUpwards", T::FadeUpwards}, std::pair{"FadeInOut", T::FadeInOut}};
}

/*
 * Plays both halves of a scene change, passing state between scenes through statics. When leaving,
 * CaptureScreen stores the cut-up frame in capturedScreenshot, or ActivateFadeInAnimation sets
 * fadeOutAnimation and darkens the screen. When arriving, Awake reads whichever of the two its
 * animation type needs: strip scenes build their strips, put the pictures on them and animate them
 * away, and fade scenes lift the black image. Strip i of the picture goes to strip object i, so
 * cutting and building must keep the same order.
 */
#include "game/flow/scenes_transition.h"

#include <algorithm>
#include <cstring>

#include "engine/core/camera.h"
#include "engine/core/frame_capture.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui_tweens.h"

HW_COMPONENT(ScenesTransition);

namespace {

const engine::Color kBlack{0, 0, 0, 1};

// A copy of the strip template next to it: same pose, flags and interface components.
engine::GameObject* copyStrip(engine::GameObject& src, int index) {
  engine::Transform* parent = src.transform().parent();
  engine::GameObject* go = engine::World::current().create(src.name + " " + std::to_string(index), parent);
  // Inactive while it is filled in, so nothing wakes half-built.
  go->setActive(false);
  go->layer = src.layer;
  go->tag = src.tag;
  go->transform().setLocalPosition(src.transform().localPosition());
  go->transform().setLocalRotation(src.transform().localRotation());
  go->transform().setLocalScale(src.transform().localScale());
  // Only these three component kinds are carried over; another kind on the template, or a child
  // object, would exist on strip 0 alone.
  if (auto* r = src.getComponent<engine::UiRect>()) {
    auto* c = go->addComponent<engine::UiRect>();
    c->anchorMin = r->anchorMin;
    c->anchorMax = r->anchorMax;
    c->pivot = r->pivot;
    c->anchoredPosition = r->anchoredPosition;
    c->sizeDelta = r->sizeDelta;
  }
  if (auto* im = src.getComponent<engine::UiImage>()) {
    auto* c = go->addComponent<engine::UiImage>();
    c->sprite = im->sprite;
    c->color = im->color;
    c->type = im->type;
    c->preserveAspect = im->preserveAspect;
    c->fillAmount = im->fillAmount;
    c->fillOrigin = im->fillOrigin;
    c->sliceScale = im->sliceScale;
    c->slicedFill = im->slicedFill;
    c->raycastTarget = im->raycastTarget;
  }
  if (auto* g = src.getComponent<engine::UiCanvasGroup>()) {
    auto* c = go->addComponent<engine::UiCanvasGroup>();
    c->alpha = g->alpha;
    c->interactable = g->interactable;
    c->blocksRaycasts = g->blocksRaycasts;
  }
  go->setActive(src.activeSelf());
  return go;
}

// Deactivates an object once its tween is over, if it still exists.
std::function<void()> deactivate(engine::Handle<engine::GameObject> go) {
  return [go] {
    if (go) go->setActive(false);
  };
}

}  // namespace

std::string ScenesTransition::stripTextureName(int i) { return "scenes_transition/strip" + std::to_string(i); }

void ScenesTransition::Awake() {
  _instance = this;
  if (animationType == AnimationType::FadeInOut) {
    if (fadeOutAnimation) fadeOut();
    return;
  }
  // Worked out even when no picture is waiting, because CaptureScreen needs it when this scene is
  // left. A height of 1083 with 5 strips gives 216, and the 3 rows left over are not captured.
  onePartHeight = screenPartsCount > 0 ? engine::Screen::height() / screenPartsCount : 0;
  buildScreenParts();
  if (!capturedScreenshot) return;
  showCapturedStrips();
  animateStrips(resolvedStripKind());
  // Used up here, so a later strip scene reached without a new capture does not replay this
  // picture.
  capturedScreenshot.reset();
}

void ScenesTransition::buildScreenParts() {
  screenParts.clear();
  if (screenPartsCount <= 0 || transform().childCount() == 0) return;
  engine::GameObject& first = transform().child(0)->gameObject();
  for (int i = 0; i < screenPartsCount; ++i) {
    // The template itself serves as strip 0, so only screenPartsCount - 1 copies are made.
    engine::GameObject* go = i == 0 ? &first : copyStrip(first, i);
    auto* rt = go->getComponent<engine::UiRect>();
    if (!rt) rt = go->addComponent<engine::UiRect>();
    const float n = static_cast<float>(screenPartsCount);
    // The float n keeps the division fractional: with 5 strips, strip 1 spans 0.2 to 0.4 of the
    // parent's height.
    rt->setAnchors({0, i / n}, {1, (i + 1) / n});
    screenParts.push_back({go, rt, go->getComponent<engine::UiImage>()});
  }
}

void ScenesTransition::showCapturedStrips() {
  const auto& shots = *capturedScreenshot;
  // A leaving scene with fewer strips leaves the upper strips as the template has them.
  const size_t n = std::min(screenParts.size(), shots.size());
  for (size_t i = 0; i < n; ++i) {
    ScreenPart& part = screenParts[i];
    // The name may have been taken over by a later capture: point it at this picture again.
    engine::TextureStore::add(shots[i].name, shots[i].image);
    if (part.im) {
      part.im->sprite = shots[i].name;
      // Replaces the template's own colour and sets full alpha, which the fade kinds then bring
      // down to 0.
      part.im->setColor({1, 1, 1, 1});
    }
    if (part.gm) part.gm->setActive(true);
  }
}

ScenesTransition::AnimationType ScenesTransition::resolvedStripKind() const {
  if (animationType != AnimationType::Random) return animationType;
  // The upper bound is excluded, so values 1 to 4 can come up and FadeInOut (5) cannot.
  return static_cast<AnimationType>(
      engine::Random::range(static_cast<int>(AnimationType::SwipeRight), static_cast<int>(AnimationType::FadeInOut)));
}

void ScenesTransition::animateStrips(AnimationType kind) {
  const int count = static_cast<int>(screenParts.size());
  for (int k = 0; k < count; ++k) {
    // With 5 strips the last one starts after 0.4 s and is gone at 0.9 s. A strip that is skipped
    // below still uses up its turn.
    const float delay = k * kStripDelayStep;
    switch (kind) {
      case AnimationType::SwipeRight:
      case AnimationType::SwipeLeft: {
        ScreenPart& part = screenParts[k];
        engine::UiRect* rt = part.rt.get();
        if (!rt) continue;
        const float end = kind == AnimationType::SwipeRight ? kStripSwipeDistance : -kStripSwipeDistance;
        engine::Tweens::to(
            rt, [rt] { return rt->anchoredPosition.x; }, [rt](float x) { rt->anchoredPosition.x = x; }, end,
            kStripDuration)
            .delay(delay)
            .onComplete(deactivate(part.gm));
        break;
      }
      case AnimationType::FadeTopDown:
      case AnimationType::FadeUpwards: {
        // Strip 0 is the bottom one, so going top down counts backwards: with 5 strips, k = 0
        // picks strip 4.
        ScreenPart& part = screenParts[kind == AnimationType::FadeTopDown ? count - 1 - k : k];
        engine::UiImage* im = part.im.get();
        if (!im) continue;
        engine::tween::alpha(*im, 0.0f, kStripDuration).delay(delay).onComplete(deactivate(part.gm));
        break;
      }
      default:
        return;
    }
  }
}

void ScenesTransition::fadeOut() {
  engine::UiImage* im = fadeImage.get();
  if (!im) return;
  im->gameObject().setActive(true);
  im->setColor(kBlack);
  // An earlier fade must stop first, or two tweens would drive the same alpha.
  fadeTween_.kill();
  fadeTween_ = engine::tween::alpha(*im, 0.0f, kFadeDuration).onComplete(deactivate(&im->gameObject()));
}

void ScenesTransition::ActivateFadeInAnimation(std::function<void()> onComplete) {
  // Set before the wait and even without an image, since the next fade scene's Awake reads it to
  // decide whether to fade out.
  fadeOutAnimation = true;
  if (engine::UiImage* im = fadeImage.get()) {
    // The image may have been switched off by this scene's own fade-out.
    im->gameObject().setActive(true);
    im->setColor({0, 0, 0, 0});
    fadeTween_.kill();
    fadeTween_ = engine::tween::alpha(*im, 1.0f, kFadeDuration);
  }
  // The wait runs even when there is no image, so the caller's scene change still happens. It is
  // 0.01 s longer than the fade, which lets the black become complete first.
  startRoutine(callAfter(kFadeInHandOver, std::move(onComplete)));
}

// Both parameters are taken by value: the routine keeps its own copies across the wait, when the
// caller's may be gone.
engine::Routine ScenesTransition::callAfter(float seconds, std::function<void()> fn) {
  co_await engine::waitSeconds(seconds);
  if (fn) fn();
}

std::vector<ScenesTransition::CapturedTexture> ScenesTransition::cutIntoStrips(const engine::Image& frame, int count,
                                                                               int width, int height) {
  std::vector<CapturedTexture> out;
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    auto img = std::make_shared<engine::Image>();
    img->resize(width, height);
    // Opaque: the strips are RGB pictures; rows or columns the frame lacks stay black.
    for (size_t p = 3; p < img->rgba.size(); p += 4) img->rgba[p] = 255;
    // A frame narrower than the strip fills only its left columns, and a frame without width
    // copies nothing.
    const int cols = std::clamp(std::min(width, frame.width), 0, width);
    for (int y = 0; y < height; ++y) {
      // Strips follow each other without gaps: at 216 rows each, strip 2 starts at frame row 432.
      const int src = i * height + y;
      if (src >= frame.height || cols == 0) break;
      const uint8_t* from = frame.rgba.data() + (static_cast<size_t>(src) * frame.width) * 4;
      uint8_t* to = img->rgba.data() + (static_cast<size_t>(y) * width) * 4;
      std::memcpy(to, from, static_cast<size_t>(cols) * 4);
      // The copy also brought the frame's alpha along, which would let the new scene show through
      // the strip.
      for (int x = 0; x < cols; ++x) to[x * 4 + 3] = 255;
    }
    ++img->version;
    out.push_back({stripTextureName(i), img});
    engine::TextureStore::add(out.back().name, img);
  }
  return out;
}

engine::Routine ScenesTransition::CaptureScreen() {
  co_await engine::endOfFrame();
  // Looked up only after the wait, so the strip count belongs to the scene that is current at the
  // end of the frame.
  ScenesTransition* current = _instance.get();
  if (!current) co_return;
  // The strip height is the one this scene worked out when it started.
  const int count = std::max(current->screenPartsCount, 0);
  const int width = engine::Screen::width();
  const int height = count > 0 ? onePartHeight : 0;
  engine::Image frame;
  // The size check keeps cutIntoStrips from reading past the end of a pixel buffer smaller than
  // its stated width and height.
  const bool drawn =
      engine::FrameCapture::capture(frame) && frame.rgba.size() >= static_cast<size_t>(frame.width) * frame.height * 4;
  if (!drawn) frame = engine::Image{};  // nothing drew: plain black strips
  // Replaces any earlier unused capture. With a count of 0 the list is present but empty, so the
  // next strip scene still animates its strips, without pictures.
  capturedScreenshot = cutIntoStrips(frame, count, width, height);
}

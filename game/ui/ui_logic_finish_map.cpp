// The finish screen's ten-step map: the steps won on the way from one farm icon to
// the other, the step to play next (or the one just lost), the step just won popping
// into its done colour, and the farm icons trading sides when the road is complete.
#include "engine/anim/clip_player.h"
#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_tweens.h"
#include "game/ui/finish_map.h"
#include "game/ui/ui_logic.h"
#include "game/ui/ui_logic_helpers.h"

using uilogic::saves;
using uilogic::setActive;
using Step = FinishMapView::Step;

namespace {

constexpr float kWonStepDelay = 0.5f;  // the map settles before the step pops
constexpr float kWonStepTween = 0.4f;
constexpr float kIconSwapDelay = 0.6f;

template <class T>
T* entry(const std::vector<engine::Handle<T>>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}

void playOwnClip(const UILogic::Animation& a) {
  if (engine::ClipPlayer* p = a.get()) p->play();
}

}  // namespace

engine::Routine UILogic::_ShowFinishMap(bool winOrLose) {
  const PlayerSavesData* save = saves();
  if (!save || !finishMap) co_return;
  finishMapLevelImageIndex = save->finishMapLevelImageIndex;
  const FinishMapView view = FinishMapView::Of(finishMapLevelImageIndex, save->replaceFinishMapLevelsIcons, winOrLose);
  auto colorOf = [this](Step s) {
    switch (s) {
      case Step::Done:
        return finishMapCompleteLevelsColor;
      case Step::Current:
        return finishMapCurrentLevelColor;
      case Step::Failed:
        return finishMapFailLevelsColor;
      case Step::Ahead:
        break;
    }
    return finishMapAheadLevelsColor;
  };
  // The step just won still shows as the one to play until it pops.
  for (int i = 0; i < FinishMapView::kSteps; ++i)
    if (engine::UiImage* image = entry(finishMapLevelsImages, i))
      image->color = colorOf(i == view.wonStep ? Step::Current : view.steps[static_cast<size_t>(i)]);
  setFarmIcons(view.iconsSwap ? !view.iconsReplaced : view.iconsReplaced, false);
  setActive(finishMap, true);
  if (view.wonStep < 0) co_return;
  co_await engine::waitSeconds(kWonStepDelay);
  if (engine::UiImage* image = entry(finishMapLevelsImages, view.wonStep)) {
    finishMapStepTween_.kill();
    finishMapStepTween_ = engine::tween::color(*image, finishMapCompleteLevelsColor, kWonStepTween);
  }
  if (view.wonStep < static_cast<int>(finishMapLevelsAnimations.size()))
    playOwnClip(finishMapLevelsAnimations[static_cast<size_t>(view.wonStep)]);
  if (!view.iconsSwap) co_return;
  co_await engine::waitSeconds(kIconSwapDelay);
  setFarmIcons(view.iconsReplaced, true);
}

// The two farm icons show their designer pictures, or each other's when replaced;
// a change while the map shows pops them.
void UILogic::setFarmIcons(bool replaced, bool animate) {
  engine::UiImage* left = finishMapFarmIconLeft ? finishMapFarmIconLeft->getComponent<engine::UiImage>() : nullptr;
  engine::UiImage* right = finishMapFarmIconRight ? finishMapFarmIconRight->getComponent<engine::UiImage>() : nullptr;
  if (!left || !right) return;
  if (farmIconSprites_.empty()) farmIconSprites_ = {left->sprite, right->sprite};
  const bool swapped = left->sprite != farmIconSprites_[0];
  if (swapped == replaced) return;
  std::swap(left->sprite, right->sprite);
  if (!animate) return;
  for (auto* icon : {finishMapFarmIconLeft.get(), finishMapFarmIconRight.get()})
    if (auto* clip = icon->getComponent<engine::ClipPlayer>()) clip->play();
}

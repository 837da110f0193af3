/*
 * Turns a map position into step states: the steps before it are done, and the position itself is
 * current after a win or failed after a loss.
 */
#include "game/ui/finish_map.h"

#include <algorithm>

FinishMapView FinishMapView::Of(int index, bool replaceIcons, bool won) {
  FinishMapView v;
  const int at = std::clamp(index, 0, kSteps - 1);
  v.iconsReplaced = replaceIcons;
  // A win that wrapped to 0 completed the whole road: every step is done.
  const bool wrapped = won && at == 0;
  // A win at 3 marks 0 to 2 done and wonStep 2; a win at 0 marks all ten done and wonStep 9.
  const int done = wrapped ? kSteps : at;
  for (int i = 0; i < kSteps; ++i) {
    if (i < done)
      v.steps[static_cast<size_t>(i)] = Step::Done;
    else if (i == at)
      v.steps[static_cast<size_t>(i)] = won ? Step::Current : Step::Failed;
    else
      v.steps[static_cast<size_t>(i)] = Step::Ahead;
  }
  if (won) v.wonStep = wrapped ? kSteps - 1 : at - 1;
  v.iconsSwap = wrapped;
  return v;
}

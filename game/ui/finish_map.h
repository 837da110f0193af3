#pragma once
// What the finish screen's ten-step map shows for a map position. The save record's
// finishMapLevelImageIndex counts the steps won on the way from one farm icon to the
// other; the game manager has already moved it when the finish screen opens, and has
// flipped replaceFinishMapLevelsIcons when the tenth step wrapped it to 0.
#include <array>

struct FinishMapView {
  static constexpr int kSteps = 10;
  enum class Step { Done, Current, Failed, Ahead };

  std::array<Step, kSteps> steps{};
  int wonStep = -1;            // the step just won, which the map animates; -1 after a loss
  bool iconsReplaced = false;  // the farm icons' sides once the map is shown
  bool iconsSwap = false;      // the tenth step was just won: the icons trade sides after it

  static FinishMapView Of(int index, bool replaceIcons, bool won);
};

#pragma once
// The gameplay scene's interface component. The start screen, HUD, finish
// screen and shop attach here as they are built.
#include "engine/core/object.h"
#include "engine/core/routine.h"

class UILogic : public engine::Component {
 public:
  // Shows the start screen of a freshly built level.
  void LaunchSceneUI();
  // The finish-screen routine started by the game manager at a level's end.
  engine::Routine _FinishLevelUI(bool winOrLose, int coins);

  int launchSceneUICalls = 0;
  bool lastFinishWon = false;
  int lastFinishCoins = -1;
};

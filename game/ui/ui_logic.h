#pragma once
// The gameplay scene's interface component: start screen, HUD, tips; the finish
// screen and the shop attach here as they are built.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/ui.h"


class UILogic : public engine::Component {
 public:
  engine::Handle<engine::UiImage> botProgressBarImage;

  template <class V>
  void reflect(V& v) {
    v("botProgressBarImage", botProgressBarImage);
  }

  // Smoothed progress kept by the level logic.
  float progressBarFillAmount = 0;
  float botProgressBarFillAmount = 0;

  // Shows the start screen of a freshly built level.
  void LaunchSceneUI();
  void ShowStartGameplayTimer();
  void TurnOnMainTutorial();
  void TurnOffMainTutorial();
  void ProgressBarUI(float width);
  void CompleteNextLevelImage(bool winOrLose);
  void ChangeCollectedPigsCount();
  void PlayerHasStolenAPig(bool playerIsBot);
  // The finish-screen routine started by the game manager at a level's end.
  engine::Routine _FinishLevelUI(bool winOrLose, int coins);

  int launchSceneUICalls = 0;
  bool lastFinishWon = false;
  int lastFinishCoins = -1;
};

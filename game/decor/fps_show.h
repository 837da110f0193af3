#pragma once
// The frame-rate counter of development runs (`--fps`): a smoothed frame time shown
// as "N fps" in the top-left corner.
#include <string>

#include "engine/core/object.h"
#include "engine/ui/ui.h"

class FPSShow : public engine::Component {
 public:
  float deltaTime = 0;  // smoothed unscaled frame time, seconds
  int w = 0, h = 0;     // screen size in pixels
  struct Style {
    float fontSize = 0;
    engine::Color textColor{0, 0, 0.5f, 1};
  } style;
  engine::GuiRect rect;

  void Awake() override;
  void Update() override;
  void OnGUI() override;

  // The label's text for the current smoothing ("" before the first frame).
  std::string text() const;
};

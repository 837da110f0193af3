/*
 * Smooths the frame time in Update and draws it as a rate in OnGUI, with a font sized once in
 * Awake.
 */
#include "game/decor/fps_show.h"

#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

HW_COMPONENT(FPSShow);

void FPSShow::Awake() {
  w = engine::Screen::width();
  h = engine::Screen::height();
  // A sixtieth of the screen height: 18 pixels on a 1080-pixel screen.
  const int size = (2 * h) / 120;
  style.fontSize = static_cast<float>(size);
  rect = engine::GuiRect{0, 0, static_cast<float>(w), static_cast<float>(size)};
}

// Closes a tenth of the gap: a 0.1 s frame after steady 0.02 s ones gives 0.028.
void FPSShow::Update() { deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f; }

std::string FPSShow::text() const {
  if (deltaTime <= 0) return "";
  return std::to_string(std::lround(1.0 / deltaTime)) + " fps";
}

void FPSShow::OnGUI() {
  const std::string t = text();
  if (!t.empty()) engine::Gui::label(rect, t, style.fontSize, style.textColor, engine::TextAlign::Left);
}

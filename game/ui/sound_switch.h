#pragma once
// The start screen's sound switch: its icon shows whether sound is on, a tap turns it on or
// off at once and saves the choice in the save record's `audio`.
#include <string>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"

namespace engine {
class UiImage;
}

class SoundSwitch : public engine::Component {
 public:
  engine::Handle<engine::UiImage> icon;
  std::string onSprite = "sound_on";
  std::string offSprite = "sound_off";

  template <class V>
  void reflect(V& v) {
    v("icon", icon, engine::kRequired);
    v("onSprite", onSprite);
    v("offSprite", offSprite);
  }
  static void methods(engine::MethodTable<SoundSwitch>& m) { m("Toggle", &SoundSwitch::Toggle); }

  void OnEnable() override { Show(); }
  void Toggle();
  void Show();
};

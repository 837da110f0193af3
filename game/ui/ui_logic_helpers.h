#pragma once
// Small helpers shared by the parts of UILogic (HUD, finish screen, shop). The
// references are designer-set and required; the helpers still step over a missing
// one so a bare component (tests, a half-built scene) does no harm.
#include <string>
#include <utility>

#include "engine/anim/clip_player.h"
#include "engine/ui/ui.h"
#include "game/flow/gameplay_manager.h"
#include "game/ui/ui_logic.h"

namespace uilogic {

inline void setActive(const UILogic::Object& o, bool on) {
  if (o) o->setActive(on);
}
inline void setText(const UILogic::Text& t, std::string s) {
  if (t) t->setText(std::move(s));
}

// Playing a clip on an animation component: make it current, then play. (A canvas
// group on the animated object takes the clip's alpha curve.)
inline void play(const UILogic::Animation& a, const UILogic::Clip& c) {
  if (engine::ClipPlayer* p = a.get(); p && c) p->play(c);
}

inline PlayerSavesData* saves() { return GameplayManager::playerSavesData.get(); }

}  // namespace uilogic

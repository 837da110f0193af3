// The quest panels of UILogic (start screen, shop, finish screen) and the new-skin
// panel that celebrates a skin a quest unlocked and offers to wear it.
#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "game/flow/skin_quests.h"
#include "game/level/main_player_settings.h"
#include "game/ui/ui_logic.h"
#include "game/ui/ui_logic_helpers.h"

using uilogic::play;
using uilogic::saves;
using uilogic::setActive;
using uilogic::setText;

namespace {

// Timeline of the finish screen's own panels, seconds after the finish sequence starts.
constexpr float kMapDelay = 0.8f;      // with the title
constexpr float kNewSkinDelay = 1.6f;  // once the title has settled

const std::vector<PlayersSkins>* skinTable() {
  const MainPlayerSettings* table = GameplayManager::questsSettings;
  return table ? &table->playersSkins : nullptr;
}

void showSkinPicture(const UILogic::Image& icon, int skin) {
  const auto* table = skinTable();
  engine::UiImage* image = icon.get();
  if (!image || !table || skin < 0 || skin >= static_cast<int>(table->size())) return;
  UILogic::PaintSkinIcons();
  image->sprite = (*table)[static_cast<size_t>(skin)].shopIcon.name;
}

}  // namespace

void UILogic::ShowQuestPanel(const Object& panel, const Text& text, const Image& icon, const Animation& animation) {
  const PlayerSavesData* save = saves();
  const auto* table = skinTable();
  const int skin = save && table ? SkinQuests::CurrentQuestSkin(*save, *table) : -1;
  if (skin < 0) {
    setActive(panel, false);
    return;
  }
  setText(text, SkinQuests::Label(*save, (*table)[static_cast<size_t>(skin)].questType, questDescriptions));
  showSkinPicture(icon, skin);
  setActive(panel, true);
  play(animation, questDescriptionShow);
}

engine::Routine UILogic::_ShowQuestsOnFinish(bool winOrLose) {
  co_await engine::waitSeconds(kMapDelay);
  startRoutine(_ShowFinishMap(winOrLose));
  ShowQuestPanel(questDescriptionFinish, questDescriptionTextFinish, questDescriptionIconFinish,
                 questDescriptionAnimationFinish);
  co_await engine::waitSeconds(kNewSkinDelay - kMapDelay);
  if (newSkinUnlocked) ShowNewSkinUnlocked();
}

void UILogic::ShowNewSkinUnlocked() {
  showSkinPicture(newSkinUnlockedIcon, newSkinUnlockedIndex);
  setActive(newSkinUnlockedGM, true);
  play(newSkinUnlockedAnimation, uiShow);
}

// Puts the new skin on the celebrating pig (which saves) and closes the panel.
void UILogic::WearNewSkinButton() {
  if (const PlayerSavesData* s = saves(); s && s->shopUnlockSaves && newSkinUnlockedIndex >= 0 &&
                                          newSkinUnlockedIndex < static_cast<int>(s->shopUnlockSaves->size()) &&
                                          (*s->shopUnlockSaves)[static_cast<size_t>(newSkinUnlockedIndex)].unlocked)
    ApplySkinToPig(newSkinUnlockedIndex);
  CloseNewSkinButton();
}

void UILogic::CloseNewSkinButton() {
  newSkinUnlocked = false;
  setActive(newSkinUnlockedGM, false);
}

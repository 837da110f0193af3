/*
 * Flips the saved sound setting, stores it, hands it to the audio data when there is any, and
 * redraws the icon from the same record.
 */
#include "game/ui/sound_switch.h"

#include "engine/ui/ui.h"
#include "game/flow/gameplay_manager.h"

HW_COMPONENT(SoundSwitch);

void SoundSwitch::Toggle() {
  PlayerSavesData* save = GameplayManager::playerSavesData.get();
  if (!save) return;
  save->audio = !save->audio;
  GameplayManager::SavePlayer();
  if (GameplayManager* gm = GameplayManager::Instance.get(); gm && gm->audioManagerData) {
    gm->audioManagerData->SoundsON = save->audio;
    gm->audioManagerData->ApplySoundsON();
  }
  Show();
}

void SoundSwitch::Show() {
  const PlayerSavesData* save = GameplayManager::playerSavesData.get();
  // Without a save record the icon shows sound as on.
  if (engine::UiImage* i = icon.get()) i->sprite = !save || save->audio ? onSprite : offSprite;
}

/*
 * Registers both settings assets, lists the pooled effects and passes a colour preset's id to the
 * running gameplay manager.
 */
#include "game/flow/gameplay_settings.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/flow/gameplay_manager.h"

HW_ASSET(GameplaySettings);
HW_ASSET(AISettings);

std::array<GameplaySettings::FXAndWeight, 10> GameplaySettings::GetParticlesTemplates() const {
  return {{{collectPigFX, 2},
           {pigGetInMudFX, 2},
           {pigHitZaborFX, 2},
           {dustFX, 2},
           {waterFX, 2},
           {farmerFallDownFX, 2},
           {pigPaintFX, 2},
           {featherFX, 2},
           {speakerFX, 2},
           {stealPigFX, 2}}};
}

void SceneColors::Set() {
  // With no live manager there is no scene to recolour, so the call logs and changes nothing.
  if (GameplayManager::Instance) {
    GameplayManager::Instance->SetColorPreset(id);
  } else {
    engine::Log::info("Gameplay Settings -> Warning! Something gone wrong!");
  }
}

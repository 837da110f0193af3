/*
 * Asks the particle pool for the speaker's effect, turning the Euler angles into a rotation, and
 * does nothing without settings or an effect.
 */
#include "game/decor/speaker_animation_events.h"

#include "game/flow/gameplay_settings.h"
#include "game/flow/particles_pool_system.h"

HW_COMPONENT(SpeakerAnimationEvents);

void SpeakerAnimationEvents::SpawnMusicParticle() {
  if (!gameplaySettings || !gameplaySettings->speakerFX) return;
  ParticlesPoolSystem::CreateParticles(gameplaySettings->speakerFX, fxSpawnPosition,
                                       engine::math::euler(fxSpawnRotation));
}

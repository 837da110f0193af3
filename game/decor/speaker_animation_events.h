#pragma once
// A loudspeaker: its clip's event puffs music notes from the particle pool at a
// world position and rotation the designer sets on each speaker.
#include <memory>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"

struct GameplaySettings;

class SpeakerAnimationEvents : public engine::Component {
 public:
  std::shared_ptr<GameplaySettings> gameplaySettings;
  engine::Vec3 fxSpawnPosition{0};  // world position, not relative to the speaker
  engine::Vec3 fxSpawnRotation{0};  // Euler degrees

  template <class V>
  void reflect(V& v) {
    v("gameplaySettings", gameplaySettings);
    v("fxSpawnPosition", fxSpawnPosition);
    v("fxSpawnRotation", fxSpawnRotation);
  }

  void SpawnMusicParticle();

  static void methods(engine::MethodTable<SpeakerAnimationEvents>& m) {
    m("SpawnMusicParticle", &SpeakerAnimationEvents::SpawnMusicParticle);
  }
};

#pragma once
// The audio settings asset and the game's sound table (assets/settings/audio.json).
//
// Game code plays a sound by its event's name, in one line where the thing happens:
//   Sounds::Play("pigCollected", pig->transform().position());  // heard from the field
//   Sounds::Play("coinTick");                                   // an interface sound
// The table names each event's clip, kind, volume and cooldown; an event the table does not
// list plays nothing (that is how a designer turns one off). Nothing plays while `SoundsON`
// is false.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/resource.h"

namespace engine {
class Component;
}

struct SoundEvent {
  // The kind sets the volume of the whole group and who makes room for whom: a jingle
  // stops effects to be heard, an effect never cuts a jingle short.
  enum class Kind : int { Effect = 0, Interface = 1, Jingle = 2 };

  std::string event;
  engine::SoundRef clip;
  Kind kind = Kind::Effect;
  float volume = 1;
  float cooldown = 0;  // seconds before the clip starts again

  template <class V>
  void reflect(V& v) {
    v("event", event, engine::kRequired);
    v("clip", clip, engine::kRequired);
    v("kind", kind);
    v("volume", volume);
    v("cooldown", cooldown);
  }
};

constexpr auto enumNames(SoundEvent::Kind) {
  using K = SoundEvent::Kind;
  return std::array{std::pair{"Effect", K::Effect}, std::pair{"Interface", K::Interface},
                    std::pair{"Jingle", K::Jingle}};
}

struct AudioManager {
  bool SoundsON = true;
  engine::SoundRef gameOver;
  // The sound table and the mix.
  std::vector<SoundEvent> sounds;
  engine::SoundRef music;  // loops in every gameplay scene
  float musicVolume = 0.5f;
  float musicFade = 1.5f;  // seconds to fade the tune in or out
  float effectVolume = 1, interfaceVolume = 1, jingleVolume = 1;
  int voices = 12;
  float fullVolumeWithin = 20, quietBeyond = 60, farVolume = 0.25f;
  float countdownBeat = 0.5f;  // seconds between the countdown's ticks

  template <class V>
  void reflect(V& v) {
    v("SoundsON", SoundsON);
    v("gameOver", gameOver);
    v("sounds", sounds);
    v("music", music);
    v("musicVolume", musicVolume);
    v("musicFade", musicFade);
    v("effectVolume", effectVolume);
    v("interfaceVolume", interfaceVolume);
    v("jingleVolume", jingleVolume);
    v("voices", voices);
    v("fullVolumeWithin", fullVolumeWithin);
    v("quietBeyond", quietBeyond);
    v("farVolume", farVolume);
    v("countdownBeat", countdownBeat);
  }
  // Plays the game-over sound once at a world position when sound is on.
  void GameOverSound(const engine::Vec3& position);
  // Sets the mix, mutes or unmutes after `SoundsON` and keeps the tune going.
  void ApplySoundsON();

  const SoundEvent* Find(std::string_view event) const;
  bool Play(std::string_view event, const engine::Vec3* at) const;
  float KindVolume(SoundEvent::Kind kind) const;
};

// The gameplay scene's sound table, for one-line calls from game code.
namespace Sounds {
void Play(std::string_view event, const engine::Vec3& at);
void Play(std::string_view event);
// The countdown before a level with rivals: three ticks and a "go", on the owner's clock.
void Countdown(engine::Component& owner);
// A full-screen ad opens or closes: its chime, and the tune fades out for it and back after.
void AdBreak(bool opening);
}  // namespace Sounds

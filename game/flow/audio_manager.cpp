/*
 * Turns named game events into engine sounds and applies the mix. The functions in Sounds find the
 * table through the current GameplayManager, and AudioManager::Play then combines the event's
 * entry with its group's volume. Without a manager or its audio data the calls do nothing.
 */
#include "game/flow/audio_manager.h"

#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "game/flow/gameplay_manager.h"

HW_ASSET(AudioManager);

void AudioManager::GameOverSound(const engine::Vec3& position) {
  if (!SoundsON || gameOver.empty()) return;
  engine::SoundPlay how;
  how.volume = jingleVolume;
  how.at = &position;
  // Ranked as a jingle, like a table entry of that kind.
  how.priority = static_cast<int>(SoundEvent::Kind::Jingle);
  engine::Audio::play(gameOver, how);
}

void AudioManager::ApplySoundsON() {
  engine::AudioMix mix;
  mix.voices = voices;
  mix.fullVolumeWithin = fullVolumeWithin;
  mix.quietBeyond = quietBeyond;
  mix.farVolume = farVolume;
  engine::Audio::configure(mix);
  engine::Audio::setMuted(!SoundsON);
  engine::Audio::playMusic(music, musicVolume, musicFade);
  // Captures nothing and looks the table up at each click, so it doesn't hold on to this asset.
  engine::UiButton::onAnyClick = [] { Sounds::Play("buttonTap"); };
}

const SoundEvent* AudioManager::Find(std::string_view event) const {
  // The first entry wins if an event is listed twice.
  for (const SoundEvent& s : sounds)
    if (s.event == event) return &s;
  return nullptr;
}

float AudioManager::KindVolume(SoundEvent::Kind kind) const {
  switch (kind) {
    case SoundEvent::Kind::Effect:
      return effectVolume;
    case SoundEvent::Kind::Interface:
      return interfaceVolume;
    case SoundEvent::Kind::Jingle:
      return jingleVolume;
  }
  // Reached by a kind outside the enum, which then plays at its own volume.
  return 1;
}

bool AudioManager::Play(std::string_view event, const engine::Vec3* at) const {
  if (!SoundsON) return false;
  const SoundEvent* s = Find(event);
  if (!s) return false;
  engine::SoundPlay how;
  // An entry at 0.5 in a group at 0.8 plays at 0.4.
  how.volume = s->volume * KindVolume(s->kind);
  how.at = at;
  how.cooldown = s->cooldown;
  // The enum's numbers serve as priorities, so renumbering Kind changes which sounds give way.
  how.priority = static_cast<int>(s->kind);
  return engine::Audio::play(s->clip, how);
}

namespace Sounds {

namespace {
const AudioManager* table() {
  const GameplayManager* gm = GameplayManager::Instance.get();
  return gm ? gm->audioManagerData.get() : nullptr;
}

// With a beat of 0.5 the ticks fall at 0, 0.5 and 1 s and the go at 1.5 s.
engine::Routine countdown(float beat) {
  for (int i = 0; i < 3; ++i) {
    Play("countdownTick");
    co_await engine::waitSeconds(beat);
  }
  Play("countdownGo");
}
}  // namespace

void Play(std::string_view event, const engine::Vec3& at) {
  if (const AudioManager* t = table()) t->Play(event, &at);
}

void Play(std::string_view event) {
  if (const AudioManager* t = table()) t->Play(event, nullptr);
}

void Countdown(engine::Component& owner) {
  if (const AudioManager* t = table()) owner.startRoutine(countdown(t->countdownBeat));
}

void AdBreak(bool opening) {
  const AudioManager* t = table();
  if (!t) return;
  // The tune fades out in 0.3 of its usual time: 0.45 s for a musicFade of 1.5.
  t->Play(opening ? "adStart" : "adEnd", nullptr);
  if (opening)
    engine::Audio::stopMusic(t->musicFade * 0.3f);
  else
    engine::Audio::playMusic(t->music, t->musicVolume, t->musicFade);
}

}  // namespace Sounds

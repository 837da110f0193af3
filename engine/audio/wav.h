#pragma once
// 16-bit PCM WAV files: the format our sound generator writes and the mixer reads.
//   engine::PcmSound s;
//   std::string error;
//   if (!engine::readWav("assets/sounds/tap.wav", s, &error)) Log::warning(error);
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PcmSound {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved when there are several channels

  double seconds() const { return rate > 0 && channels > 0 ? double(samples.size()) / (rate * channels) : 0; }
  // The largest magnitude of any sample, 0..1 of full scale.
  float peak() const;
};

// Reads a RIFF/WAVE file of 16-bit PCM. False with a one-line reason otherwise.
bool readWav(const std::string& path, PcmSound& out, std::string* error = nullptr);
// Reads the same format from memory.
bool parseWav(const std::string& bytes, PcmSound& out, std::string* error = nullptr);

}  // namespace engine

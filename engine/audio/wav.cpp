/*
 * Turns the bytes of a WAV file into samples. readWav() takes the whole file into memory and
 * parseWav() walks its chunks in order, noting the format and stopping at the first sound data.
 * Use the result only on true, since a failed parse may have filled in part of it.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Built byte by byte, so neither alignment nor the machine's byte order matters: 22 56 00 00 (hex)
// gives 22050. The top byte is widened first, as shifting it by 24 could overflow an int.
uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}
uint16_t le16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}
}  // namespace

float PcmSound::peak() const {
  int m = 0;
  // Taken as int because the magnitude of -32768 does not fit 16 bits; that sample gives exactly
  // 1.
  for (int16_t s : samples) m = std::max(m, std::abs(int(s)));
  return float(m) / 32768.0f;
}

bool parseWav(const std::string& bytes, PcmSound& out, std::string* error) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return fail(error, "not a WAV file");
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = le32(&bytes[at + 4]);
    const size_t body = at + 8;
    // Compared by subtraction, which cannot wrap: the loop condition guarantees that body is
    // within the file.
    if (size > bytes.size() - body) return fail(error, "chunk '" + id + "' runs past the end of the file");
    if (id == "fmt ") {
      if (size < 16) return fail(error, "format chunk too short");
      const int format = le16(&bytes[body]);
      out.channels = le16(&bytes[body + 2]);
      out.rate = static_cast<int>(le32(&bytes[body + 4]));
      const int bits = le16(&bytes[body + 14]);
      if (format != 1 || bits != 16) return fail(error, "only 16-bit PCM is supported");
      if (out.channels < 1 || out.channels > 2 || out.rate < 1000 || out.rate > 192000)
        return fail(error, "unsupported channel count or sample rate");
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return fail(error, "sound data before its format");
      // An odd last byte is dropped.
      out.samples.resize(size / 2);
      for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = static_cast<int16_t>(le16(&bytes[body + 2 * i]));
      return true;
    }
    // A 5-byte chunk with its body at 20 puts the next header at 26. Chunks of other kinds are
    // skipped this way.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return fail(error, haveFormat ? "no sound data" : "no format chunk");
}

bool readWav(const std::string& path, PcmSound& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, "cannot open " + path + ": " + std::strerror(errno));
  std::stringstream ss;
  ss << in.rdbuf();
  if (!parseWav(ss.str(), out, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace engine

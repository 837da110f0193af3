// The save file as the game reads it: any bytes on disk load (or are refused) without a crash,
// and a record that loads survives a save and a second load unchanged.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "engine/core/fields.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/flow/gameplay_manager.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::setQuiet(true);
  engine::DataFolder::set(fuzzScratch("save-fuzz").string());
  SaveSystem::ResetPath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(SaveSystem::Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::shared_ptr<PlayerSavesData> first = GameplayManager::GetPlayersSaves(nullptr);
  if (!first) std::abort();
  SaveSystem::SavePlayer(*first);
  std::shared_ptr<PlayerSavesData> second = GameplayManager::GetPlayersSaves(nullptr);
  if (!second || engine::toCompactJson(*second) != engine::toCompactJson(*first)) std::abort();
  return 0;
}

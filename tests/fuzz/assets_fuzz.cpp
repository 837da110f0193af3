// A designer file as the game and the asset check read it: any bytes load (or are refused
// with a message) without a crash. The file sits beside the small test assets, so its
// references to templates and settings can resolve; the check then sees it alone.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/support/source_paths.h"

namespace fs = std::filesystem;

namespace {
fs::path withFixtures() { return fuzzScratch("assets-fuzz") / "with_fixtures"; }
fs::path alone() { return fuzzScratch("assets-fuzz") / "alone"; }

void write(const fs::path& file, const uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::setQuiet(true);
  fs::copy(std::string(source_paths::fixtures()) + "/game", withFixtures(), fs::copy_options::recursive);
  fs::create_directories(alone());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write(withFixtures() / "fuzz.json", data, size);
  write(alone() / "fuzz.json", data, size);
  engine::Assets::setRoot(withFixtures().string());
  engine::Assets::clearCache();
  try {
    engine::Assets::loadTemplate("fuzz.json");
  } catch (const engine::AssetError&) {
    // refused with a message: what a bad file should get
  }
  engine::Assets::setRoot(alone().string());
  engine::Assets::clearCache();
  engine::Assets::checkAll();
  return 0;
}

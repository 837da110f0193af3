// The command line: any list of arguments is taken or refused with a message, never a crash
// or an escaping exception. The input is the arguments separated by NUL bytes. main() runs up
// to starting the game, which is stubbed out; paths are kept inside a scratch folder.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/run_loop.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/support/source_paths.h"

int hogwashMain(int argc, char** argv);

namespace hogwash {
int run(const Options&) { return 0; }
}  // namespace hogwash

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("HOGWASH_ASSETS_DIR", source_paths::assets(), 1);
  std::filesystem::current_path(fuzzScratch("cli-fuzz"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"hogwash"};
  std::string arg;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      // No climbing out of the scratch folder, and no full asset check per input (the asset
      // target covers that).
      std::replace(arg.begin(), arg.end(), '/', '_');
      if (arg.rfind("--check-assets", 0) != 0) args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  hogwashMain(static_cast<int>(args.size()), argv.data());
  return 0;
}

// The developer overlay in the real program: drawn over the frame (and into screenshots)
// when asked for, and without effect on what is played.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <string>

#include "tests/support/png_read.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

struct Played {
  ProgramResult result;
  std::vector<unsigned char> px;  // RGB, row 0 at the top
  int w = 0, h = 0;
};

Played play(const fs::path& dir, const std::string& name, const std::string& extra) {
  const fs::path data = dir / name, png = dir / (name + ".png");
  fs::create_directories(data);
  Played run;
  run.result = runProgram("--autoplay --seed 2 --seconds 1 --ads consent=2 --data-dir '" + data.string() +
                              "' --screenshot '" + png.string() + "' " + extra,
                          "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0");
  int n = 0;
  if (unsigned char* p = stbi_load(png.c_str(), &run.w, &run.h, &n, 3)) {
    run.px.assign(p, p + static_cast<size_t>(run.w) * run.h * 3);
    stbi_image_free(p);
  }
  return run;
}

// Mean brightness of the picture's top-left corner, where the overlay's first window sits.
double cornerBrightness(const Played& r) {
  double sum = 0;
  int count = 0;
  for (int y = 20; y < 150; ++y)
    for (int x = 20; x < 280; ++x, ++count) {
      const unsigned char* p = &r.px[(static_cast<size_t>(y) * r.w + x) * 3];
      sum += (p[0] + p[1] + p[2]) / 3.0;
    }
  return sum / count;
}

TEST(DevOverlayProgram, DrawsOverTheFrameAndLeavesThePlayAlone) {
#if !HOGWASH_DEV_OVERLAY
  GTEST_SKIP() << "this build has no developer overlay";
#endif
  const fs::path dir = fs::temp_directory_path() / ("hogwash-dev-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const Played plain = play(dir, "plain", "");
  const Played dev = play(dir, "dev", "--dev");
  ASSERT_EQ(plain.result.status, 0) << plain.result.out;
  ASSERT_EQ(dev.result.status, 0) << dev.result.out;
  ASSERT_EQ(dev.w, plain.w);
  ASSERT_EQ(dev.h, plain.h);
  ASSERT_GT(dev.h, 700);
  // Below the overlay's windows the same moment of the same play shows, to the bit.
  const size_t lower = static_cast<size_t>(600) * plain.w * 3;
  EXPECT_TRUE(std::equal(plain.px.begin() + lower, plain.px.end(), dev.px.begin() + lower))
      << "the overlay changed what was played";
  // The overlay's dark window covers the bright sky and field of the plain picture.
  EXPECT_LT(cornerBrightness(dev), cornerBrightness(plain) - 40) << "no overlay window drawn";
  fs::remove_all(dir);
}

}  // namespace

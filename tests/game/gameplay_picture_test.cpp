// The real program draws the gameplay scene offscreen at 540 x 960; the PNG it
// writes is checked for plain facts. The level is a test fixture (the first
// level's field plus three props that cast shadows and an old mud trail), played
// through --debug-level from an asset folder that is the real one plus the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/support/source_paths.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  int r, g, b;
};

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> px;  // RGB, row 0 at the top as PNG files store it
  Rgb at(int x, int y) const {
    const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Rgb hex(const std::string& s) {
  unsigned v = std::stoul(s.substr(1, 6), nullptr, 16);
  return {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)};
}
int maxDiff(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
int luminance(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// An asset folder holding every entry of the real one, plus the fixture levels.
fs::path assetsWithFixtures(const fs::path& dir) {
  fs::path root = dir / "assets";
  fs::create_directories(root / "fixture");
  for (const auto& e : fs::directory_iterator(source_paths::assets()))
    fs::create_symlink(e.path(), root / e.path().filename());
  for (const char* f : {"shadowed_level.json", "unshadowed_level.json"})
    fs::copy_file(fs::path(source_paths::fixtures()) / "game" / "picture" / f, root / "fixture" / f);
  return root;
}

// Runs the program on a fixture level for 3 s of game time and loads its screenshot.
// `options` are more command-line options, `tag` names the run's files.
Picture play(const fs::path& dir, const fs::path& assets, const std::string& level, const std::string& options = "",
             const std::string& tag = "") {
  const std::string run = level + tag;
  const fs::path png = dir / (run + ".png"), log = dir / (run + ".log");
  // The system GL driver keeps allocations past exit: no leak check for this child.
  const std::string cmd = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 HOGWASH_ASSETS_DIR='" +
                          assets.string() + "' '" + std::string(source_paths::program()) + "' --data-dir '" +
                          (dir / run).string() + "' --seed 3 --seconds 3 --ads consent=2 --debug-level fixture/" +
                          level + ".json " + options + " --screenshot '" + png.string() + "' > '" + log.string() +
                          "' 2>&1";
  fs::create_directories(dir / run);
  Picture pic;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(log).rdbuf();
  int n = 0;
  unsigned char* data = stbi_load(png.c_str(), &pic.w, &pic.h, &n, 3);
  if (!data) return pic;
  pic.px.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 3);
  stbi_image_free(data);
  // Kept for a person to look at.
  const char* out = std::getenv("HOGWASH_OUT_DIR");
  fs::create_directories(out ? out : "out");
  fs::copy_file(png, fs::path(out ? out : "out") / ("gameplay_" + run + ".png"), fs::copy_options::overwrite_existing);
  return pic;
}

bool grass(Rgb c) { return c.g > c.r + 20 && c.g > c.b + 40; }

TEST(GameplayPicture, ShowsTheFieldInFogWithLightAndShadow) {
  const fs::path dir = fs::temp_directory_path() / ("hogwash_picture_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path assets = assetsWithFixtures(dir);
  const Picture pic = play(dir, assets, "shadowed_level");
  ASSERT_EQ(pic.w, 540);
  ASSERT_EQ(pic.h, 960);

  // Not blank.
  std::vector<int> colours;
  for (size_t i = 0; i < pic.px.size(); i += 3) colours.push_back(pic.px[i] << 16 | pic.px[i + 1] << 8 | pic.px[i + 2]);
  std::sort(colours.begin(), colours.end());
  EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 300);

  // At the horizon: the fog colour of one of the scene colour presets.
  std::ifstream settings(fs::path(source_paths::assets()) / "settings" / "gameplay.json");
  const auto presets = nlohmann::json::parse(settings).at("sceneColors");
  for (int x : {3, 536}) {
    const Rgb sky = pic.at(x, 3);
    int best = 255;
    for (const auto& p : presets) best = std::min(best, maxDiff(sky, hex(p.at("fog").get<std::string>())));
    EXPECT_LE(best, 6) << "x=" << x << " sky " << sky.r << "," << sky.g << "," << sky.b;
  }

  // The same level with props that cast no shadow: where the props' shadows fall,
  // the grass is the same hue, clearly darker; nowhere is it lighter.
  const Picture open = play(dir, assets, "unshadowed_level");
  ASSERT_EQ(open.px.size(), pic.px.size());
  int darker = 0, lighter = 0;
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const Rgb a = pic.at(x, y), b = open.at(x, y);
      if (!grass(a) || !grass(b)) continue;
      if (luminance(a) < luminance(b) - 25) ++darker;
      if (luminance(a) > luminance(b) + 25) ++lighter;
    }
  EXPECT_GT(darker, 1500);
  EXPECT_LT(lighter, 50);
  fs::remove_all(dir);
}

// The phones' profile draws the same moment as the desktop one: the same shaders, state and
// buffers, so only rounding in the driver may differ.
TEST(GameplayPicture, OpenGlEsDrawsWhatDesktopGlDraws) {
  const fs::path dir = fs::temp_directory_path() / ("hogwash_picture_gles_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path assets = assetsWithFixtures(dir);
  const Picture gl = play(dir, assets, "shadowed_level", "", "_gl33");
  const Picture es = play(dir, assets, "shadowed_level", "--gles", "_gles30");
  ASSERT_EQ(gl.w, 540);
  ASSERT_EQ(es.px.size(), gl.px.size());
  std::ifstream esLog(dir / "shadowed_level_gles30.log");
  std::string esText((std::istreambuf_iterator<char>(esLog)), std::istreambuf_iterator<char>());
  EXPECT_NE(esText.find("OpenGL ES 3"), std::string::npos) << esText;  // it really ran on OpenGL ES
  long total = 0;
  int apart = 0;
  for (int y = 0; y < gl.h; ++y)
    for (int x = 0; x < gl.w; ++x) {
      const int d = maxDiff(gl.at(x, y), es.at(x, y));
      total += d;
      if (d > 8) ++apart;
    }
  EXPECT_LT(static_cast<double>(total) / (gl.w * gl.h), 0.5);
  EXPECT_LT(apart, gl.w * gl.h / 500);  // under 0.2 % of the pixels
  fs::remove_all(dir);
}

}  // namespace

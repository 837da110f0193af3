#include "app/run_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/camera.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_bake_ahead.h"
#include "engine/platform/platform.h"
#include "engine/render/ground_decals.h"
#include "engine/render/renderer.h"
#include "engine/sdk/analytics_sdk.h"
#include "engine/ui/atlas.h"
#include "game/autoplay/test_player.h"
#include "game/decor/fps_show.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/levels_ahead.h"
#include "game/flow/player_saves_data.h"
#include "game/ui/ui_logic.h"
#if HOGWASH_DEV_OVERLAY
#include "app/dev_panels.h"
#include "engine/devtools/dev_overlay.h"
#endif

namespace hogwash {

namespace {
constexpr float kVirtualFrame = 1.0f / 60.0f;
constexpr double kDefaultHeadlessSeconds = 30.0;
// How far a virtual clock may run ahead of the sound device, in seconds.
constexpr double kSoundLead = 0.05;
// While the app is away (paused, unseen) it draws no more often than this.
constexpr double kAwayFrameSeconds = 0.25;
// A run that ends by itself lets the sounds already started finish, this long at most.
constexpr double kRingOutSeconds = 3.0;

// Wall-clock frame times, capped so a stall never becomes one huge step.
class WallClock {
 public:
  float tick() {
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return std::min(dt, engine::Time::kMaxDelta);
  }
  // Keeps a window that swaps without vsync near 60 frames per second.
  void pace() {
    auto next = last_ + std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Headless runs are silent. An offscreen run opens a device only when SDL_AUDIODRIVER names
// one (nobody listens to it otherwise; tests listen through SDL's disk driver).
void openSound(const engine::Platform& platform) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (platform.videoDriver() == "offscreen" && !(driver && *driver)) return;
  std::string why;
  if (!engine::Audio::openDevice(&why)) engine::Log::info("no sound device (" + why + "): playing silently");
}

// On a virtual clock with a sound device, the game waits for the sound to catch up, so what
// the device plays lines up with what happened.
void keepPaceWithSound() {
  while (engine::Audio::hasDevice() &&
         engine::Time::realtimeSinceStartup() > engine::Audio::outputSeconds() + kSoundLead)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// --debug-away: the window loses the focus at a moment of game time and gets it back after
// some seconds of wall-clock time (a virtual clock stands still while the game is paused),
// through the same events a windowing system sends.
class AwaySpan {
 public:
  explicit AwaySpan(const Options& o) : at_(o.awayAt), seconds_(o.awaySeconds) {}
  void afterFrame(engine::Platform& platform) {
    if (at_ < 0 || back_) return;
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (left_ < 0 && engine::Time::time() >= at_) {
      platform.pushFocusChange(false);
      left_ = now;
    } else if (left_ >= 0 && now - left_ >= seconds_) {
      platform.pushFocusChange(true);
      back_ = true;
    }
  }

 private:
  double at_, seconds_, left_ = -1;
  bool back_ = false;
};

// A scene's manager failed to set itself up: the scene would never get going.
int stopOnFatalError(const std::string& error, engine::Platform* window) {
  std::fprintf(stderr, "hogwash: cannot go on: %s\n", error.c_str());
  if (window) window->showError("Hogwash cannot go on", error);
  return 1;
}

std::optional<std::string> saveFileText() { return engine::readFile(engine::DataFolder::path() + "/savesData.json"); }

// A replay plays on the screen and from the save it was recorded with; "" when it can.
std::string checkReplay(const Recording& r) {
  if (r.screenW != engine::Screen::width() || r.screenH != engine::Screen::height())
    return "--replay: recorded on a " + std::to_string(r.screenW) + "x" + std::to_string(r.screenH) +
           " screen, this one is " + std::to_string(engine::Screen::width()) + "x" +
           std::to_string(engine::Screen::height());
  if (r.saveAtStart != saveFingerprint(saveFileText()))
    engine::Log::warning(
        "replay: the save file in the data folder is not the one the recording started from; "
        "play may differ");
  return "";
}

Recording recordingHeader(const Options& o, bool wallClock) {
  Recording h;
  h.version = HOGWASH_VERSION;
  h.seed = o.seed.value_or(0);
  h.wallClock = wallClock;
  h.screenW = engine::Screen::width();
  h.screenH = engine::Screen::height();
  h.saveAtStart = saveFingerprint(saveFileText());
  h.options = o.playOptions;
  return h;
}

// What feeds the pointer besides the devices, and what writes it down: a script, a
// replay, a recorder. Each hooks into the frame where the pointer is read. They count
// frames of play: a frame that a developer holds still (the overlay's pause) is none.
struct PointerDrivers {
  std::optional<ScriptPlayer> script;
  std::optional<ReplayFeeder> replay;
  Recorder recorder;
  bool recording = false;
  int frame = 0;      // the frame of play being run
  bool held = false;  // this frame is held still
  std::vector<int> hooks;

  void install(engine::World& world) {
    hooks.push_back(world.addHook(engine::Phase::Input, [this] {
      if (held) return;
      if (script) script->feed(engine::Time::time());
      if (replay) replay->feed(frame);
    }));
    if (recording)
      hooks.push_back(world.addHook(engine::Phase::PointerReady, [this] {
        if (!held) recorder.takeEvents(frame);
      }));
  }
  void uninstall(engine::World& world) {
    for (int h : hooks) world.removeHook(h);
    hooks.clear();
    if (recording) recorder.finish(frame);
  }
};

// Sets up the script, the replay and the recorder of the options; "" when all is well.
std::string prepareDrivers(PointerDrivers& d, const Options& o, engine::Platform& platform, bool wallClock) {
  if (o.script) d.script.emplace(*o.script, platform.pointer());
  if (o.replay) {
    if (std::string bad = checkReplay(*o.replay); !bad.empty()) return bad;
    d.replay.emplace(*o.replay);
    platform.setPointerDevices(false);  // a hand on the mouse would change what is replayed
  }
  if (!o.recordFile.empty()) {
    std::string bad;
    if (!d.recorder.open(o.recordFile, recordingHeader(o, wallClock), bad)) return bad;
    d.recording = true;
  }
  return "";
}

// Writes the shots a script asked for at this frame; false when one cannot be written.
bool writeShots(ScriptPlayer& script, engine::Renderer* renderer) {
  for (const std::string& file : script.takeShots())
    if (!renderer || !renderer->saveScreenshot(file)) {
      std::fprintf(stderr, "hogwash: cannot write %s\n", file.c_str());
      return false;
    }
  return true;
}
}  // namespace

int run(const Options& o) {
  auto build = engine::Assets::load<engine::BuildSettings>("settings/build.json");
  for (const auto& sheet : build->sprites) engine::SpriteAtlas::addSheet(*sheet);
  for (const auto& sheet : build->textures) engine::addTextures(*sheet);
  engine::Screen::setSafeMargins(build->safeArea);
  engine::Screen::setSize(o.width, o.height);  // a window sets it again from its drawable size
  if (!o.debugLevel.empty()) GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(o.debugLevel);

  int finished = 0;
  GameplayManager::onLevelFinished = [&](const GameplayManager& gm, bool won, int) {
    ++finished;
    std::printf("level name=%s result=%s time=%.1f coins=%d\n", gm.level_name.c_str(), won ? "win" : "lose",
                engine::Time::time() - gm.startSceneTime, GameplayManager::playerSavesData->coins);
    std::fflush(stdout);
  };

  // A window unless headless; with no display SDL's offscreen driver still draws.
  engine::Platform platform;
  std::unique_ptr<engine::Renderer> renderer;
  bool virtualClock = o.headless;
  if (o.headless && o.awayAt >= 0) {
    std::fprintf(stderr, "hogwash: --debug-away needs a window; leave out --headless\n");
    return 2;
  }
  if (!o.headless) {
    engine::WindowOptions window;
    window.width = o.width, window.height = o.height;
    if (o.gles) window.gles = true;
    if (!platform.openWindow(window)) {
      std::fprintf(stderr, "hogwash: cannot open a window: %s\n", platform.error().c_str());
      return 1;
    }
    renderer = std::make_unique<engine::Renderer>(platform);
    // The mud trails: glossy and wet, in each trail's own colour.
    renderer->setGroundDecalLook(*engine::Assets::load<engine::GroundDecalLook>("settings/ground_decals.json"));
    // Nobody watches an offscreen run: keep it repeatable and as fast as it can go.
    virtualClock = platform.videoDriver() == "offscreen";
    openSound(platform);
  }
  const bool watched = renderer && !virtualClock;
  // A replay runs on the clock it was recorded on: 60 frames a second or the recorded frames.
  if (o.replay) virtualClock = !o.replay->wallClock;
  PointerDrivers drivers;
  if (std::string bad = prepareDrivers(drivers, o, platform, !virtualClock); !bad.empty()) {
    std::fprintf(stderr, "hogwash: %s\n", bad.c_str());
    return 2;
  }

  int exitCode = 0;
  {
    engine::World world;
    engine::Audio::followPause(world);  // an ad, the background or a held frame silences the game
    if (renderer)
      renderer->install(world);
    else
      engine::Animator::setUnseen(world, true);  // nothing draws: the parts that only draw are not posed
    drivers.install(world);
    std::unique_ptr<TestPlayer> player;
    TestPlayer::firstTap = o.autoplayFirstTap;
    if (o.autoplay || o.autoplayIdle || !o.autoplayFirstTap.empty())
      player = std::make_unique<TestPlayer>(world, o.autoplayIdle);
    if (o.fps) {
      engine::GameObject* counter = world.create("FPS");
      counter->addComponent<FPSShow>();
      world.dontDestroyOnLoad(counter);
    }
#if HOGWASH_DEV_OVERLAY
    std::unique_ptr<engine::DevOverlay> overlay;
    if (o.dev && renderer) {
      overlay = std::make_unique<engine::DevOverlay>(platform, *renderer, world);
      addDevPanels(*overlay, world);
    }
#endif
    world.setScenes(build->scenes);
    world.loadSceneNow(build->startScene);
    // The scenes to come (and the levels and settings they name) are parsed on a worker
    // while the start scene runs, so the first level's set-up frame parses nothing; then
    // the first level's navigation is baked there, so that frame bakes nothing either.
    if (build->scenes.size() > 1) LevelsAhead::gameplayScene = build->scenes[1];
    engine::Assets::readAhead(build->scenes, [save = SaveSystem::Path()] { LevelsAhead::BakeFirst(save); });
    UILogic::PrepareSkinIcons();  // the shop's skin pictures, likewise
    // A level or scene whose designer data does not load ends the run with its faults.
    auto badData = [&] {
      if (world.assetFault().empty()) return false;
      std::fprintf(stderr, "hogwash: %s\n", world.assetFault().c_str());
      exitCode = 1;
      return true;
    };

    // A script, when nothing else ends a run nobody watches, ends it with its last line.
    const bool scriptEnds = o.script && o.seconds <= 0 && o.levels <= 0 && !watched;
    const double limit = o.seconds > 0
                             ? o.seconds
                             : (o.levels > 0 || !virtualClock || o.replay || scriptEnds ? 0 : kDefaultHeadlessSeconds);
    WallClock clock;
    AwaySpan away(o);
    bool endedByItself = false;
    while (!badData()) {
      if (!world.fatalError().empty()) {
        exitCode = stopOnFatalError(world.fatalError(), renderer ? &platform : nullptr);
        break;
      }
      if (renderer && !platform.pumpEvents()) break;
      const int next = drivers.frame + 1;
      const float dt = o.replay && o.replay->wallClock ? drivers.replay->delta(next)
                       : virtualClock                  ? kVirtualFrame
                                                       : clock.tick();
#if HOGWASH_DEV_OVERLAY
      if (overlay) overlay->beforeFrame(dt);
      drivers.held = world.pausedBy(engine::PauseReason::Hold);
#endif
      if (!drivers.held) drivers.frame = next;
      if (drivers.recording && !virtualClock && !drivers.held) drivers.recorder.frameDelta(next, dt);
      world.frame(dt);
#if HOGWASH_DEV_OVERLAY
      if (overlay) overlay->afterFrame();
#endif
      engine::sdk::AnalyticsSdk::instance().sendWhenDue();
      if (renderer) renderer->present();
      if (renderer) away.afterFrame(platform);
      if (renderer) platform.idleWhileAway(kAwayFrameSeconds);
      if (drivers.script && !writeShots(*drivers.script, renderer.get())) {
        exitCode = 1;
        break;
      }
      if (watched) clock.pace();
      if (virtualClock) keepPaceWithSound();
      endedByItself = (limit > 0 && engine::Time::time() >= limit) || (o.levels > 0 && finished >= o.levels) ||
                      (drivers.script && drivers.script->quitRequested()) || (scriptEnds && drivers.script->done()) ||
                      (o.replay && drivers.frame >= o.replay->endFrame);
      if (endedByItself) break;
    }
    drivers.uninstall(world);
    engine::Assets::stopReadAhead();  // a run that ends early does not wait for the whole parse
    engine::NavBakeAhead::stop();     // nor for more than the bake in hand
    engine::Audio::closeDevice(endedByItself ? kRingOutSeconds : 0);
    engine::sdk::AnalyticsSdk::instance().sendEventsBuffer();  // nothing queued is lost at exit
    SaveSystem::Flush();                                       // nor any save still being written
    if (!o.screenshot.empty() && exitCode == 0) {
      if (!renderer) {
        std::fprintf(stderr, "hogwash: --screenshot needs drawing; leave out --headless\n");
        exitCode = 2;
      } else if (!renderer->saveScreenshot(o.screenshot)) {
        std::fprintf(stderr, "hogwash: cannot write %s\n", o.screenshot.c_str());
        exitCode = 1;
      }
    }
    if (renderer) renderer->uninstall();
  }
  renderer.reset();
  GameplayManager::onLevelFinished = nullptr;
  return exitCode;
}

}  // namespace hogwash

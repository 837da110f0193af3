/*
 * Gives a gameplay test its own save folder, a fixed random seed, the fixture assets and an empty
 * world, then builds the scene on request. SetUp prepares that process-wide state, startScene
 * replaces the current scene and runs a frame, and small helpers read back the events and the
 * level that came of it. Tests store progress or static overrides before startScene, since the
 * level is chosen while the scene starts. TearDown begins with the world, while the recorder and
 * the fixture assets are still in place.
 */
#pragma once
// A headless gameplay scene over the small settings and levels in tests/fixtures/game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/core/assets.h"
#include "engine/core/camera.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/sdk/analytics_sdk.h"
#include "game/ads/analytics_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/ui/ui_logic.h"
#include "tests/support/event_recorder.h"
#include "tests/support/source_paths.h"

class GameFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name together keep tests that run at the same time out of one
    // another's saves.
    dir_ = std::filesystem::temp_directory_path() / ("hogwash-flow-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    engine::DataFolder::set(dir_.string());
    SaveSystem::ResetPath();
    engine::Assets::setRoot(std::string(source_paths::fixtures()) + "/game");
    engine::sdk::AnalyticsSdk::instance().reset();
    engine::sdk::SocialSdk::instance().reset();
    recorder_ = std::make_unique<EventRecorder>();
    engine::Log::setQuiet(true);
    engine::Random::seed(1234);
    // Statics outlive a test, so a preset or override left by an earlier one has to be cleared.
    GameplayManager::currentColorPreset = 0;
    GameplayManager::debugLevelOverride = nullptr;
    world_ = std::make_unique<engine::World>();
  }
  void TearDown() override {
    world_.reset();
    recorder_.reset();
    engine::Log::setQuiet(false);
    engine::Assets::setRoot(source_paths::assets());
    SaveSystem::Flush();  // saves still being written go first
    std::filesystem::remove_all(dir_);
  }

  // Builds a gameplay scene as its scene file would, and runs its first frame.
  GameplayManager* startScene(const std::string& settings = "settings/gameplay.json") {
    return startScene(engine::Assets::load<GameplaySettings>(settings));
  }
  GameplayManager* startScene(std::shared_ptr<GameplaySettings> settings) {
    auto& w = *world_;
    // Walks a copy of the root list, because destroying a root changes the world's own list during
    // the loop.
    for (engine::GameObject* r : std::vector<engine::GameObject*>(w.roots()))
      if (!r->survivesSceneLoad()) w.destroyNow(r);
    // Checked after the old roots are gone, so a manager that outlived them is kept and not
    // doubled.
    if (!AnalyticsManager::Instance) w.create("Analytics")->addComponent<AnalyticsManager>();
    engine::Transform* rig = cameraRig_ ? &w.create("Camera Rig")->transform() : nullptr;
    camera_ = w.create("Main Camera", rig)->addComponent<engine::Camera>();
    camera_->isMain = true;
    ui_ = w.create("UI")->addComponent<UILogic>();
    engine::GameObject* go = w.create("Game Manager");
    // Kept inactive until its fields are set, so that switching it on comes after settings, audio,
    // AI and UI are in place.
    go->setActive(false);
    auto* gm = go->addComponent<GameplayManager>();
    gm->gameplaySettings = std::move(settings);
    gm->audioManagerData = engine::Assets::load<AudioManager>("settings/audio.json");
    gm->aiSettings = engine::Assets::load<AISettings>("settings/ai.json");
    gm->uiLogic = ui_;
    go->setActive(true);
    w.frame(1.0f / 60.0f);
    return gm;
  }

  const std::vector<engine::sdk::Event>& events() { return recorder_->sent; }
  const std::vector<engine::sdk::Event>& socialEvents() { return recorder_->social; }
  // The first match wins. A missing key fails the test but returns -1 so it can run on; a value of
  // another type makes std::get throw.
  static int intParam(const engine::sdk::Event& e, const std::string& key) {
    for (auto& [k, v] : e.params)
      if (k == key) return std::get<int>(v);
    ADD_FAILURE() << "no " << key;
    return -1;
  }
  static std::string strParam(const engine::sdk::Event& e, const std::string& key) {
    for (auto& [k, v] : e.params)
      if (k == key) return std::get<std::string>(v);
    ADD_FAILURE() << "no " << key;
    return {};
  }
  // The level the manager built (the root carrying its logic).
  std::string builtLevelName() {
    // A root named Plain counts even without one of the three logics; with no match the name is
    // empty.
    for (engine::GameObject* r : world_->roots())
      if (r->componentByTypeName("StandardLevelLogic") || r->componentByTypeName("WashPigsLevelLogic") ||
          r->componentByTypeName("CollectSheepsLevelLogic") || r->name == "Plain")
        return r->name;
    return "";
  }

  std::filesystem::path dir_;
  std::unique_ptr<EventRecorder> recorder_;
  bool cameraRig_ = false;  // the main camera sits on a rig, as in the gameplay scene
  std::unique_ptr<engine::World> world_;
  // Points into the world and is replaced by startScene, so read it again after starting another
  // scene.
  engine::Camera* camera_ = nullptr;
  UILogic* ui_ = nullptr;
};

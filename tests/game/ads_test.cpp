// The launch scene's consent flow and the ads of AnalyticsManager over the simulated ad SDK.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/files.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/sdk/ad_sdk.h"
#include "engine/sdk/analytics_sdk.h"
#include "engine/sdk/web.h"
#include "engine/ui/ui.h"
#include "game/ads/analytics_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/ui/ui_logic.h"
#include "tests/support/event_recorder.h"
#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"

namespace fs = std::filesystem;
using engine::sdk::AdEvent;
using engine::sdk::AdKind;
using engine::sdk::AdSdk;
using engine::sdk::AdViewer;
using engine::sdk::Event;

namespace {

std::string param(const Event& e, const std::string& key) {
  for (auto& [k, v] : e.params)
    if (k == key) {
      if (auto* s = std::get_if<std::string>(&v)) return *s;
      if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
      return std::to_string(std::get<int>(v));
    }
  return "<none>";
}

// "name:ad_type:result:connection" for each ad event, in order.
std::vector<std::string> adEvents(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (auto& e : events)
    if (e.name.rfind("video_ads_", 0) == 0)
      out.push_back(e.name + ":" + param(e, "ad_type") + ":" + param(e, "result") + ":" + param(e, "connection"));
  return out;
}

// Runs the ad code in a world of its own, with a temporary asset and data folder. The SDKs, the
// log, the asset root and the GameplayManager statics belong to the whole process and outlive a
// test, so SetUp and TearDown both put them back. A test sets the fields of network_ first and
// then calls configure() or adsManager(), which hand them to the simulated SDK.
class AdsTest : public ::testing::Test {
 protected:
  // A new world with the SDKs back at their start, for each case of a table.
  void freshRun() {
    // Destroyed before the new world is made. A plain assignment would build the new world first
    // and destroy the old one after it, and the old one would then restore the world it had
    // replaced. The scene list, network_ and the social SDK are not touched here, so a case that
    // depends on them sets them itself.
    world_.reset();
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    engine::sdk::AnalyticsSdk::instance().reset();
  }
  void SetUp() override {
    // The process id and the test name keep test programs running side by side out of each other's
    // folders; remove_all then clears whatever an earlier process with the same id left.
    dir_ = fs::temp_directory_path() / ("hogwash-ads-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // A copy of the launch scene and the ad settings, with a bare stand-in for the gameplay scene.
    fs::create_directories(dir_ / "assets" / "scenes");
    fs::create_directories(dir_ / "assets" / "settings");
    fs::create_directories(dir_ / "data");
    const fs::path shipped = source_paths::assets();
    fs::copy_file(shipped / "scenes" / "launch.json", dir_ / "assets" / "scenes" / "launch.json");
    fs::copy_file(shipped / "settings" / "ads.json", dir_ / "assets" / "settings" / "ads.json");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // scene load reads it. One named object is enough, as the tests look at the active scene's
    // number and not at a level.
    std::ofstream(dir_ / "assets" / "scenes" / "gameplay.json")
        << R"({"scene": "Gameplay", "objects": [ { "name": "Gameplay Stand-in" } ]})";
    engine::Assets::setRoot((dir_ / "assets").string());
    // The data folder is set before the save path is reset, so that saves land in this test's
    // folder.
    engine::DataFolder::set((dir_ / "data").string());
    SaveSystem::ResetPath();
    engine::Log::setQuiet(true);
    // Listeners still get their lines while the log is quiet, and logged() depends on that.
    logId_ = engine::Log::addListener([this](const std::string& line) { log_.push_back(line); });
    engine::sdk::AnalyticsSdk::instance().reset();
    engine::sdk::SocialSdk::instance().reset();
    AdSdk::instance().reset();
    engine::Input::reset();
    GameplayManager::playerSavesData = nullptr;
    GameplayManager::debugLevelOverride = nullptr;
    // With no delay for starting or loading, the times measured in the tests are the manager's
    // own, such as its retry gaps.
    network_.initDelay = 0;
    network_.loadDelay = 0;
    world_ = std::make_unique<engine::World>();
    // Scene 0 is the launch scene and scene 1 the gameplay scene; the tests use these numbers in
    // loadSceneNow() and activeScene().
    world_->setScenes({"scenes/launch.json", "scenes/gameplay.json"});
  }
  void TearDown() override {
    // The world goes first, so its objects are destroyed while the SDK, the assets and the log
    // listener are still in place.
    world_.reset();
    AdSdk::instance().reset();
    engine::sdk::setUrlOpener(nullptr);
    // The listener captures this fixture, so it has to be gone before the fixture is.
    engine::Log::removeListener(logId_);
    engine::Log::setQuiet(false);
    GameplayManager::playerSavesData = nullptr;
    // The root is process-wide; left as it was, later tests would look for assets in the folder
    // deleted below.
    engine::Assets::setRoot(source_paths::assets());
    SaveSystem::Flush();  // saves still being written go first
    fs::remove_all(dir_);
  }

  // Called again by tests that change network_ midway, so that the SDK takes up the new values.
  void configure() { AdSdk::instance().configure(network_, 7); }
  // Advances game time in whole frames of 1/60 s, not real time: step(0.1f) runs 6 frames and
  // step(31) runs 1860. Rounding keeps a product that lands just under a whole number from losing
  // a frame.
  void step(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_->frame(1.0f / 60.0f);
  }
  void writeSave(bool accepted) {
    auto saves = PlayerSavesData::CreateNewSavesData();
    saves->playerAcceptedPolicy = accepted;
    SaveSystem::SavePlayer(*saves);
  }
  // Compares whole lines, so part of a message does not match.
  bool logged(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }
  // An object by its path from a root ("Consent Canvas/Fade Out").
  engine::GameObject* find(const std::string& path) {
    // Without a slash the whole path is the first name and the root itself is returned. For "Ad
    // SDK/Ad Overlay/Backdrop" the root is "Ad SDK" and the rest is looked up below it. If that
    // fails, other roots of the same name are tried, and null comes back when none has the path.
    const std::string first = path.substr(0, path.find('/'));
    for (engine::GameObject* r : world_->roots()) {
      if (r->name != first) continue;
      if (first == path) return r;
      if (auto* t = r->transform().find(path.substr(first.size() + 1))) return &t->gameObject();
    }
    return nullptr;
  }
  // A press and release at the centre of an interface element, as a finger would.
  void tap(engine::GameObject* go) {
    // A failed assertion here returns from tap() but not from the calling test, which carries on
    // with the failure recorded.
    ASSERT_NE(go, nullptr);
    engine::Vec2 at = go->getComponent<engine::UiRect>()->screenRect().center();
    engine::SyntheticPointer::press(at);
    // A frame of its own for the press and another for the release, so that the interface sees
    // them as two separate steps.
    world_->frame(1.0f / 60.0f);
    engine::SyntheticPointer::release(at);
    world_->frame(1.0f / 60.0f);
  }

  // An AnalyticsManager outside the launch scene with the shipped identifiers, its SDK started.
  AnalyticsManager* adsManager(int levelsComplete = 2) {
    // Configured before the component exists, so that the manager starts against network_ as the
    // test set it. The default of two completed levels is enough for interstitials; with one they
    // are blocked.
    configure();
    saves_ = PlayerSavesData::CreateNewSavesData();
    saves_->levelsComplete = levelsComplete;
    GameplayManager::playerSavesData = saves_;
    auto* m = world_->create("Analytics")->addComponent<AnalyticsManager>();
    // Six frames start the SDK and finish the first loads, as the network has no delays. They
    // count towards the manager's time gates too.
    step(0.1f);
    return m;
  }
  // A reference to the SDK's own queue, so each call shows the events sent since its last reset.
  const std::vector<Event>& queued() { return engine::sdk::AnalyticsSdk::instance().queued(); }

  fs::path dir_;
  EventRecorder recorder_;
  int logId_ = 0;
  std::vector<std::string> log_;
  engine::sdk::AdNetwork network_;
  std::shared_ptr<PlayerSavesData> saves_;
  std::unique_ptr<engine::World> world_;
};

// ---- Launch scene ----

TEST_F(AdsTest, SecondLaunchAfterAcceptingRequestsGameplayAndStillStartsTheSdk) {
  configure();
  writeSave(true);
  world_->loadSceneNow(0);
  // A single frame is the point of the test: an accepted policy must lead to gameplay without
  // waiting for the SDK.
  world_->frame(1.0f / 60.0f);
  EXPECT_EQ(world_->activeScene(), 1);  // requested at start-up, before the SDK answered
  // The whole list is compared, so an extra, missing or reordered SDK call fails: the key has to
  // be set before initialize.
  EXPECT_EQ(AdSdk::instance().calls(), (std::vector<std::string>{"setSdkKey", "initialize", "setIsAgeRestrictedUser"}));
  EXPECT_FALSE(AdSdk::instance().isAgeRestrictedUser());
  ASSERT_TRUE(AnalyticsManager::Instance);  // survived the scene change
  // Start-up finishes after the scene has changed, which the manager can only report if it
  // outlived the launch scene.
  step(0.2f);
  EXPECT_TRUE(logged("Ad mediation SDK (simulated) is initialised"));
  EXPECT_FALSE(logged("No need to show consent dialog, proceed with initialization"));
}

TEST_F(AdsTest, FirstLaunchFollowsTheConsentDialogState) {
  const std::string noNeed = "No need to show consent dialog, proceed with initialization";
  const std::string unknown =
      "Consent dialog state is unknown. Proceed with initialization, but check if the consent dialog should be "
      "shown on the next application initialization";
  // State 1 keeps the launch scene and shows the dialog; 2 (not needed) and 0 (unknown) go on to
  // gameplay, each with a log line of its own.
  struct Case {
    int state;
    std::string line;  // empty: nothing logged
    bool dialog;
  } cases[] = {{1, "", true}, {2, noNeed, false}, {0, unknown, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    world_.reset();  // the old world goes first: a world restores the one it replaced
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    world_->setScenes({"scenes/launch.json", "scenes/gameplay.json"});
    // Lines from the case before would otherwise satisfy the checks below.
    log_.clear();
    network_.consent = c.state;
    configure();
    world_->loadSceneNow(0);
    step(1);
    EXPECT_EQ(world_->activeScene(), c.dialog ? 0 : 1);
    // Both messages are checked in each case, present or absent. For state 1 the expected line is
    // empty, so neither may appear.
    EXPECT_EQ(logged(noNeed), c.line == noNeed);
    EXPECT_EQ(logged(unknown), c.line == unknown);
    if (c.dialog) {
      auto* cover = find("Consent Canvas/Fade Out")->getComponent<engine::UiImage>();
      EXPECT_EQ(cover->alpha(), 0);        // faded away ...
      EXPECT_FALSE(cover->raycastTarget);  // ... and lets presses through to the dialog
      auto* debug = find("Consent Canvas/Debug Text")->getComponent<engine::UiText>();
      EXPECT_EQ(debug->text, "Show user consent dialog");
    }
    // Going on without the dialog must not be stored as the player's consent.
    EXPECT_FALSE(GameplayManager::GetPlayersSaves()->playerAcceptedPolicy);
  }
}

TEST_F(AdsTest, TappingAcceptSavesTheAnswerCoversTheDialogAndLoadsGameplay) {
  network_.consent = 1;
  configure();
  world_->loadSceneNow(0);
  // A second is enough for the cover to fade and stop catching presses; before that a tap would
  // not reach the button.
  step(1);
  tap(find("Consent Canvas/Consent Dialog/Accept Button"));
  EXPECT_TRUE(AdSdk::instance().hasUserConsent());
  EXPECT_TRUE(GameplayManager::GetPlayersSaves()->playerAcceptedPolicy);
  auto* cover = find("Consent Canvas/Fade Out")->getComponent<engine::UiImage>();
  EXPECT_TRUE(cover->raycastTarget);  // a second press cannot reach the button
  // The change of scene comes a little after the tap: still scene 0 after its two frames, scene 1
  // within another 24.
  EXPECT_EQ(world_->activeScene(), 0);
  step(0.4f);
  EXPECT_EQ(world_->activeScene(), 1);
  // Searches the raw text, so it relies on the file being compact JSON with no space after the
  // colon.
  EXPECT_EQ(slurp(dir_ / "data" / "savesData.json").find("\"playerAcceptedPolicy\":true") != std::string::npos, true);
}

TEST_F(AdsTest, PrivacyLinkOpensThePolicyAddressFromTheSettings) {
  std::vector<std::string> opened;
  // Records the address instead of starting a browser. The comparison below takes in the whole
  // list, so it also proves that one tap opens one address.
  engine::sdk::setUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  network_.consent = 1;
  configure();
  world_->loadSceneNow(0);
  step(1);
  tap(find("Consent Canvas/Consent Dialog/Privacy Policy Button"));
  auto settings = engine::Assets::load<engine::sdk::AdSettings>("settings/ads.json");
  EXPECT_EQ(opened, std::vector<std::string>{settings->privacyPolicyUrl});
  EXPECT_EQ(world_->activeScene(), 0);  // the dialog stays
}

TEST_F(AdsTest, ShippedIdentifiersHaveTheExpectedFormats) {
  // SetUp copied this file from the shipped assets, so these checks cover the identifiers the game
  // really uses.
  auto s = engine::Assets::load<engine::sdk::AdSettings>("settings/ads.json");
  EXPECT_TRUE(engine::sdk::isValidSdkKey(s->sdkKey));
  EXPECT_TRUE(engine::sdk::isValidAdUnitId(s->interstitialAdUnitId));
  EXPECT_TRUE(engine::sdk::isValidAdUnitId(s->rewardedAdUnitId));
  EXPECT_NE(s->interstitialAdUnitId, s->rewardedAdUnitId);
  EXPECT_TRUE(engine::sdk::isOpenableUrl(s->privacyPolicyUrl));
}

TEST_F(AdsTest, ASecondManagerRemovesItselfAndLeavesTheFirstInCharge) {
  AnalyticsManager* first = adsManager();
  // Counted once the first manager has finished starting, so that a further call can only come
  // from the copy.
  const size_t calls = AdSdk::instance().calls().size();
  engine::GameObject* copy = world_->create("Analytics Copy");
  copy->addComponent<AnalyticsManager>();
  step(0.1f);
  EXPECT_EQ(AnalyticsManager::Instance.get(), first);
  // The whole object has to go, not just its component.
  EXPECT_EQ(world_->find("Analytics Copy"), nullptr);
  EXPECT_EQ(AdSdk::instance().calls().size(), calls);  // the copy never started the SDK again
}

// ---- Interstitials ----

TEST_F(AdsTest, BlockedInterstitialRunsTheCallbackAtOnceAndSendsNothing) {
  struct Case {
    const char* what;
    int levelsComplete;
    float waitBefore;         // seconds after set-up
    bool rewardedShownFirst;  // a rewarded video, then 20 s
  } cases[] = {{"one level complete", 1, 40, false},
               {"29 s after set-up", 2, 29, false},
               {"20 s after a rewarded video", 2, 40, true}};
  // Each row is stopped by one condition alone. The first waits well past the 30 s gate but has
  // one level; the second has its two levels but only about 29.1 s, counting the 0.1 s in
  // adsManager(); the third is clear on both until the rewarded video is shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRun();
    AnalyticsManager* m = adsManager(c.levelsComplete);
    step(c.waitBefore);
    if (c.rewardedShownFirst) {
      m->ShowRewardedAndInvokeCallbacks("claim_x3", nullptr, nullptr);
      step(20);
    }
    // Drops the events of the rewarded video, so that an empty queue below speaks for the
    // interstitial alone.
    engine::sdk::AnalyticsSdk::instance().reset();
    int calls = 0;
    m->ShowInterAndInvokeCallback("ad_on_level_complete", [&] { ++calls; });
    // No frame has run since the call, so the callback must have run inside it. The ten seconds
    // that follow show that it does not run again.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(AdSdk::instance().isShowing());
    step(10);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(AdsTest, ShownInterstitialSendsItsEventsAndRunsTheCallbackOnceWhenHidden) {
  // The social SDK is switched on so that the recorder can receive the copies compared below.
  engine::sdk::SocialSdk::instance().setInitialized(true);
  AnalyticsManager* m = adsManager(2);
  // Past the 30 s gate, with two levels complete, so nothing blocks the ad.
  step(31);
  int calls = 0;
  m->ShowInterAndInvokeCallback("ad_on_level_complete", [&] { ++calls; });
  // Unlike a blocked ad, a shown one holds the callback back until it is hidden.
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(AdSdk::instance().isShowing());
  step(8);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(adEvents(queued()), (std::vector<std::string>{"video_ads_started:interstitial:start:true",
                                                          "video_ads_available:interstitial:success:true",
                                                          "video_ads_watch:interstitial:watched:true"}));
  EXPECT_EQ(param(queued().back(), "placement"), "ad_on_level_complete");
  // The interstitial forms go to the social logger as well.
  EXPECT_EQ(adEvents(recorder_.social), adEvents(queued()));
  EXPECT_TRUE(logged("Interstitial dismissed"));
  // The 30-s gate now counts from this show.
  m->ShowInterAndInvokeCallback("ad_on_level_complete", [&] { ++calls; });
  // The second request comes within about 8 s of the show, so it is blocked: the callback runs at
  // once and the event count stays at three.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(queued().size(), 3u);
}

TEST_F(AdsTest, FailedLoadsRetryAfterGrowingDelays) {
  struct Case {
    AdKind kind;
    int failures;
    // The wait doubles with each failure, 2, 4, 8 and so on, and stops growing at 64 s. The
    // rewarded row runs one step past that limit to show the second 64.
    std::vector<float> delays;
  } cases[] = {{AdKind::Interstitial, 3, {2, 4, 8}}, {AdKind::Rewarded, 7, {2, 4, 8, 16, 32, 64, 64}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind == AdKind::Interstitial ? "interstitial" : "rewarded");
    world_.reset();
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    network_.interstitialFill = network_.rewardedFill = 0;
    std::vector<float> failedAt;
    // Subscribed before the manager exists, so that the failure of its very first load is recorded
    // too.
    AdSdk::instance().subscribe(c.kind, AdEvent::LoadFailed, [&](auto&) { failedAt.push_back(engine::Time::time()); });
    AnalyticsManager* m = adsManager();
    float total = 0;
    for (float d : c.delays) total += d;
    // The sum of the waits and a second more: 2 + 4 + 8 + 1 = 15 s for the interstitial, 190 + 1 =
    // 191 s for the rewarded video. The next retry falls after that.
    step(total + 1);
    // One failure more than there are waits, as the first load fails before any wait: 4 for the
    // interstitial and 8 for the rewarded video.
    ASSERT_EQ(failedAt.size(), c.delays.size() + 1);
    // The tolerance of 0.05 s is three frames.
    for (size_t i = 0; i < c.delays.size(); ++i) EXPECT_NEAR(failedAt[i + 1] - failedAt[i], c.delays[i], 0.05f);
    EXPECT_EQ(c.kind == AdKind::Interstitial ? m->interstitialRetryAttempt : m->rewardedRetryAttempt,
              static_cast<int>(c.delays.size()) + 1);
  }
}

TEST_F(AdsTest, ASuccessfulLoadResetsTheInterstitialRetryDelay) {
  network_.interstitialFill = 0;
  std::vector<float> failedAt;
  AdSdk::instance().subscribe(AdKind::Interstitial, AdEvent::LoadFailed,
                              [&](auto&) { failedAt.push_back(engine::Time::time()); });
  AnalyticsManager* m = adsManager();
  // The failures come at about 0, 2 and 6 s, so at 7 s the fourth try, due at about 14 s, is still
  // ahead.
  step(2 + 4 + 1);  // three failures; the next try comes 8 s after the third
  ASSERT_EQ(failedAt.size(), 3u);
  network_.interstitialFill = 1;
  configure();
  // Carries the clock past 14 s, when the pending retry runs and now succeeds.
  step(8);
  EXPECT_TRUE(logged("Interstitial loaded"));
  EXPECT_EQ(m->interstitialRetryAttempt, 0);
  network_.interstitialFill = 0;
  configure();
  // Asked for by hand, as a successful load leaves no retry waiting.
  m->LoadInterstitial();
  step(0.1f);
  ASSERT_EQ(failedAt.size(), 4u);
  // Long enough for the retry 2 s after the new failure, but not for the one 4 s after that.
  step(3);
  ASSERT_EQ(failedAt.size(), 5u);
  // A wait of 2 s proves that the count began again; carried on from three earlier failures it
  // would have been 16 s.
  EXPECT_NEAR(failedAt[4] - failedAt[3], 2, 0.05f);
  EXPECT_TRUE(logged("Interstitial failed to load with error code: 204"));
}

// ---- Rewarded videos ----

TEST_F(AdsTest, UnavailableRewardedVideoRunsTheCloseActionBeforeReturning) {
  network_.rewardedFill = 0;
  AnalyticsManager* m = adsManager();
  std::vector<std::string> ran;
  m->ShowRewardedAndInvokeCallbacks(
      "claim_x3", [&] { ran.push_back("reward"); }, [&] { ran.push_back("close"); });
  // Checked before a frame runs, so the close action must have run inside the call. The check
  // after ten seconds shows that nothing follows later.
  EXPECT_EQ(ran, std::vector<std::string>{"close"});
  step(10);
  EXPECT_EQ(ran, std::vector<std::string>{"close"});
  EXPECT_EQ(adEvents(queued()), std::vector<std::string>{"video_ads_available:rewarded:not_available:true"});
  EXPECT_EQ(param(queued()[0], "placement"), "claim_x3");
}

TEST_F(AdsTest, RewardedVideoRunsTheCallersActionsByHowItEnds) {
  struct Case {
    const char* what;
    AdViewer viewer;
    float displayFailure;
    std::vector<std::string> ran;
    // The result sent with the watch event. It tells whether the ad was displayed, not whether the
    // reward was earned: closing early still counts as "watched".
    std::string outcome;
  } cases[] = {{"watched to the end", AdViewer::Watch, 0, {"reward", "close"}, "watched"},
               {"closed early", AdViewer::Close, 0, {"close"}, "watched"},
               {"failed to display", AdViewer::Watch, 1, {"close"}, "failed_to_display"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRun();
    // freshRun() leaves the social SDK alone. It is switched on here so that the empty social list
    // below means the rewarded events were held back, not that the logger was off.
    engine::sdk::SocialSdk::instance().reset();
    engine::sdk::SocialSdk::instance().setInitialized(true);
    network_.viewer = c.viewer;
    network_.displayFailure = c.displayFailure;
    AnalyticsManager* m = adsManager();
    ASSERT_TRUE(m->RewardedIsReady());
    std::vector<std::string> ran;
    m->ShowRewardedAndInvokeCallbacks(
        "open_gift", [&] { ran.push_back("reward"); }, [&] { ran.push_back("close"); });
    // Neither action may run while the video is still up, not even the close action.
    EXPECT_TRUE(ran.empty());
    step(8);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(adEvents(queued()), (std::vector<std::string>{"video_ads_started:rewarded:start:true",
                                                            "video_ads_available:rewarded:success:true",
                                                            "video_ads_watch:rewarded:" + c.outcome + ":true"}));
    EXPECT_TRUE(recorder_.social.empty());  // rewarded forms stay off the social logger
    EXPECT_TRUE(m->RewardedIsReady());      // loaded again after the episode
  }
}

TEST_F(AdsTest, ShownAdIsAFullScreenOverlayThatTheCloseControlEnds) {
  // With this viewer the ad waits for presses instead of ending by itself, so it is still open a
  // second later.
  network_.viewer = AdViewer::Person;
  AnalyticsManager* m = adsManager();
  std::vector<std::string> ran;
  m->ShowRewardedAndInvokeCallbacks(
      "get_free_coins", [&] { ran.push_back("reward"); }, nullptr);
  step(1);
  engine::GameObject* overlay = find("Ad SDK/Ad Overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->activeInHierarchy());
  EXPECT_EQ(engine::UiSystem::hit(engine::Vec2(270, 60)),
            find("Ad SDK/Ad Overlay/Backdrop"));  // the game gets no press
  tap(find("Ad SDK/Ad Overlay/Close Button"));
  step(0.2f);
  EXPECT_FALSE(overlay->activeInHierarchy());
  EXPECT_TRUE(ran.empty());  // closed before the countdown ended: no reward
  // Closing before the countdown ends brings no reward, yet the event still says "watched".
  EXPECT_EQ(adEvents(queued()).back(), "video_ads_watch:rewarded:watched:true");
}

TEST_F(AdsTest, RewardedLoadNotifiesTheHudOfAGameplayScene) {
  adsManager();  // no gameplay scene yet: nobody to tell
  EXPECT_TRUE(logged("OnRewardedAdLoadedEvent"));
  // A gameplay scene with its HUD (left asleep: only the references matter here) and an
  // open shop whose skin button waits for a video.
  engine::GameObject* stage = world_->create("Stage");
  stage->setActive(false);
  auto* gm = stage->addComponent<GameplayManager>();
  auto* ui = stage->addComponent<UILogic>();
  gm->uiLogic = ui;
  ui->shopWindow = world_->create("Shop Window");
  auto* skin = world_->create("Skin Button")->addComponent<engine::UiButton>();
  skin->interactable = false;
  ui->shopItemsButton.emplace_back(skin);
  GameplayManager::Instance = gm;
  AnalyticsManager::Instance->ShowRewardedAndInvokeCallbacks("get_free_coins", nullptr, nullptr);
  // Turned off again after the show call, so that only the load that follows the video can turn it
  // back on.
  skin->interactable = false;
  step(8);  // watched, hidden, loaded again
  EXPECT_TRUE(skin->interactable) << "the HUD heard that a video is ready";
  // Cleared by hand, since SetUp and TearDown leave this pointer alone and it would outlast the
  // world that owns the component.
  GameplayManager::Instance = nullptr;
}

TEST_F(AdsTest, OfflineEveryAdEventReportsNoConnection) {
  network_.reachable = false;
  AnalyticsManager* m = adsManager(2);
  // Enough time and enough levels, so the missing connection is the only thing in the way.
  step(31);
  int inter = 0, closed = 0;
  m->ShowInterAndInvokeCallback("ad_on_level_complete", [&] { ++inter; });
  m->ShowRewardedAndInvokeCallbacks("claim_x3", nullptr, [&] { ++closed; });
  // Both callers are answered without a frame having run, so the game never waits on an ad it
  // cannot get.
  EXPECT_EQ(inter, 1);
  EXPECT_EQ(closed, 1);
  // One event for each request and no "started" event; the last part is false because the network
  // cannot be reached.
  EXPECT_EQ(adEvents(queued()), (std::vector<std::string>{"video_ads_available:interstitial:not_available:false",
                                                          "video_ads_available:rewarded:not_available:false"}));
}

// ---- The real program ----

using ProgramRun = ProgramResult;

TEST_F(AdsTest, ProgramShowsTheDialogOnlyWhereConsentApplies) {
  // State 1: the SDK starts, neither "proceed" line is logged and the launch scene stays
  // (no level starts, so no analytics file), waiting for the player's answer.
  ProgramRun r = runProgram("--headless --data-dir " + (dir_ / "d1").string() + " --ads consent=1 --seconds 5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Ad mediation SDK (simulated) is initialised"), std::string::npos) << r.out;
  // The two messages differ in their capital letter: the small one belongs to state 2, the capital
  // one to state 0.
  EXPECT_EQ(r.out.find("proceed with initialization"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Proceed with initialization"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "d1" / "analytics.jsonl"));

  // A data folder of its own, so that nothing saved by the first run can affect this one.
  r = runProgram("--headless --data-dir " + (dir_ / "d2").string() + " --ads consent=2 --seconds 5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("No need to show consent dialog, proceed with initialization"), std::string::npos) << r.out;
  // A level_start event shows that the program went past the launch scene into a level.
  EXPECT_NE(slurp(dir_ / "d2" / "analytics.jsonl").find("\"level_start\""), std::string::npos);
  auto save = nlohmann::json::parse(slurp(dir_ / "d2" / "savesData.json"));
  // Read back from the file: skipping the dialog must not be written down as acceptance.
  EXPECT_EQ(save["playerAcceptedPolicy"], false);
}

TEST_F(AdsTest, ProgramRefusesAMalformedAdsOption) {
  // The field name is misspelt on purpose. The program has to stop with an error that names it,
  // not ignore it and run with default ads.
  ProgramRun r = runProgram("--headless --data-dir " + (dir_ / "d").string() + " --ads consnt=1 --seconds 1");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("--ads: .consnt: unknown field"), std::string::npos) << r.out;
}

}  // namespace

// The simulated ad SDK on its own: options, identifiers, event delivery, the
// network's answers and opening web addresses.
#include "engine/sdk/ad_sdk.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/sdk/web.h"
#include "engine/ui/ui.h"

using namespace engine::sdk;

namespace {

// The SDK is one instance for the whole process, so each test starts and ends by resetting it;
// otherwise subscriptions and loaded ads would pass from test to test. The world supplies the
// frames on which the SDK delivers its events.
class AdSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    // With both delays at zero an answer comes on the next frame, so tests can count single frames
    // instead of seconds.
    net_.initDelay = 0;
    net_.loadDelay = 0;
  }
  void TearDown() override {
    world_.reset();
    AdSdk::instance().reset();
    // The opener is process-wide too, and one left set would be called by later tests.
    setUrlOpener(nullptr);
    engine::Log::setQuiet(false);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_->frame(1.0f / 60.0f);
  }
  // Configured, keyed and initialised.
  AdSdk& started(uint64_t seed = 1) {
    // The network and the seed go in before initialize(), so changes a test makes to net_ must
    // come before started() to count. The key is 86 letters long, which is the length
    // isValidSdkKey() accepts.
    AdSdk& sdk = AdSdk::instance();
    sdk.configure(net_, seed);
    sdk.setSdkKey(std::string(86, 'k'));
    sdk.initialize();
    // With no delay the initialised event needs one frame, so after two the SDK is ready for
    // loads.
    frames(2);
    return sdk;
  }
  AdNetwork net_;
  std::unique_ptr<engine::World> world_;
};

// Each option is a KEY=VALUE pair split at commas, and a space after a comma is accepted. The
// single key fill sets both the interstitial and the rewarded share.
TEST(AdOverrides, KeysSetTheNetworkAndMistakesAreNamed) {
  AdNetwork n;
  EXPECT_EQ(applyAdOverrides(n, "consent=1, fill=0.25,viewer=close,reachable=0,loadDelay=3"), "");
  EXPECT_EQ(n.consent, 1);
  EXPECT_FLOAT_EQ(n.interstitialFill, 0.25f);
  EXPECT_FLOAT_EQ(n.rewardedFill, 0.25f);
  EXPECT_EQ(n.viewer, AdViewer::Close);
  EXPECT_FALSE(n.reachable);
  EXPECT_FLOAT_EQ(n.loadDelay, 3);

  // Every message names the option and what was expected. The consent cases tell a value that is
  // no number ("yes") from numbers outside the range (99 and -1).
  struct Case {
    const char* text;
    const char* message;
  } bad[] = {{"consnt=1", "--ads: .consnt: unknown field"},
             {"rewardedFill=2", "--ads: .rewardedFill: expected a share between 0 and 1"},
             {"viewer=nap", "--ads: .viewer: expected one of: watch, close, person"},
             {"consent", "--ads: 'consent': expected KEY=VALUE"},
             {"consent=yes", "--ads: .consent: expected a whole number"},
             {"consent=99", "--ads: .consent: expected 0, 1 or 2"},
             {"consent=-1", "--ads: .consent: expected 0, 1 or 2"},
             {"loadDelay=-1", "--ads: .loadDelay: expected seconds, not less than 0"}};
  // A fresh network for each case keeps one refused option from hiding what another one changed.
  for (const Case& c : bad) {
    AdNetwork m;
    EXPECT_EQ(applyAdOverrides(m, c.text), c.message) << c.text;
    EXPECT_EQ(m.consent, AdNetwork{}.consent) << "a refused option changes nothing";
  }
}

TEST(AdIdentifiers, FormatsOfTheKeyAndTheAdUnits) {
  std::string key(86, 'a');
  EXPECT_TRUE(isValidSdkKey(key));
  // 43 dashes and 43 underscores make 86 characters, so both signs are allowed in a key.
  EXPECT_TRUE(isValidSdkKey(std::string(43, '-') + std::string(43, '_')));
  // This key has 87 characters and the next one 85. The third is back at 86, so there the "!"
  // alone is the reason for refusal.
  EXPECT_FALSE(isValidSdkKey(key + "a"));
  EXPECT_FALSE(isValidSdkKey(key.substr(1)));
  EXPECT_FALSE(isValidSdkKey(key.substr(1) + "!"));
  EXPECT_TRUE(isValidAdUnitId("0123456789abcdef"));
  // An ad unit is 16 lower-case hex digits: capitals, 15 digits and a final "g" each break one
  // part of that rule.
  EXPECT_FALSE(isValidAdUnitId("0123456789ABCDEF"));
  EXPECT_FALSE(isValidAdUnitId("0123456789abcde"));
  EXPECT_FALSE(isValidAdUnitId("0123456789abcdeg"));
}

TEST(WebAddress, OnlyHttpsAddressesReachTheOpener) {
  std::vector<std::string> opened;
  // The opener records the address and opens nothing. It returns true, so a false from openUrl()
  // in the cases below means the address was refused before it got here.
  setUrlOpener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  engine::Log::setQuiet(true);
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {{"https://example.com/privacy", true},
               {"https://example.com/p?lang=en&v=2#top", true},
               {"https://example.com/caf%C3%A9", true},
               {"https://example.com/a;rm -rf", false},
               {"https://example.com/$(id)", false},
               {"https://example.com/`id`", false},
               {"https://example.com/a'b", false},
               {"https://example.com/a|b", false},
               {"https://example.com/caf\xc3\xa9", false},
               {"http://example.com", false},
               {"file:///etc/passwd", false},
               {"https://", false},
               {"https://example.com/\n", false}};
  for (const Case& c : cases) {
    // Cleared for each case, so the size is exactly 1 or 0 for this address alone.
    opened.clear();
    EXPECT_EQ(openUrl(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
  }
  // The opener holds a reference to the local list, so it has to be removed before the test
  // returns.
  setUrlOpener(nullptr);
  engine::Log::setQuiet(false);
}

// Checks that calls on the SDK queue their events for a later frame, and that a handler may
// unsubscribe another one while the event is being delivered.
TEST_F(AdSdkTest, EventsArriveAtALaterFrameInSubscriptionOrder) {
  AdSdk& sdk = AdSdk::instance();
  sdk.configure(net_, 1);
  std::vector<std::string> seen;
  // Captured by reference, because the first handler is made before the second one has its number.
  // The number is filled in below, before any event is delivered.
  int second = 0;
  sdk.subscribeInitialized([&](const SdkConfiguration& c) {
    seen.push_back("first " + std::to_string(c.consentDialogState));
    sdk.unsubscribe(second);  // removed before its turn in this very event
  });
  second = sdk.subscribeInitialized([&](const SdkConfiguration&) { seen.push_back("second"); });
  sdk.subscribeInitialized([&](const SdkConfiguration&) { seen.push_back("third"); });
  sdk.setSdkKey(std::string(86, 'k'));
  sdk.initialize();
  // initialize() calls no handler itself, so code that goes on setting up after it is not
  // interrupted.
  EXPECT_TRUE(seen.empty());
  frames(1);
  // The second handler was removed while the first ran and is skipped, and the third still gets
  // its turn. The 2 is the consentDialogState this network reports.
  EXPECT_EQ(seen, (std::vector<std::string>{"first 2", "third"}));
  frames(3);
  EXPECT_EQ(seen.size(), 2u);  // once

  std::vector<int> loads;
  sdk.subscribe(AdKind::Rewarded, AdEvent::Loaded, [&](const AdInfo&) { loads.push_back(1); });
  sdk.loadRewarded("00000000000000aa");
  // Loading follows the same rule: neither the event nor the ready state changes until a frame has
  // passed.
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(sdk.isRewardedReady("00000000000000aa"));
  frames(1);
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_TRUE(sdk.isRewardedReady("00000000000000aa"));
  EXPECT_FALSE(sdk.isInterstitialReady("00000000000000aa"));  // each kind loads its own
}

// Plays the same 24 loads with a given seed and writes the outcomes as a string of L and F, so
// whole runs can be compared.
TEST_F(AdSdkTest, ASeededNetworkRepeatsAndLeavesTheGamesGeneratorAlone) {
  // Half the loads fill, so both letters turn up in 24 tries.
  net_.interstitialFill = 0.5f;
  auto run = [&](uint64_t seed) {
    // The SDK and the world start from nothing for each run, since a repeat needs the same draws
    // from the same starting state.
    world_.reset();
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    AdSdk& sdk = started(seed);
    std::string outcomes;
    sdk.subscribe(AdKind::Interstitial, AdEvent::Loaded, [&](const AdInfo&) { outcomes += 'L'; });
    sdk.subscribe(AdKind::Interstitial, AdEvent::LoadFailed, [&](const AdInfo& i) {
      EXPECT_EQ(i.errorCode, kAdErrorNoFill);
      outcomes += 'F';
    });
    for (int i = 0; i < 24; ++i) {
      // The same unit is loaded again without being shown, and each call still reports one
      // outcome, which is why the string has 24 letters.
      sdk.loadInterstitial("00000000000000bb");
      frames(1);
    }
    return outcomes;
  };
  // Notes the number that seed 5 gives first, then seeds again before the runs. If the SDK drew
  // even once from the game's generator, the number after the runs would be a later one.
  engine::Random::seed(5);
  const uint32_t expected = engine::Random::nextU32();
  engine::Random::seed(5);
  std::string a = run(42), b = run(42), c = run(43);
  EXPECT_EQ(engine::Random::nextU32(), expected);
  EXPECT_EQ(a.size(), 24u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a.find('L'), std::string::npos);
  EXPECT_NE(a.find('F'), std::string::npos);
}

// Each case lists the exact events of one load and one show. A failed load does not stop the show
// call, which then reports its own failure.
TEST_F(AdSdkTest, ShowsUseUpTheLoadedAdAndFailWhenNothingIsReady) {
  struct Case {
    const char* what;
    bool offline;
    float displayFailure;
    std::vector<std::string> events;
  } cases[] = {{"offline", true, 0, {"load failed -1009", "display failed -24"}},
               {"display fails", false, 1, {"loaded", "display failed -23"}},
               {"shown and watched", false, 0, {"loaded", "displayed", "hidden"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Subscriptions hold references to the events list of their own round, so the SDK is reset
    // before the next round begins.
    world_.reset();
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    net_.reachable = !c.offline;
    net_.displayFailure = c.displayFailure;
    // One second of advert against the 120 frames below, which are two seconds, leaves time for it
    // to end and hide.
    net_.adSeconds = 1;
    AdSdk& sdk = started();
    std::vector<std::string> events;
    auto on = [&](AdEvent e, std::string name) {
      // The name is copied into the handler because the parameter is gone when on() returns, while
      // the list is shared by reference. An error code is added only when it is not 0, as in "load
      // failed -1009".
      sdk.subscribe(AdKind::Interstitial, e, [&events, name](const AdInfo& i) {
        events.push_back(i.errorCode ? name + " " + std::to_string(i.errorCode) : name);
      });
    };
    on(AdEvent::Loaded, "loaded");
    on(AdEvent::LoadFailed, "load failed");
    on(AdEvent::Displayed, "displayed");
    on(AdEvent::DisplayFailed, "display failed");
    on(AdEvent::Hidden, "hidden");
    // No case expects a reward, so one granted for an interstitial would break the comparison.
    on(AdEvent::ReceivedReward, "reward");
    sdk.loadInterstitial("00000000000000cc");
    frames(1);
    sdk.showInterstitial("00000000000000cc");
    // Only the case that ends in "hidden" has an advert on screen at this point. The other two
    // must leave the game running.
    EXPECT_EQ(sdk.isShowing(), c.events.back() == "hidden");
    EXPECT_FALSE(sdk.isInterstitialReady("00000000000000cc"));  // used up, or never there
    EXPECT_EQ(world_->paused(), sdk.isShowing());               // the game waits under a shown ad
    frames(120);
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(sdk.isShowing());
    EXPECT_FALSE(world_->paused());
  }
}

TEST_F(AdSdkTest, TheOverlayShowsTheNetworksCreativeAndGrantsItsReward) {
  struct Case {
    const char* what;
    bool custom;
    std::string headline;
    bool picture;
    std::string reward;
    int amount;
  } cases[] = {{"the neutral defaults", false, "Sample advert", false, "reward", 1},
               {"set by the settings", true, "Hilltop Spa", true, "gems", 5}};
  const engine::Color card{0.9f, 0.8f, 0.1f, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.reset();
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    // Starts again from the defaults, so nothing custom carries over between cases. This also
    // wipes the zero delays from SetUp(), hence the next line.
    net_ = AdNetwork{};
    net_.initDelay = net_.loadDelay = 0;
    net_.adSeconds = 1;
    if (c.custom) {
      net_.creative.headline = c.headline;
      net_.creative.text = "Soak away the day.";
      net_.creative.picture = "circle";
      net_.creative.cardColor = card;
      net_.reward = {c.reward, c.amount};
    }
    AdSdk& sdk = started();
    std::vector<AdInfo> rewards;
    sdk.subscribe(AdKind::Rewarded, AdEvent::ReceivedReward, [&](const AdInfo& i) { rewards.push_back(i); });
    sdk.loadRewarded("00000000000000dd");
    frames(1);
    sdk.showRewarded("00000000000000dd");
    // Two frames into an advert of 60, so the overlay is still there to be looked at.
    frames(2);
    engine::GameObject* overlay = world_->find("Ad Overlay");
    ASSERT_NE(overlay, nullptr);
    // Looks up a part by its path below the overlay. The path must exist, since the result is used
    // without a check.
    auto part = [&](const char* path) -> engine::GameObject& { return overlay->transform().find(path)->gameObject(); };
    EXPECT_EQ(part("Card/Headline").getComponent<engine::UiText>()->text, c.headline);
    EXPECT_EQ(part("Card/Badge/Text").getComponent<engine::UiText>()->text, "REWARD");
    // Without a picture in the creative the object stays in the overlay but is switched off.
    EXPECT_EQ(part("Card/Picture").activeSelf(), c.picture);
    if (c.custom) {
      EXPECT_EQ(part("Card/Text").getComponent<engine::UiText>()->text, "Soak away the day.");
      EXPECT_EQ(part("Card/Picture").getComponent<engine::UiImage>()->sprite, "circle");
      EXPECT_EQ(part("Card").getComponent<engine::UiImage>()->color, card);
    }
    frames(120);
    // Stops the test unless there is exactly one reward, so that reading rewards[0] below is
    // valid.
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].rewardLabel, c.reward);
    EXPECT_EQ(rewards[0].rewardAmount, c.amount);
  }
}

// Reads settings text through the same reflect() that names the fields, with only part of the
// creative given.
TEST(AdSettingsFile, CreativeAndRewardComeFromTheNetworkSection) {
  const engine::Json j = engine::Json::parse(R"({ "sdkKey": "k", "interstitialAdUnitId": "a",
      "rewardedAdUnitId": "b", "privacyPolicyUrl": "https://x",
      "network": { "creative": { "headline": "Fresh Bread", "picture": "loaf", "inkColor": "#102030" },
                   "reward": { "label": "loaves", "amount": 3 } } })");
  engine::LoadContext ctx;
  ctx.file = "settings/ads.json";
  AdSettings s;
  engine::FieldReader r(j, ctx, "");
  s.reflect(r);
  r.finish();
  // The message is evaluated only when the check fails, which is when there is a first error to
  // read.
  EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
  EXPECT_EQ(s.network.creative.headline, "Fresh Bread");
  EXPECT_EQ(s.network.creative.picture, "loaf");
  // The last pair of #102030 is blue: 0x30 is 48, and 48 / 255 is about 0.188.
  EXPECT_NEAR(s.network.creative.inkColor.b, 0x30 / 255.0f, 1e-6f);
  EXPECT_EQ(s.network.creative.text, AdCreative{}.text);  // left out: the neutral default
  EXPECT_EQ(s.network.reward.label, "loaves");
  EXPECT_EQ(s.network.reward.amount, 3);
}

}  // namespace

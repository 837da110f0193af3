/*
 * Decides at start-up whether the player must first answer a consent dialog, keeps interstitial
 * and rewarded ads loaded, shows them on request and reports level and ad events. One instance
 * survives scene loads; it subscribes to the ad SDK, initialises it, and the resulting callback
 * registers the lasting ad handlers and starts the first loads. A show request stores the caller's
 * actions and goes through one shared path, driven by a constant table per ad kind. That path
 * either subscribes the endings of the shown ad or runs the caller's action at once. Events
 * collect parameters in one shared list, which each send empties.
 */
#include "game/ads/analytics_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/core/world.h"
#include "engine/sdk/web.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/audio_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/ui/pigs_room_manager.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(AnalyticsManager);

using engine::sdk::AdEvent;
using engine::sdk::AdInfo;
using engine::sdk::AdKind;
using engine::sdk::AdSdk;

namespace {
constexpr int kLaunchScene = 0;
constexpr int kGameplayScene = 1;
constexpr float kFadeSeconds = 0.3f;
constexpr float kInterGapSeconds = 30;
constexpr int kInterMinLevels = 2;
constexpr int kRewardedRetryCapExponent = 6;  // 64 s

// Prefers the save held in memory, whose level count may be ahead of the stored one, and loads
// from storage only when no live save exists yet.
std::shared_ptr<PlayerSavesData> liveOrLoadedSaves() {
  return GameplayManager::playerSavesData ? GameplayManager::playerSavesData : GameplayManager::GetPlayersSaves();
}
}  // namespace

// ---- Creation and start-up ----

void AnalyticsManager::Awake() {
  if (Instance && Instance.get() != this) {
    // The flag makes Start and OnDestroy return early for this extra copy, so it neither
    // subscribes to the SDK nor touches the surviving instance's work.
    duplicate_ = true;
    engine::World::current().destroy(&gameObject());
    return;
  }
  Instance = this;
  engine::World::current().dontDestroyOnLoad(&gameObject());
}

void AnalyticsManager::Start() {
  if (duplicate_) return;
  // Settings that are already assigned win over the file. A failed load falls back to a default
  // object, so the reads below always have something to copy from.
  if (!adSettings) {
    try {
      adSettings = engine::Assets::load<engine::sdk::AdSettings>("settings/ads.json");
    } catch (const engine::AssetError&) {
      adSettings = std::make_shared<engine::sdk::AdSettings>();  // no ads in this asset set
    }
  }
  sdkKey_ = adSettings->sdkKey;
  InterstitialAdUnitId_ = adSettings->interstitialAdUnitId;
  rewardedAdUnitId_ = adSettings->rewardedAdUnitId;
  privacyPolicyUrl_ = adSettings->privacyPolicyUrl;

  AdSdk& sdk = AdSdk::instance();
  // SDK callbacks hold a handle rather than this pointer, so a callback that arrives after the
  // component is gone finds null and does nothing.
  engine::Handle<AnalyticsManager> self(this);
  tokens_.push_back(sdk.subscribeInitialized([self](const engine::sdk::SdkConfiguration&) {
    if (auto* m = self.get()) m->OnSdkInitialized();
  }));
  // Only the launch scene routes the player. A stored acceptance goes straight to gameplay;
  // otherwise the choice waits for the SDK's configuration. Started in another scene, the manager
  // only sets up ads.
  if (engine::World::current().activeScene() == kLaunchScene) {
    if (GameplayManager::GetPlayersSaves()->playerAcceptedPolicy) {
      LoadGameplayScene();
    } else {
      tokens_.push_back(sdk.subscribeInitialized([self](const engine::sdk::SdkConfiguration& c) {
        if (auto* m = self.get()) m->GDPRInitialize(c);
      }));
    }
  }
  // Both subscriptions are in place before initialize(), so a completion reported during that call
  // would still reach them.
  sdk.setSdkKey(sdkKey_);
  sdk.initialize();
  sdk.setIsAgeRestrictedUser(false);
}

void AnalyticsManager::OnDestroy() {
  if (duplicate_) return;
  AdSdk& sdk = AdSdk::instance();
  for (int t : tokens_) sdk.unsubscribe(t);
  // The per-show tokens live in their own fields, outside tokens_, and have to be dropped
  // separately.
  for (int t : {interHideToken_, interFailToken_, rewardedHideToken_, rewardReceivedToken_, rewardedFailToken_})
    sdk.unsubscribe(t);
  tokens_.clear();
}

void AnalyticsManager::OnSdkInitialized() {
  engine::Log::info("Ad mediation SDK (simulated) is initialised");
  InitializeInterstitialAds();
  InitializeRewardedAds();
}

void AnalyticsManager::LoadGameplayScene() {
  engine::World& w = engine::World::current();
  // Playing one level from the command line stands in for the editor: stay where we are.
  if (GameplayManager::debugLevelOverride && w.activeScene() == kGameplayScene) return;
  w.loadScene(kGameplayScene);
}

// ---- Consent ----

void AnalyticsManager::SetDebugText(const std::string& text) {
  if (auto* t = debugUI.get()) t->setText(text);
}

// State 1 reveals the dialog and loads nothing, so the game then waits for AcceptButton. State 2
// and every other value go on to gameplay.
void AnalyticsManager::GDPRInitialize(const engine::sdk::SdkConfiguration& config) {
  if (config.consentDialogState == 1) {
    ShowGDPR();
    SetDebugText("Show user consent dialog");
  } else if (config.consentDialogState == 2) {
    const std::string text = "No need to show consent dialog, proceed with initialization";
    engine::Log::info(text);
    SetDebugText(text);
    LoadGameplayScene();
  } else {
    const std::string text =
        "Consent dialog state is unknown. Proceed with initialization, but check if the consent dialog should be "
        "shown on the next application initialization";
    engine::Log::info(text);
    SetDebugText(text);
    LoadGameplayScene();
  }
}

// The dialog is revealed by fading out the image that covers it. The cover keeps its raycastTarget
// setting until the fade completes, and only then lets presses through to the buttons below.
void AnalyticsManager::ShowGDPR() {
  engine::UiImage* cover = fadeOut.get();
  if (!cover) return;
  engine::Handle<engine::UiImage> h(cover);
  engine::tween::alpha(*cover, 0.0f, kFadeSeconds).onComplete([h] {
    if (h) h->raycastTarget = false;
  });
}

void AnalyticsManager::AcceptButton() {
  AdSdk::instance().setHasUserConsent(true);
  SavePlayersAnswer();
  if (engine::UiImage* cover = fadeOut.get()) {
    cover->raycastTarget = true;  // no second press gets through
    engine::tween::alpha(*cover, 1.0f, kFadeSeconds);
  }
  // The delay equals the fade time, so the scene changes once the cover is opaque. It is scheduled
  // even when there is no cover to fade.
  invoke("LoadGameplayScene", kFadeSeconds);
}

// Writes the acceptance to storage, so the next launch takes the direct branch in Start and skips
// the dialog.
void AnalyticsManager::SavePlayersAnswer() {
  std::shared_ptr<PlayerSavesData> saves = GameplayManager::GetPlayersSaves();
  saves->playerAcceptedPolicy = true;
  SaveSystem::SavePlayer(*saves);
}

void AnalyticsManager::OpenPrivacyPolicy() { engine::sdk::openUrl(privacyPolicyUrl_); }

// ---- Subscriptions ----

int AnalyticsManager::Subscribe(AdKind kind, AdEvent event, std::function<void(AnalyticsManager&, const AdInfo&)> fn) {
  engine::Handle<AnalyticsManager> self(this);
  return AdSdk::instance().subscribe(kind, event, [self, fn = std::move(fn)](const AdInfo& info) {
    if (auto* m = self.get()) fn(*m, info);
  });
}

void AnalyticsManager::RunAndClear(Action& action) {
  // The action is moved out and its slot emptied before it runs. An action that requests another
  // ad can therefore store a new callback in the same slot without it being wiped afterwards. An
  // empty action is ignored.
  Action run = std::move(action);
  action = nullptr;
  if (run) run();
}

// ---- Interstitials ----

void AnalyticsManager::InitializeInterstitialAds() {
  // Handlers added here last as long as the manager: their tokens go to tokens_, which OnDestroy
  // releases. The endings of a single show are subscribed in ShowAd instead.
  auto on = [&](AdEvent e, std::function<void(AnalyticsManager&, const AdInfo&)> fn) {
    tokens_.push_back(Subscribe(AdKind::Interstitial, e, std::move(fn)));
  };
  on(AdEvent::Loaded, [](AnalyticsManager& m, const AdInfo&) {
    engine::Log::info("Interstitial loaded");
    m.interstitialRetryAttempt = 0;
  });
  on(AdEvent::LoadFailed, [](AnalyticsManager& m, const AdInfo& info) {
    engine::Log::info("Interstitial failed to load with error code: " + std::to_string(info.errorCode));
    ++m.interstitialRetryAttempt;
    // The wait doubles with each failure in a row: the counter is raised first, so the delays run
    // 2, 4, 8 seconds. A successful load resets it.
    m.invoke("LoadInterstitial", std::ldexp(1.0f, m.interstitialRetryAttempt));
  });
  on(AdEvent::DisplayFailed, [](AnalyticsManager& m, const AdInfo& info) {
    engine::Log::info("Interstitial failed to display with error code: " + std::to_string(info.errorCode));
    m.LoadInterstitial();
  });
  on(AdEvent::Hidden, [](AnalyticsManager& m, const AdInfo&) {
    engine::Log::info("Interstitial dismissed");
    m.LoadInterstitial();
  });
  on(AdEvent::Displayed, [](AnalyticsManager& m, const AdInfo&) { m.EventSendVideoAdsWatchInterstitial("watched"); });
  on(AdEvent::Clicked, [](AnalyticsManager& m, const AdInfo&) { m.EventSendVideoAdsWatchInterstitial("clicked"); });
  LoadInterstitial();
  // Counting from initialisation as if an ad had just been shown keeps interstitials away for the
  // first 30 seconds.
  lastTimeInterShown = engine::Time::time();
}

void AnalyticsManager::LoadInterstitial() { AdSdk::instance().loadInterstitial(InterstitialAdUnitId_); }

void AnalyticsManager::ShowInterAndInvokeCallback(const std::string& placement, Action CallbackAction) {
  interCallbackAction = std::move(CallbackAction);
  const float now = engine::Time::time();
  // Both gaps must be strictly longer than 30 seconds. With an interstitial at 100 and a rewarded
  // video at 120, a request at 140 passes the first test (40) but fails the second (20); at
  // exactly 150 it still fails. When refused, the callback runs immediately.
  const bool allowed = liveOrLoadedSaves()->levelsComplete >= kInterMinLevels &&
                       now - lastTimeInterShown > kInterGapSeconds && now - lastTimeRewardedShown > kInterGapSeconds;
  ShowAd(kInterstitialFlow, placement, allowed);
}

// ---- Rewarded videos ----

void AnalyticsManager::InitializeRewardedAds() {
  auto on = [&](AdEvent e, std::function<void(AnalyticsManager&, const AdInfo&)> fn) {
    tokens_.push_back(Subscribe(AdKind::Rewarded, e, std::move(fn)));
  };
  on(AdEvent::Loaded, [](AnalyticsManager& m, const AdInfo&) {
    engine::Log::info("OnRewardedAdLoadedEvent");
    m.rewardedRetryAttempt = 0;
    m.NotifyRewardedReady();
  });
  on(AdEvent::LoadFailed, [](AnalyticsManager& m, const AdInfo&) {
    ++m.rewardedRetryAttempt;
    // Same doubling as for interstitials, but the exponent stops at 6: failures 1, 2 and 3 wait 2,
    // 4 and 8 seconds, and the sixth and later ones wait 64.
    m.invoke("LoadRewardedAd", std::ldexp(1.0f, std::min(kRewardedRetryCapExponent, m.rewardedRetryAttempt)));
  });
  on(AdEvent::DisplayFailed, [](AnalyticsManager& m, const AdInfo&) { m.LoadRewardedAd(); });
  on(AdEvent::Displayed, [](AnalyticsManager& m, const AdInfo&) { m.EventSendVideoAdsWatchRewarded("watched"); });
  on(AdEvent::Clicked, [](AnalyticsManager& m, const AdInfo&) { m.EventSendVideoAdsWatchRewarded("clicked"); });
  on(AdEvent::Hidden, [](AnalyticsManager& m, const AdInfo&) { m.LoadRewardedAd(); });
  // Nothing to do here: the caller's reward action runs from the ending that ShowAd subscribes for
  // the individual show.
  on(AdEvent::ReceivedReward, [](AnalyticsManager&, const AdInfo&) {});
  LoadRewardedAd();
  // Also feeds the interstitial gap test, which looks at the last rewarded video as well.
  lastTimeRewardedShown = engine::Time::time();
}

void AnalyticsManager::LoadRewardedAd() { AdSdk::instance().loadRewarded(rewardedAdUnitId_); }

bool AnalyticsManager::RewardedIsReady() const { return AdSdk::instance().isRewardedReady(rewardedAdUnitId_); }

void AnalyticsManager::NotifyRewardedReady() {
  // Either receiver may be absent, so each is looked up and checked at the moment the ad becomes
  // ready.
  if (GameplayManager* gm = GameplayManager::Instance.get())
    if (UILogic* ui = gm->uiLogic.get()) ui->RewardedAdsIsReady();
  if (PigsRoomManager* room = PigsRoomManager::Instance.get()) room->RewardedAdsIdReady();
}

void AnalyticsManager::ShowRewardedAndInvokeCallbacks(const std::string& placement, Action _onRewardRecieved,
                                                      Action _onRewardHid) {
  onRewardRecieved = std::move(_onRewardRecieved);
  onRewardHid = std::move(_onRewardHid);
  ShowAd(kRewardedFlow, placement, true);  // no gate on rewarded videos
}

// ---- One show, either kind ----

struct AnalyticsManager::AdFlow {
  AdKind kind;
  const char* adType;  // the events' ad_type
  bool toSocial;       // the interstitial forms also go to the social logger
  // These pointers to members name the manager's fields for one ad kind, so ShowAd, TryShow and
  // EndShow serve both kinds without branching on it.
  std::string AnalyticsManager::*unit;
  std::string AnalyticsManager::*placement;
  bool AnalyticsManager::*eventWasSend;
  bool clearSentFlagBeforeTrying;  // the interstitial clears it for every try, the rewarded video once shown
  float AnalyticsManager::*lastShown;
  Action AnalyticsManager::*notShownAction;  // run at once when nothing is shown
  // How a shown ad's episode can end: the SDK event, its watch result, its
  // per-show subscription and the caller's action it runs.
  struct Ending {
    AdEvent event;
    const char* result;
    int AnalyticsManager::*token;
    Action AnalyticsManager::*action;
  };
  std::vector<Ending> endings;
};

// Both endings share one action slot. Whichever comes first runs the callback and empties the
// slot, so the other cannot run it again.
const AnalyticsManager::AdFlow AnalyticsManager::kInterstitialFlow{
    AdKind::Interstitial,
    "interstitial",
    true,
    &AnalyticsManager::InterstitialAdUnitId_,
    &AnalyticsManager::currentInterPlacement,
    &AnalyticsManager::interstitialEventWasSend,
    true,
    &AnalyticsManager::lastTimeInterShown,
    &AnalyticsManager::interCallbackAction,
    {{AdEvent::Hidden, "canceled", &AnalyticsManager::interHideToken_, &AnalyticsManager::interCallbackAction},
     {AdEvent::DisplayFailed, "failed_to_display", &AnalyticsManager::interFailToken_,
      &AnalyticsManager::interCallbackAction}}};

// A reward and the closing of the ad are separate endings with separate actions. When both events
// arrive, onRewardRecieved and onRewardHid each run once; closing without a reward runs only
// onRewardHid.
const AnalyticsManager::AdFlow AnalyticsManager::kRewardedFlow{
    AdKind::Rewarded,
    "rewarded",
    false,
    &AnalyticsManager::rewardedAdUnitId_,
    &AnalyticsManager::currentRewardedPlacement,
    &AnalyticsManager::rewardedEventWasSend,
    false,
    &AnalyticsManager::lastTimeRewardedShown,
    &AnalyticsManager::onRewardHid,  // the reward action stays stored, never run
    {{AdEvent::Hidden, "canceled", &AnalyticsManager::rewardedHideToken_, &AnalyticsManager::onRewardHid},
     {AdEvent::ReceivedReward, "reward_received", &AnalyticsManager::rewardReceivedToken_,
      &AnalyticsManager::onRewardRecieved},
     {AdEvent::DisplayFailed, "failed_to_display", &AnalyticsManager::rewardedFailToken_,
      &AnalyticsManager::onRewardHid}}};

// Shows the ad if allowed and ready and subscribes its endings (each once: any
// earlier subscription is dropped first); otherwise runs the caller's action now.
void AnalyticsManager::ShowAd(const AdFlow& f, const std::string& placement, bool allowed) {
  if (allowed) {
    // Kept in a field because the watch event, sent later from an SDK callback, reports the same
    // placement. A disallowed request leaves it unchanged and sends no event.
    this->*f.placement = placement;
    if (f.clearSentFlagBeforeTrying) this->*f.eventWasSend = false;
    if (TryShow(f)) {
      this->*f.eventWasSend = false;
      SendAvailable(f, true);
      for (size_t i = 0; i < f.endings.size(); ++i) {
        int& token = this->*f.endings[i].token;
        AdSdk::instance().unsubscribe(token);
        // The lambda keeps a reference to the flow and an index into its endings, so a flow passed
        // to ShowAd must outlive the show. The two static tables do.
        token = Subscribe(f.kind, f.endings[i].event, [&f, i](AnalyticsManager& m, const AdInfo&) { m.EndShow(f, i); });
      }
      return;
    }
    SendAvailable(f, false);
  }
  RunAndClear(this->*f.notShownAction);
}

bool AnalyticsManager::TryShow(const AdFlow& f) {
  AdSdk& sdk = AdSdk::instance();
  const std::string& unit = this->*f.unit;
  // Leaving here, before the started event, the sound break and the timestamp, means an ad that
  // was not ready does not restart the 30 second gap.
  if (!sdk.isReady(f.kind, unit)) return false;
  SendStarted(f);
  sdk.show(f.kind, unit);
  Sounds::AdBreak(true);
  this->*f.lastShown = engine::Time::time();
  return true;
}

// One ending of a shown ad: its watch event, its per-show subscription dropped, its action run.
void AnalyticsManager::EndShow(const AdFlow& f, size_t ending) {
  const AdFlow::Ending& e = f.endings[ending];
  SendWatch(f, e.result);
  // A reward does not end the ad break; hiding the ad or failing to display it does.
  if (e.event != AdEvent::ReceivedReward) Sounds::AdBreak(false);
  int& token = this->*e.token;
  AdSdk::instance().unsubscribe(token);
  // The subscription is released and its token zeroed before the action runs. If the action
  // started a new show first, this code would drop that show's fresh subscription.
  token = 0;
  RunAndClear(this->*e.action);
}

void AnalyticsManager::SendAvailable(const AdFlow& f, bool ready) {
  SendAdEvent("video_ads_available", f.adType, this->*f.placement, ready ? "success" : "not_available", f.toSocial);
}

void AnalyticsManager::SendStarted(const AdFlow& f) {
  SendAdEvent("video_ads_started", f.adType, this->*f.placement, "start", f.toSocial);
}

// At most once per show.
void AnalyticsManager::SendWatch(const AdFlow& f, const std::string& result) {
  // The lasting handlers report "watched" and "clicked" through this same flag, so the first
  // result after it is cleared is the one sent. After "watched", a later "canceled" is dropped.
  bool& sent = this->*f.eventWasSend;
  if (sent) return;
  sent = true;
  SendAdEvent("video_ads_watch", f.adType, this->*f.placement, result, f.toSocial);
}

// ---- Events ----

void AnalyticsManager::Add(const std::string& key, engine::sdk::ParamValue value) {
  // The first value for a key wins; adding the same key again before the event is sent changes
  // nothing.
  bool present = std::any_of(eventParameters.begin(), eventParameters.end(), [&](auto& p) { return p.first == key; });
  if (!present) eventParameters.emplace_back(key, std::move(value));
}

void AnalyticsManager::Send(const std::string& name, bool toSocial, bool sendBuffer) {
  auto& analytics = engine::sdk::AnalyticsSdk::instance();
  analytics.reportEvent(name, eventParameters);
  if (sendBuffer) analytics.sendEventsBuffer();
  auto& social = engine::sdk::SocialSdk::instance();
  if (toSocial && social.isInitialized()) social.logAppEvent(name, eventParameters);
  // Needed because Add skips keys already present: without clearing, the next ad event would go
  // out with this one's placement and result.
  eventParameters.clear();
}

void AnalyticsManager::OnLevelStart(const std::string& level_name, bool level_random, const std::string& level_type) {
  // Needs the live save to be set already; unlike liveOrLoadedSaves, this does not fall back to
  // loading one.
  const PlayerSavesData& save = *GameplayManager::playerSavesData;
  Add("level_number", save.currentLevel);
  Add("level_name", level_name);
  Add("level_count", save.level_count);
  Add("level_random", level_random ? 1 : 0);
  Add("level_type", level_type);
  Send("level_start", true, true);
}

void AnalyticsManager::OnLevelFinish(float startSceneTime, const std::string& level_name, bool level_random,
                                     bool winOrLose, const std::string& level_type) {
  const PlayerSavesData& save = *GameplayManager::playerSavesData;
  Add("level_number", save.currentLevel);
  Add("level_name", level_name);
  Add("level_count", save.level_count);
  Add("level_random", level_random ? 1 : 0);
  Add("level_type", level_type);
  Add("result", std::string(winOrLose ? "win" : "lose"));
  // Whole seconds on the engine clock, so startSceneTime must come from the same clock: a start at
  // 12.0 and a finish at 75.4 give 63.
  Add("time", engine::math::roundToInt(engine::Time::time() - startSceneTime));
  Send("level_finish", true, true);
}

// Ad events: the interstitial forms also go to the social logger, the rewarded forms never.
void AnalyticsManager::SendAdEvent(const std::string& name, const char* adType, const std::string& placement,
                                   const std::string& result, bool toSocial) {
  Add("ad_type", std::string(adType));
  Add("placement", placement);
  Add("result", result);
  Add("connection", engine::sdk::networkReachable());
  // Ad events do not ask for the analytics buffer to be sent at once, whereas the level events do.
  Send(name, toSocial, false);
}

// These entry points report against the placement stored by the last allowed request of their
// kind, as they take none themselves.
void AnalyticsManager::EventSendVideoAdAvailableInterstitial(bool ready) { SendAvailable(kInterstitialFlow, ready); }
void AnalyticsManager::EventSendVideoAdAvailableRewarded(bool ready) { SendAvailable(kRewardedFlow, ready); }
void AnalyticsManager::EventSendVideoAdsStartedInterstitial() { SendStarted(kInterstitialFlow); }
void AnalyticsManager::EventSendVideoAdsStartedRewarded() { SendStarted(kRewardedFlow); }
void AnalyticsManager::EventSendVideoAdsWatchInterstitial(const std::string& result) {
  SendWatch(kInterstitialFlow, result);
}
void AnalyticsManager::EventSendVideoAdsWatchRewarded(const std::string& result) { SendWatch(kRewardedFlow, result); }

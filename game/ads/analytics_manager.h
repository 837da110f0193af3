#pragma once
// The app-wide component that talks to the ad-mediation SDK and the analytics
// services: start-up and the first-launch consent dialog of the launch scene,
// interstitial and rewarded videos (loading with retry, gates, shows and the
// callers' actions), and the level and ad events.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/sdk/ad_sdk.h"
#include "engine/sdk/analytics_sdk.h"
#include "engine/ui/ui.h"

class UILogic;

class AnalyticsManager : public engine::Component {
 public:
  using Action = std::function<void()>;

  static inline engine::Handle<AnalyticsManager> Instance;

  // Designer data
  engine::Handle<engine::UiText> debugUI;               // optional: shows the consent outcome
  engine::Handle<engine::UiImage> fadeOut;              // optional: the launch scene's cover over the consent dialog
  std::shared_ptr<engine::sdk::AdSettings> adSettings;  // SDK key, ad units, privacy page

  template <class V>
  void reflect(V& v) {
    v("debugUI", debugUI);
    v("fadeOut", fadeOut);
    v("adSettings", adSettings);
  }
  static void methods(engine::MethodTable<AnalyticsManager>& m) {
    m("AcceptButton", &AnalyticsManager::AcceptButton);
    m("OpenPrivacyPolicy", &AnalyticsManager::OpenPrivacyPolicy);
    m("LoadGameplayScene", &AnalyticsManager::LoadGameplayScene);
    m("LoadInterstitial", &AnalyticsManager::LoadInterstitial);
    m("LoadRewardedAd", &AnalyticsManager::LoadRewardedAd);
  }

  // The scene cannot go on without it: a failure to set up ends the run.
  bool essential() const override { return true; }
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Level events.
  void OnLevelStart(const std::string& level_name, bool level_random, const std::string& level_type);
  void OnLevelFinish(float startSceneTime, const std::string& level_name, bool level_random, bool winOrLose,
                     const std::string& level_type);

  // Ads for other scenes.
  bool RewardedIsReady() const;
  void ShowInterAndInvokeCallback(const std::string& placement, Action CallbackAction);
  void ShowRewardedAndInvokeCallbacks(const std::string& placement, Action _onRewardRecieved, Action _onRewardHid);

  // Launch scene controls.
  void AcceptButton();
  void OpenPrivacyPolicy();
  void LoadGameplayScene();

  // Loads, also called by name from the retry timers.
  void LoadInterstitial();
  void LoadRewardedAd();

  // Ad events.
  void EventSendVideoAdAvailableInterstitial(bool ready);
  void EventSendVideoAdAvailableRewarded(bool ready);
  void EventSendVideoAdsStartedInterstitial();
  void EventSendVideoAdsStartedRewarded();
  void EventSendVideoAdsWatchInterstitial(const std::string& result);
  void EventSendVideoAdsWatchRewarded(const std::string& result);

  // Show-cycle state.
  int interstitialRetryAttempt = 0;
  bool interstitialEventWasSend = false;
  std::string currentInterPlacement;
  float lastTimeInterShown = 0;
  Action interCallbackAction;
  int rewardedRetryAttempt = 0;
  bool rewardedEventWasSend = false;
  std::string currentRewardedPlacement;
  float lastTimeRewardedShown = 0;
  Action onRewardRecieved;
  Action onRewardHid;

  const std::string& InterstitialAdUnitId() const { return InterstitialAdUnitId_; }
  const std::string& rewardedAdUnitId() const { return rewardedAdUnitId_; }

 private:
  // Start-up handlers.
  void OnSdkInitialized();
  void GDPRInitialize(const engine::sdk::SdkConfiguration& config);
  void ShowGDPR();
  void SavePlayersAnswer();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void NotifyRewardedReady();
  void SetDebugText(const std::string& text);

  // One show of either ad kind: the same steps, told apart by the kind's fields.
  struct AdFlow;
  static const AdFlow kInterstitialFlow, kRewardedFlow;
  void ShowAd(const AdFlow& flow, const std::string& placement, bool allowed);
  bool TryShow(const AdFlow& flow);
  void EndShow(const AdFlow& flow, size_t ending);
  void SendAvailable(const AdFlow& flow, bool ready);
  void SendStarted(const AdFlow& flow);
  void SendWatch(const AdFlow& flow, const std::string& result);
  int Subscribe(engine::sdk::AdKind kind, engine::sdk::AdEvent event,
                std::function<void(AnalyticsManager&, const engine::sdk::AdInfo&)> fn);
  static void RunAndClear(Action& action);

  // The reused parameter map: an insert never replaces, and each event empties it.
  void Add(const std::string& key, engine::sdk::ParamValue value);
  void Send(const std::string& name, bool toSocial, bool sendBuffer);
  void SendAdEvent(const std::string& name, const char* adType, const std::string& placement, const std::string& result,
                   bool toSocial);
  engine::sdk::Params eventParameters;

  std::string sdkKey_, InterstitialAdUnitId_, rewardedAdUnitId_, privacyPolicyUrl_;
  std::vector<int> tokens_;  // permanent subscriptions, dropped on destruction
  // The per-show subscriptions: the interstitial's hidden and display failed, the
  // rewarded video's received reward, hidden and display failed.
  int interHideToken_ = 0, interFailToken_ = 0;
  int rewardReceivedToken_ = 0, rewardedHideToken_ = 0, rewardedFailToken_ = 0;
  bool duplicate_ = false;
};

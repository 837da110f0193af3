#pragma once
// The ad-mediation SDK, simulated on the desktop. Its operations and events are
// those a mobile mediation SDK offers: initialise with a key, load, ask if ready
// and show interstitial and rewarded videos by ad unit, with the outcome coming
// back as events. Behind it sits a local network simulation (fill rate, load
// delay, display failures, consent dialog state, how the viewer behaves) from
// assets/settings/ads.json, overridable with --ads KEY=VALUE,...
//
// Events are queued and delivered on the main thread at a later frame (never
// during the call that caused them), by a small driver object that survives
// scene loads. A shown ad is a full-screen overlay drawn over the game: the
// network's creative (headline, text, picture, colours), a countdown and a close
// control; the simulated viewer watches or closes it by itself, so headless runs
// play ads out with no one at the controls. A watched rewarded ad grants the
// network's reward.
//
// While an ad shows, the running world is paused (its clocks, routines, tweens,
// timers, animators, physics and scene loads wait), as a phone pauses the app
// under a full-screen ad; the overlay and its countdown go on. Delays and the
// countdown run on the device clock (Time::realtimeSinceStartup): the virtual
// clock in headless runs, so a seeded run repeats; the simulation draws from its
// own generator, seeded from the run's seed, and never from the game's.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine::sdk {

// How the simulated viewer treats a shown ad.
enum class AdViewer {
  Watch,   // watches to the end of the countdown, then closes
  Close,   // closes early, before the countdown ends (no reward)
  Person,  // nobody acts: the overlay's close control ends the ad
};
constexpr auto enumNames(AdViewer) {
  return std::array{std::pair{"watch", AdViewer::Watch}, std::pair{"close", AdViewer::Close},
                    std::pair{"person", AdViewer::Person}};
}

// What a shown ad displays: the advertiser's card over a dark backdrop. The
// picture is a sprite name (none: no picture).
struct AdCreative {
  std::string headline = "Sample advert";
  std::string text = "An advert from the simulated ad network.";
  std::string picture;
  Color cardColor{0.96f, 0.96f, 0.97f, 1};
  Color inkColor{0.20f, 0.20f, 0.24f, 1};      // headline, text and countdown
  Color badgeColor{0.32f, 0.52f, 0.88f, 1};    // the "AD" badge
  Color barColor{0.36f, 0.62f, 0.94f, 1};      // the countdown bar's fill
  Color barBackColor{0.84f, 0.85f, 0.88f, 1};  // and its track

  template <class V>
  void reflect(V& v) {
    v("headline", headline);
    v("text", text);
    v("picture", picture);
    v("cardColor", cardColor);
    v("inkColor", inkColor);
    v("badgeColor", badgeColor);
    v("barColor", barColor);
    v("barBackColor", barBackColor);
  }
};

// What a rewarded ad grants when watched to the end (the received-reward event's label and amount).
struct AdReward {
  std::string label = "reward";
  int amount = 1;

  template <class V>
  void reflect(V& v) {
    v("label", label);
    v("amount", amount);
  }
};

// The local network behind the SDK. The field names are also the --ads keys
// (creative and reward only from the settings file).
struct AdNetwork {
  float interstitialFill = 1;  // share of interstitial loads that bring an ad
  float rewardedFill = 1;      // same for rewarded videos
  float loadDelay = 1;         // seconds from a load to its answer
  float initDelay = 0.25f;     // seconds from initialise to the initialised event
  float displayFailure = 0;    // share of shows that fail to display
  float clickRate = 0;         // share of displayed ads the viewer clicks
  int consent = 2;             // consent dialog state: 0 not determined, 1 applies, 2 does not apply
  AdViewer viewer = AdViewer::Watch;
  float adSeconds = 5;    // countdown of a shown ad
  float closeAfter = 1;   // seconds into the ad when a closing viewer closes it
  bool reachable = true;  // whether the device reports any network
  AdCreative creative;
  AdReward reward;

  template <class V>
  void reflect(V& v) {
    v("interstitialFill", interstitialFill);
    v("rewardedFill", rewardedFill);
    v("loadDelay", loadDelay);
    v("initDelay", initDelay);
    v("displayFailure", displayFailure);
    v("clickRate", clickRate);
    v("consent", consent);
    v("viewer", viewer);
    v("adSeconds", adSeconds);
    v("closeAfter", closeAfter);
    v("reachable", reachable);
    v("creative", creative);
    v("reward", reward);
  }
};

// settings/ads.json: what the game configures the SDK with, and the network.
struct AdSettings {
  std::string sdkKey;                // 86 letters, digits, hyphens and underscores
  std::string interstitialAdUnitId;  // 16 lowercase hexadecimal digits
  std::string rewardedAdUnitId;      // 16 lowercase hexadecimal digits
  std::string privacyPolicyUrl;      // https:// address of the publisher's privacy page
  AdNetwork network;

  template <class V>
  void reflect(V& v) {
    v("sdkKey", sdkKey, kRequired);
    v("interstitialAdUnitId", interstitialAdUnitId, kRequired);
    v("rewardedAdUnitId", rewardedAdUnitId, kRequired);
    v("privacyPolicyUrl", privacyPolicyUrl, kRequired);
    v("network", network);
  }
};

// Format checks of the identifiers.
bool isValidSdkKey(const std::string& key);
bool isValidAdUnitId(const std::string& unit);

// Applies "KEY=VALUE,KEY=VALUE" (keys of AdNetwork; "fill" sets both fill
// rates, "viewer" takes watch/close/person, "reachable" 0/1). Returns an empty
// string, or one line naming what is wrong.
std::string applyAdOverrides(AdNetwork& network, const std::string& overrides);

enum class AdKind { Interstitial, Rewarded };
enum class AdEvent { Loaded, LoadFailed, DisplayFailed, Displayed, Clicked, Hidden, ReceivedReward };

struct AdInfo {
  std::string adUnitId;
  int errorCode = 0;  // LoadFailed, DisplayFailed
  std::string rewardLabel;
  int rewardAmount = 0;
};

struct SdkConfiguration {
  int consentDialogState = 0;  // 0 not determined, 1 applies, 2 does not apply
};

// Error codes of the simulated network.
constexpr int kAdErrorNoFill = 204;
constexpr int kAdErrorNoNetwork = -1009;
constexpr int kAdErrorNotReady = -24;
constexpr int kAdErrorDisplay = -23;
constexpr int kAdErrorNotInitialised = -5601;

class AdSdk {
 public:
  static AdSdk& instance();

  // The network simulation and the seed of its own generator. Keeps subscriptions.
  void configure(const AdNetwork& network, uint64_t seed);
  const AdNetwork& network() const { return network_; }
  // Changes the simulation's settings and keeps its generator (a developer's knobs).
  void setNetwork(const AdNetwork& network) { network_ = network; }

  using InitHandler = std::function<void(const SdkConfiguration&)>;
  using AdHandler = std::function<void(const AdInfo&)>;
  // Subscriptions return a token; unsubscribing a token no longer subscribed does nothing.
  // Handlers of one event run in the order they subscribed.
  int subscribeInitialized(InitHandler fn);
  int subscribe(AdKind kind, AdEvent event, AdHandler fn);
  void unsubscribe(int token);
  bool isSubscribed(int token) const;

  void setSdkKey(const std::string& key);
  void initialize();  // completion through the initialised event
  bool isInitialized() const { return initialized_; }
  void setIsAgeRestrictedUser(bool restricted);
  void setHasUserConsent(bool consent);
  bool hasUserConsent() const { return userConsent_; }
  bool isAgeRestrictedUser() const { return ageRestricted_; }

  void loadInterstitial(const std::string& adUnitId) { load(AdKind::Interstitial, adUnitId); }
  void loadRewarded(const std::string& adUnitId) { load(AdKind::Rewarded, adUnitId); }
  bool isInterstitialReady(const std::string& adUnitId) const { return isReady(AdKind::Interstitial, adUnitId); }
  bool isRewardedReady(const std::string& adUnitId) const { return isReady(AdKind::Rewarded, adUnitId); }
  void showInterstitial(const std::string& adUnitId) { show(AdKind::Interstitial, adUnitId); }
  void showRewarded(const std::string& adUnitId) { show(AdKind::Rewarded, adUnitId); }

  void load(AdKind kind, const std::string& adUnitId);
  bool isReady(AdKind kind, const std::string& adUnitId) const;
  void show(AdKind kind, const std::string& adUnitId);

  // The ad on screen, if any, and what its overlay shows.
  bool isShowing() const { return showing_.active; }
  AdKind showingKind() const { return showing_.kind; }
  float secondsLeft() const;
  // The overlay's close control (also what the simulated viewer presses).
  void closeAd();

  // Delivers the events that are due; the driver calls it once per frame.
  void pump();
  size_t pendingEvents() const { return pending_.size(); }

  // The operations in the order they were called ("setSdkKey", "initialize", ...), for tests.
  const std::vector<std::string>& calls() const { return calls_; }
  // Back to a fresh process: default network, no subscriptions, nothing loaded.
  void reset();

 private:
  struct Subscription {
    int token;
    bool init;
    AdKind kind;
    AdEvent event;
    InitHandler onInit;
    AdHandler onAd;
  };
  struct Pending {
    double due;
    int frame;  // delivered only at a later frame than this
    uint64_t serial;
    std::function<void()> fire;
  };
  struct Unit {
    bool loading = false;
    bool loaded = false;
  };
  struct Showing {
    bool active = false;
    AdKind kind = AdKind::Interstitial;
    std::string unit;
    double started = 0;
    bool rewarded = false;  // the reward was given
    bool closing = false;
  };

  void ensureDriver();
  void schedule(double delay, std::function<void()> fire);
  void emit(AdKind kind, AdEvent event, const AdInfo& info);
  void emitInitialized();
  Unit& unit(AdKind kind, const std::string& id) { return kind == AdKind::Interstitial ? inter_[id] : rewarded_[id]; }
  float draw();
  void finishShow();
  void clearRuntime();
  static void pauseGame(bool paused);

  AdNetwork network_;
  std::mt19937_64 rng_{0};
  std::vector<Subscription> subs_;
  int nextToken_ = 1;
  std::vector<Pending> pending_;
  uint64_t serial_ = 0;
  std::map<std::string, Unit> inter_, rewarded_;
  Showing showing_;
  std::string sdkKey_;
  bool initialized_ = false, initializing_ = false;
  bool userConsent_ = false, ageRestricted_ = false;
  std::vector<std::string> calls_;
  Handle<GameObject> driver_;
  bool hadDriver_ = false;
};

// Whether the device reports any kind of network reachability (--offline: none).
bool networkReachable();

}  // namespace engine::sdk

/*
 * Plays the part of an ad network inside the process. Calls such as load and show decide their
 * outcome at once from the network settings and a seeded generator, then queue a callback with
 * schedule. A driver component calls pump each frame, which advances the simulated viewer, fires
 * the callbacks that are due and so reaches the subscribers through emit. The same driver mirrors
 * the ad on screen into an overlay. Most entry points call ensureDriver first, because without a
 * driver in the running world no queued event is delivered.
 */
#include "engine/sdk/ad_sdk.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace engine::sdk {

HW_ASSET(AdSettings);

// Takes exactly 86 characters of the URL-safe base64 alphabet. The lambda takes unsigned char
// because std::isalnum is undefined for negative values.
bool isValidSdkKey(const std::string& key) {
  return key.size() == 86 &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// Uppercase digits are refused, so "ABCDEF0123456789" fails although it is valid hexadecimal.
bool isValidAdUnitId(const std::string& unit) {
  return unit.size() == 16 &&
         std::all_of(unit.begin(), unit.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

// A value from the command line as the JSON it stands for: a number, true/false, else text.
Json valueOf(const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  // Without this guard an empty value would pass the strtol test, whose end pointer would already
  // be at the terminator, and become 0.
  if (!text.empty()) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    // A number counts only if it uses the whole text: "12" is an integer, "0.5" stops strtol at
    // the point and falls through to strtod, and "5s" stays text.
    if (*end == '\0') return n;
    double d = std::strtod(text.c_str(), &end);
    // Infinity and NaN parse as doubles but have no JSON form, so they stay text.
    if (*end == '\0' && std::isfinite(d)) return d;
  }
  return text;
}

std::string trim(const std::string& s) {
  // When the text is blank both searches return npos, and the test on a alone covers that. For " a
  // b " a is 1 and b is 3, which gives "a b".
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

// Collects the items in a JSON object and reads that onto a copy of the network. The caller's
// network is assigned only after all checks pass, so an error leaves it untouched.
std::string applyAdOverrides(AdNetwork& network, const std::string& overrides) {
  Json obj = Json::object();
  size_t start = 0;
  while (start <= overrides.size()) {
    size_t comma = overrides.find(',', start);
    std::string item = trim(overrides.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Going one past the size ends the loop after the last item. For "fill=0.5,viewer=close" (21
    // characters) start goes 0, 9, 22.
    start = comma == std::string::npos ? overrides.size() + 1 : comma + 1;
    // Doubled or trailing commas are tolerated.
    if (item.empty()) continue;
    // Splits at the first equals sign, so a value may contain more of them.
    size_t eq = item.find('=');
    if (eq == std::string::npos) return "--ads: '" + item + "': expected KEY=VALUE";
    std::string key = trim(item.substr(0, eq));
    Json value = valueOf(trim(item.substr(eq + 1)));
    // The field is a bool, so 0 and 1 are converted here; "true" and "false" are already booleans
    // from valueOf.
    if (key == "reachable" && value.is_number_integer()) value = value.get<long>() != 0;
    // Later items win because they write the same keys: "fill=0.2,rewardedFill=1" leaves 0.2 for
    // interstitials and 1 for rewarded ads.
    if (key == "fill") {
      obj["interstitialFill"] = value;
      obj["rewardedFill"] = value;
    } else {
      obj[key] = value;
    }
  }
  AdNetwork next = network;
  LoadContext ctx;
  ctx.file = "--ads";
  FieldReader r(obj, ctx, "");
  next.reflect(r);
  r.finish();
  auto share = [&](const char* name, float v) {
    if (v < 0 || v > 1) ctx.error(jsonKey("", name), "expected a share between 0 and 1");
  };
  share("interstitialFill", next.interstitialFill);
  share("rewardedFill", next.rewardedFill);
  share("displayFailure", next.displayFailure);
  share("clickRate", next.clickRate);
  for (auto [name, d] : {std::pair{"loadDelay", next.loadDelay}, std::pair{"initDelay", next.initDelay},
                         std::pair{"adSeconds", next.adSeconds}, std::pair{"closeAfter", next.closeAfter}})
    if (d < 0) ctx.error(jsonKey("", name), "expected seconds, not less than 0");
  if (next.consent < 0 || next.consent > 2) ctx.error(jsonKey("", "consent"), "expected 0, 1 or 2");
  if (!ctx.errors.empty()) {
    std::string e = ctx.errors.front();  // options are named "--ads: .key", not by a JSON pointer
    // Index 7 is the slash itself, so "--ads: /clickRate" becomes "--ads: .clickRate".
    if (e.rfind("--ads: /", 0) == 0) e[7] = '.';
    return e;
  }
  network = next;
  return "";
}

// ---- The driver and the overlay ----

namespace {

constexpr float kWatchLinger = 0.5f;  // a watching viewer closes this long after the countdown

// The parts are handles, and dress and the driver's Update test each one for null before use, so
// the overlay may lose a part without breaking the event delivery.
struct OverlayParts {
  Handle<GameObject> root, picture;
  Handle<UiText> badge, headline, text, countdown;
  Handle<UiImage> card, badgeBack, art, track, bar;
};

GameObject* uiChild(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
  GameObject* go = World::current().create(name, &parent->transform());
  auto* r = go->addComponent<UiRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return go;
}

UiText* label(GameObject* go, float size, bool bold = true) {
  auto* t = go->addComponent<UiText>();
  t->fontSize = size;
  t->bold = bold;
  return t;
}

UiImage* image(GameObject* go, const char* sprite, ImageType type = ImageType::Simple) {
  auto* im = go->addComponent<UiImage>();
  im->sprite = sprite;
  im->type = type;
  return im;
}

// The full-screen ad: a dark backdrop that takes every press, a chunky rounded
// card that shows the creative, a countdown with its bar, and a round close control.
OverlayParts buildOverlay(GameObject* parent) {
  OverlayParts p;
  GameObject* root = World::current().create("Ad Overlay", &parent->transform());
  // Stays hidden until the driver sees an ad on screen, fills in the creative and activates the
  // root.
  root->setActive(false);
  auto* canvas = root->addComponent<Canvas>();
  // Puts the ad above canvases with a lower sort order; a game canvas above 1000 would compete
  // with it.
  canvas->sortOrder = 1000;
  p.root = root;

  const Vec2 c(0.5f), full0(0), full1(1), top(0.5f, 1), bottom(0.5f, 0);
  GameObject* back = uiChild(root, "Backdrop", full0, full1, Vec2(0), Vec2(0));
  back->addComponent<UiImage>()->color = Color{0.07f, 0.06f, 0.10f, 0.94f};

  GameObject* card = uiChild(root, "Card", c, c, Vec2(0, 40), Vec2(900, 1180));
  p.card = image(card, "panel", ImageType::Sliced);
  p.card.get()->sliceScale = 1.4f;

  GameObject* badge = uiChild(card, "Badge", top, top, Vec2(0, -90), Vec2(300, 84));
  p.badgeBack = image(badge, "bar", ImageType::Sliced);
  p.badge = label(uiChild(badge, "Text", full0, full1, Vec2(0), Vec2(0)), 52);
  p.badge.get()->color = Color{1, 1, 1, 1};

  p.headline = label(uiChild(card, "Headline", top, top, Vec2(0, -230), Vec2(800, 140)), 76);
  p.picture = uiChild(card, "Picture", c, c, Vec2(0, 60), Vec2(320, 320));  // clear of the headline
  p.art = image(p.picture.get(), "");
  p.art.get()->preserveAspect = true;
  p.text = label(uiChild(card, "Text", c, c, Vec2(0, -190), Vec2(780, 130)), 48, false);

  GameObject* track = uiChild(card, "Bar", bottom, bottom, Vec2(0, 250), Vec2(700, 56));
  p.track = image(track, "bar", ImageType::Sliced);
  p.bar = image(uiChild(track, "Fill", full0, full1, Vec2(0), Vec2(0)), "bar", ImageType::Filled);
  p.bar.get()->slicedFill = true;
  p.countdown = label(uiChild(card, "Countdown", bottom, bottom, Vec2(0, 130), Vec2(800, 100)), 56);

  GameObject* close = uiChild(root, "Close Button", Vec2(1, 1), Vec2(1, 1), Vec2(-110, -110), Vec2(150, 150));
  image(close, "circle")->color = Color{1, 1, 1, 0.92f};
  // Works at any moment of the countdown. Closing a rewarded ad before its end gives no reward,
  // since pump grants one only while the ad is still showing.
  close->addComponent<UiButton>()->addListener([] { AdSdk::instance().closeAd(); });
  UiText* x = label(uiChild(close, "Text", full0, full1, Vec2(0, 4), Vec2(0)), 80);
  x->text = "X";
  x->color = Color{0.25f, 0.22f, 0.28f, 1};
  return p;
}

// Puts the network's creative on the card as an ad comes on screen.
void dress(const OverlayParts& p, const AdCreative& ad, bool rewarded) {
  // Runs once as the overlay opens, so a creative changed through setNetwork during an ad is not
  // shown until the next one.
  if (auto* t = p.badge.get()) t->text = rewarded ? "REWARD" : "AD";
  for (auto* t : {p.headline.get(), p.text.get(), p.countdown.get()})
    if (t) t->color = ad.inkColor;
  if (auto* t = p.headline.get()) t->text = ad.headline;
  if (auto* t = p.text.get()) t->text = ad.text;
  if (GameObject* pic = p.picture.get()) pic->setActive(!ad.picture.empty());
  if (auto* im = p.art.get()) im->sprite = ad.picture;
  if (auto* im = p.card.get()) im->color = ad.cardColor;
  if (auto* im = p.badgeBack.get()) im->color = ad.badgeColor;
  if (auto* im = p.track.get()) im->color = ad.barBackColor;
  if (auto* im = p.bar.get()) im->color = ad.barColor;
}

// Delivers the SDK's events each frame and keeps the overlay in step with the ad on screen.
class AdSdkDriver : public Component {
 public:
  // Showing an ad pauses the world, and this component must go on running or the countdown, the
  // close and every queued event would stall.
  AdSdkDriver() { runsWhilePaused = true; }
  OverlayParts overlay;
  void Update() override {
    AdSdk& sdk = AdSdk::instance();
    // Pumping comes before the overlay is touched, so an ad closed by the viewer in this call is
    // hidden in the same frame. It also comes before the root test, so events flow even without an
    // overlay.
    sdk.pump();
    GameObject* root = overlay.root.get();
    if (!root) return;
    const bool rewarded = sdk.showingKind() == AdKind::Rewarded;
    if (root->activeSelf() != sdk.isShowing()) {
      if (sdk.isShowing()) dress(overlay, sdk.network().creative, rewarded);
      root->setActive(sdk.isShowing());
    }
    if (!sdk.isShowing()) return;
    // The lower bound on total avoids a division by zero when adSeconds is 0.
    const float left = sdk.secondsLeft(), total = std::max(sdk.network().adSeconds, 0.001f);
    if (auto* t = overlay.countdown.get()) {
      // Rounds up, so 4.2 seconds left reads 5 and the text does not show 0 while time remains.
      int secs = static_cast<int>(std::ceil(left));
      if (left <= 0)
        t->text = rewarded ? "Reward earned! Tap X to close" : "Tap X to close";
      else
        t->text = (rewarded ? "Reward in " : "Ad ends in ") + std::to_string(secs);
    }
    // The bar fills as time passes: 2 of 5 seconds left gives 0.6.
    if (auto* b = overlay.bar.get()) b->setFillAmount(1 - left / total);
  }
};

}  // namespace

// ---- The SDK ----

AdSdk& AdSdk::instance() {
  static AdSdk s;
  return s;
}

void AdSdk::configure(const AdNetwork& network, uint64_t seed) {
  network_ = network;
  rng_.seed(seed);
}

// With a fill rate of 0 the test draw() >= 0 holds each time and no ad comes; with displayFailure
// 0 the test draw() < 0 cannot hold and no show fails that way.
float AdSdk::draw() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_); }

// The game is paused while an ad covers it, as a phone pauses an app under a full-screen ad.
void AdSdk::pauseGame(bool paused) {
  if (World* w = World::currentOrNull()) w->setPaused(paused);
}

// Drops what belongs to one world's session and lifts the pause if an ad was up. The network, the
// generator and the call log stay, and so does nextToken_: tokens are not reused, so an old token
// cannot remove a newer subscription.
void AdSdk::clearRuntime() {
  if (showing_.active) pauseGame(false);
  subs_.clear();
  pending_.clear();
  inter_.clear();
  rewarded_.clear();
  showing_ = {};
  initialized_ = initializing_ = false;
  userConsent_ = ageRestricted_ = false;
  sdkKey_.clear();
}

// Goes further than clearRuntime: it also restores the default network, the seed and the call log,
// and destroys the driver.
void AdSdk::reset() {
  clearRuntime();
  network_ = AdNetwork{};
  rng_.seed(0);
  calls_.clear();
  if (GameObject* d = driver_.get())
    if (World* w = World::currentOrNull()) w->destroy(d);
  driver_.reset();
  // Makes the next ensureDriver count as a first start, with no second clearing.
  hadDriver_ = false;
}

// The driver lives in the running world. When a new world runs (a test's next
// world), nothing of the old one is left to answer: start over from a fresh SDK.
void AdSdk::ensureDriver() {
  if (driver_) return;
  World* w = World::currentOrNull();
  if (!w) return;
  // A driver existed before but its handle is empty now, so the state is from an earlier world.
  // Clearing happens before the caller goes on, which is why subscribe and load call this method
  // before they add or look up anything.
  if (hadDriver_) clearRuntime();
  hadDriver_ = true;
  GameObject* go = w->create("Ad SDK");
  // Keeps the driver through scene loads; otherwise each load would end the session.
  w->dontDestroyOnLoad(go);
  auto* d = go->addComponent<AdSdkDriver>();
  d->overlay = buildOverlay(go);
  driver_ = go;
}

void AdSdk::schedule(double delay, std::function<void()> fire) {
  // A negative delay counts as 0. The frame number keeps the event out of the current frame, and
  // the serial breaks ties between equal due times.
  pending_.push_back(
      {Time::realtimeSinceStartup() + std::max(0.0, delay), Time::frameCount(), serial_++, std::move(fire)});
}

int AdSdk::subscribeInitialized(InitHandler fn) {
  ensureDriver();
  // The kind and event are placeholders here; the init flag keeps emit from matching them.
  subs_.push_back({nextToken_, true, AdKind::Interstitial, AdEvent::Loaded, std::move(fn), nullptr});
  return nextToken_++;
}

int AdSdk::subscribe(AdKind kind, AdEvent event, AdHandler fn) {
  ensureDriver();
  subs_.push_back({nextToken_, false, kind, event, nullptr, std::move(fn)});
  return nextToken_++;
}

void AdSdk::unsubscribe(int token) {
  std::erase_if(subs_, [token](const Subscription& s) { return s.token == token; });
}

bool AdSdk::isSubscribed(int token) const {
  return std::any_of(subs_.begin(), subs_.end(), [token](const Subscription& s) { return s.token == token; });
}

namespace {
// Swallows and logs whatever a handler throws, so the remaining handlers and the other due events
// still run.
template <class F>
void safely(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::warning(std::string("exception in an ad ") + what + " handler: " + e.what());
  } catch (...) {
    Log::warning(std::string("exception in an ad ") + what + " handler");
  }
}
}  // namespace

void AdSdk::emitInitialized() {
  SdkConfiguration config{network_.consent};
  // Works from a snapshot of tokens, since handlers may change subs_. One subscribed during the
  // event is not called for it, and one unsubscribed before its turn is not found and is skipped.
  std::vector<int> tokens;
  for (auto& s : subs_)
    if (s.init) tokens.push_back(s.token);
  for (int t : tokens)
    for (auto& s : subs_)
      if (s.token == t) {
        auto fn = s.onInit;  // the handler may unsubscribe itself
        safely("initialised", [&] { fn(config); });
        // Needed for more than speed: the handler may have changed subs_ and invalidated this
        // loop's iterators, so the loop must not go on.
        break;
      }
}

// Uses the same token snapshot as emitInitialized, narrowed to one kind and event.
void AdSdk::emit(AdKind kind, AdEvent event, const AdInfo& info) {
  std::vector<int> tokens;
  for (auto& s : subs_)
    if (!s.init && s.kind == kind && s.event == event) tokens.push_back(s.token);
  for (int t : tokens)
    for (auto& s : subs_)
      if (s.token == t) {
        auto fn = s.onAd;
        safely("event", [&] { fn(info); });
        break;
      }
}

void AdSdk::setSdkKey(const std::string& key) {
  calls_.push_back("setSdkKey");
  sdkKey_ = key;
}

void AdSdk::initialize() {
  calls_.push_back("initialize");
  ensureDriver();
  // A repeated call is still logged but starts nothing, so the initialised event comes once per
  // session.
  if (initialized_ || initializing_) return;
  // Only warns: initialisation goes on and completes with a malformed key too.
  if (!isValidSdkKey(sdkKey_)) Log::warning("ad SDK: the SDK key is missing or malformed");
  initializing_ = true;
  schedule(network_.initDelay, [this] {
    // Both flags change before the handlers run, so a handler can load ads straight away.
    initializing_ = false;
    initialized_ = true;
    emitInitialized();
  });
}

void AdSdk::setIsAgeRestrictedUser(bool restricted) {
  calls_.push_back("setIsAgeRestrictedUser");
  // Only recorded for its getter; no load or show outcome here depends on it, and the same goes
  // for the consent flag.
  ageRestricted_ = restricted;
}

void AdSdk::setHasUserConsent(bool consent) {
  calls_.push_back("setHasUserConsent");
  userConsent_ = consent;
}

void AdSdk::load(AdKind kind, const std::string& id) {
  calls_.push_back(kind == AdKind::Interstitial ? "loadInterstitial" : "loadRewarded");
  ensureDriver();
  // Creates the unit on first use.
  Unit& u = unit(kind, id);
  if (u.loading) return;  // the answer already on its way covers this request
  u.loading = true;
  // The outcome is fixed at the request, not at the answer, so an SDK that finishes initialising
  // meanwhile does not rescue an early load. The generator is used only when the first two checks
  // pass.
  int code = 0;
  if (!initialized_)
    code = kAdErrorNotInitialised;
  else if (!network_.reachable)
    code = kAdErrorNoNetwork;
  else if (draw() >= (kind == AdKind::Interstitial ? network_.interstitialFill : network_.rewardedFill))
    code = kAdErrorNoFill;
  // An uninitialised SDK answers without the load delay, though still in a later frame.
  schedule(code == kAdErrorNotInitialised ? 0 : network_.loadDelay, [this, kind, id, code] {
    Unit& u = unit(kind, id);
    u.loading = false;
    u.loaded = code == 0;
    AdInfo info{id, code};
    // Emitted after the flags are set, so a Loaded handler can show the ad at once and a
    // LoadFailed handler can load again.
    emit(kind, code == 0 ? AdEvent::Loaded : AdEvent::LoadFailed, info);
  });
}

bool AdSdk::isReady(AdKind kind, const std::string& id) const {
  const auto& units = kind == AdKind::Interstitial ? inter_ : rewarded_;
  // Uses find, so asking about an unknown unit does not create it.
  auto it = units.find(id);
  // While an ad is on screen no unit is ready, not even another loaded one.
  return initialized_ && it != units.end() && it->second.loaded && !showing_.active;
}

void AdSdk::show(AdKind kind, const std::string& id) {
  calls_.push_back(kind == AdKind::Interstitial ? "showInterstitial" : "showRewarded");
  ensureDriver();
  // Failures go through the queue like successes, so the caller hears of them only after show has
  // returned.
  auto fail = [&](int code) {
    schedule(0, [this, kind, id, code] { emit(kind, AdEvent::DisplayFailed, AdInfo{id, code}); });
  };
  if (!isReady(kind, id)) return fail(kAdErrorNotReady);
  // Comes before the display draw, so an ad that then fails to display is spent too and needs a
  // new load.
  unit(kind, id).loaded = false;  // a shown ad is used up
  if (draw() < network_.displayFailure) return fail(kAdErrorDisplay);
  showing_ = Showing{true, kind, id, Time::realtimeSinceStartup(), false, false};
  pauseGame(true);
  // Queued before the click, so with equal due times its lower serial puts Displayed first.
  schedule(0, [this, kind, id] { emit(kind, AdEvent::Displayed, AdInfo{id}); });
  if (draw() < network_.clickRate)
    schedule(std::min(0.5f, network_.adSeconds), [this, kind, id] { emit(kind, AdEvent::Clicked, AdInfo{id}); });
}

float AdSdk::secondsLeft() const {
  if (!showing_.active) return 0;
  // Started at 10 with adSeconds 5, the answer at 12 is 3, and from 15 on it stays 0.
  return std::max(0.0f, network_.adSeconds - static_cast<float>(Time::realtimeSinceStartup() - showing_.started));
}

void AdSdk::closeAd() {
  if (!showing_.active) return;
  // The copy keeps the kind and unit for the Hidden event, since showing_ is cleared first. The
  // game resumes at once while the event follows in a later frame, and a second close finds
  // nothing active.
  const Showing s = showing_;
  showing_ = {};
  pauseGame(false);
  schedule(0, [this, s] { emit(s.kind, AdEvent::Hidden, AdInfo{s.unit}); });
}

void AdSdk::pump() {
  // The viewer: the reward comes with the end of the countdown, the close when the viewer acts.
  if (showing_.active) {
    const double elapsed = Time::realtimeSinceStartup() - showing_.started;
    if (showing_.kind == AdKind::Rewarded && !showing_.rewarded && elapsed >= network_.adSeconds) {
      // Grants the reward once per ad, as this branch runs every frame after the countdown until
      // the ad closes.
      showing_.rewarded = true;
      // The id is copied because showing_ may be cleared before the event fires. If one long frame
      // passes both the countdown and the closing time, the reward is still queued ahead of
      // Hidden.
      schedule(0, [this, id = showing_.unit] {
        const AdReward& r = network_.reward;
        emit(AdKind::Rewarded, AdEvent::ReceivedReward, AdInfo{id, 0, r.label, r.amount});
      });
    }
    // With adSeconds 5 a watching viewer closes at 5.5. A closing one acts at closeAfter, but no
    // later than 4.95, so closeAfter 10 still comes before the end of the countdown.
    if ((network_.viewer == AdViewer::Watch && elapsed >= network_.adSeconds + kWatchLinger) ||
        (network_.viewer == AdViewer::Close && elapsed >= std::min(network_.closeAfter, network_.adSeconds * 0.99f)))
      closeAd();
  }
  const double now = Time::realtimeSinceStartup();
  const int frame = Time::frameCount();
  // Due events are moved out before any is fired, because handlers may schedule more and change
  // pending_ while it would be walked.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // The small tolerance absorbs rounding in the clock sums, and the strict frame test holds back
    // events queued in this same frame, even with no delay.
    if (it->due <= now + 1e-9 && it->frame < frame) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
    // Orders by due time, then by the order of scheduling.
    return a.due != b.due ? a.due < b.due : a.serial < b.serial;
  });
  for (auto& p : due) p.fire();
}

// Reports the simulated setting, not the state of the machine's own connection.
bool networkReachable() { return AdSdk::instance().network().reachable; }

}  // namespace engine::sdk

#include "game/autoplay/test_player.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/camera.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/ui/ui.h"
#include "game/autoplay/chickens_track_play.h"
#include "game/autoplay/keep_away_from_farmers.h"
#include "game/autoplay/player_dice.h"
#include "game/autoplay/room_play.h"
#include "game/bonus/collect_sheeps_level_logic.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/mud_settings.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/progress_detection.h"
#include "game/level/standard_level_logic.h"
#include "game/level/zabor_behaviour.h"

using engine::Vec2;
using engine::Vec3;
namespace m = engine::math;

namespace {
constexpr float kSettleSeconds = 0.6f;  // a control must stay up this long before it is tapped
constexpr float kTapGap = 0.4f;         // real seconds between taps
constexpr float kDragWorld = 0.42f;     // drag length on the touch plane: a little over full speed
constexpr float kStuckSeconds = 1.5f;
constexpr float kStealReach = 4.f;  // while painting, a rival's pig this close is worth stealing

float now() { return engine::Time::unscaledTime(); }

// The control's method, if it is one the player wants to tap.
int controlRank(const std::vector<engine::UiCall>& calls) {
  const auto& wanted = TestPlayer::controls();
  int best = -1;
  for (auto& c : calls) {
    auto it = std::find(wanted.begin(), wanted.end(), c.method);
    if (it != wanted.end()) {
      const int r = static_cast<int>(it - wanted.begin());
      if (best < 0 || r < best) best = r;
    }
  }
  return best;
}

// A control can be tapped when the point under its centre reaches it.
// The active buttons and touch areas at and below go, each list in tree order. One walk
// with exact type checks: this runs every frame over the whole interface, and neither kind
// of control has subclasses.
void collectControls(const engine::GameObject& go, std::vector<engine::UiButton*>& buttons,
                     std::vector<engine::UiTouchArea*>& areas) {
  if (!go.activeInHierarchy()) return;
  for (const auto& c : go.components()) {
    const std::type_info& t = typeid(*c);
    if (t == typeid(engine::UiButton))
      buttons.push_back(static_cast<engine::UiButton*>(c.get()));
    else if (t == typeid(engine::UiTouchArea))
      areas.push_back(static_cast<engine::UiTouchArea*>(c.get()));
  }
  for (const engine::Transform* child : go.transform().children()) collectControls(child->gameObject(), buttons, areas);
}

bool reachable(engine::GameObject& go, Vec2& at) {
  auto* rect = go.getComponent<engine::UiRect>();
  if (!rect) return false;
  const auto r = rect->screenRect();
  if (r.size().x < 4 || r.size().y < 4) return false;
  at = r.center();
  if (at.x < 0 || at.y < 0 || at.x > engine::Screen::width() || at.y > engine::Screen::height()) return false;
  for (engine::GameObject* hit = engine::UiSystem::hit(at); hit;
       hit = hit->transform().parent() ? &hit->transform().parent()->gameObject() : nullptr) {
    if (hit == &go) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& TestPlayer::controls() {
  // In the pigs' room its visit decides.
  static std::vector<std::string> room;
  if (RoomPlay::controls(room)) return room;
  // On the finish screen it opens every gift it is offered, and it claims the tripled
  // coins when the level it just completed (the number the title shows) is a multiple
  // of three; otherwise it declines. A dimmed offer (no video) is never tapped. On a
  // start screen it looks into the room when that is worth it. On the farm map it taps
  // the prompt once it shows. A skin a quest unlocked is worn at once.
  static const std::vector<std::string> claiming = {"AcceptButton",      "StartGameplayButton", "WearNewSkinButton",
                                                    "OpenGiftButton",    "ClaimX3Button",       "NoThanksButton",
                                                    "ReloadSceneButton", "TapToContinueButton"};
  static const std::vector<std::string> declining = {"AcceptButton",       "StartGameplayButton", "WearNewSkinButton",
                                                     "OpenGiftButton",     "NoThanksButton",      "ReloadSceneButton",
                                                     "TapToContinueButton"};
  static std::vector<std::string> visiting;
  const PlayerSavesData* saves = GameplayManager::playerSavesData.get();
  const auto& usual = saves && saves->levelsComplete % 3 == 0 ? claiming : declining;
  const std::vector<std::string>* base = &usual;
  if (saves && RoomPlay::wantsRoom(saves->coins)) {
    visiting = usual;
    visiting.insert(visiting.begin() + 1, "OpenRoomButton");  // before the start screen's own tap
    base = &visiting;
  }
  if (firstTap.empty()) return *base;
  static std::vector<std::string> first;
  first = {firstTap};
  first.insert(first.end(), base->begin(), base->end());
  return first;
}

TestPlayer::TestPlayer(engine::World& world, bool idle) : world_(world), idle_(idle) {
  RoomPlay::reset(!idle);
  autoplay::PlayerDice::reset();
  // Decide at the end of each frame what the finger does in the next one.
  hook_ = world_.addHook(engine::Phase::EndOfFrame, [this] { think(); });
}

TestPlayer::~TestPlayer() { world_.removeHook(hook_); }

void TestPlayer::releaseHand() {
  if (holding_) engine::SyntheticPointer::release(engine::Input::position());
  holding_ = false;
}

void TestPlayer::think() {
  if (world_.pausedBy(engine::PauseReason::Background)) return;  // nobody touches an app that is away
  if (tapping_) {
    engine::SyntheticPointer::release(tapAt_);
    tapping_ = false;
    nextTapTime_ = now() + kTapGap;
    return;
  }
  if (tapControl()) return;
  if (wash_.play()) return;
  if (auto* sheep = CollectSheepsLevelLogic::_instance.get()) return herd(*sheep);
  if (!idle_ && wreck_.play(holding_)) return;
  if (!idle_ && autoplay::PlayChickensTrack(holding_)) return;
  auto* level = StandardLevelLogic::_instance.get();
  auto* leader = level ? level->mainPlayerBehaviour.get() : nullptr;
  const bool playing = GameplayManager::currentControlState == GameplayManager::ControlState::TapOn;
  if (idle_ || !level || !leader || !playing || level->HasPlayerCompletePainting()) {
    releaseHand();
    goal_ = Goal::None;
    return;
  }
  steer(*level, *leader);
}

bool TestPlayer::tapControl() {
  // The most wanted control on screen that has settled.
  engine::GameObject* best = nullptr;
  int bestRank = -1;
  Vec2 bestAt{0};
  std::vector<engine::GameObject*>& seen = scratch_.seen;
  seen.clear();
  const auto consider = [&](engine::GameObject& go, int rank) {
    Vec2 at;
    if (rank < 0 || !reachable(go, at)) return;
    seen.push_back(&go);
    if (bestRank < 0 || rank < bestRank) {
      best = &go;
      bestRank = rank;
      bestAt = at;
    }
  };
  // Only what the interface shows: the canvases' trees, not the whole scene.
  // A copy: looking for what is under a control's centre lists the canvases again.
  scratch_.canvases = engine::UiSystem::rootCanvases();
  for (auto* canvas : scratch_.canvases) {
    auto& root = canvas->gameObject();
    scratch_.buttons.clear();
    scratch_.areas.clear();
    collectControls(root, scratch_.buttons, scratch_.areas);
    for (auto* b : scratch_.buttons) {
      if (b->isInteractable()) consider(b->gameObject(), controlRank(b->onClick));
    }
    for (auto* t : scratch_.areas) {
      const int release = controlRank(t->onRelease), press = controlRank(t->onPress);
      consider(t->gameObject(), release < 0 || (press >= 0 && press < release) ? press : release);
    }
  }
  if (seen != seen_) {
    seen_ = seen;
    seenSince_ = now();
  }
  if (!best || now() - seenSince_ < kSettleSeconds || now() < nextTapTime_) return best != nullptr;
  releaseHand();
  wash_.release();
  if (bestRank == 0) firstTap.clear();  // a pending first tap ranks above everything
  engine::SyntheticPointer::press(bestAt);
  tapAt_ = bestAt;
  tapping_ = true;
  return true;
}

bool TestPlayer::chooseTarget(StandardLevelLogic& level, PlayerBehaviour& leader, Vec3& target) {
  const Vec3 here = leader.transform().position();
  const Vec3 ahead = leader.transform().forward();
  // Free pigs first: the crowd is what paints. Once painting, a rival's pig close by is
  // still worth a detour: stealing it shrinks their brush and widens ours.
  const bool painting = level.GameplayPhazeIsPaint();
  if (!painting || StandardLevelLogic::levelHasBots) {
    float best = painting ? kStealReach * kStealReach : 1e30f;
    for (auto& ph : StandardLevelLogic::pigs) {
      PigBehaviour* pig = ph.get();
      if (!pig || pig->leaderPlayerBehaviour == &leader) continue;
      if (pig->pigIsCollected && (pig->immunity || !StandardLevelLogic::levelHasBots)) continue;
      if (pig->leaderPlayerBehaviour && pig->leaderPlayerBehaviour->collectedPigs.size() < 2) continue;
      if (painting && !pig->leaderPlayerBehaviour) continue;
      const float d = engine::math::flatDistanceSquared(pig->transform().position(), here);
      if (d < best) {
        best = d;
        target = pig->transform().position();
        goal_ = Goal::Pig;
      }
    }
    if (best < (painting ? kStealReach * kStealReach : 1e30f)) return true;
  }
  // Then mud: the big pool once it can be reached (a fence opens in the painting phase), else a small one.
  if (!leader.playerIsDirty) {
    if (auto* big = level.bigMud.get(); big && big->gameObject().activeInHierarchy()) {
      auto* fence = level.zaborAroundBigMud.get();
      const bool fenced = fence && !fence->broken && fence->bigMud == &big->gameObject();
      if (!fenced || level.GameplayPhazeIsPaint()) {
        target = big->transform().position();
        goal_ = Goal::Mud;
        return true;
      }
    }
    float best = 1e30f;
    for (auto& mh : level.muds) {
      MudSettings* mud = mh.get();
      if (!mud || mud->mudType != MudSettings::MudType::Small || !mud->gameObject().activeInHierarchy()) continue;
      if (!mud->mudCollider || !mud->mudCollider->enabled()) continue;
      const float d = engine::math::flatDistanceSquared(mud->transform().position(), here);
      if (d < best) {
        best = d;
        target = mud->transform().position();
        goal_ = Goal::Mud;
      }
    }
    if (best < 1e30f) return true;
  }
  // Then ground that is still bare: the patch worth most for the way to it, counted on
  // a coarse grid of the points that show none of our mud yet; ground the rivals have
  // not painted counts double.
  const auto& pts = ProgressDetection::progressionPoints;
  const auto& owners = ProgressDetection::JobSystemOn() ? ProgressDetection::_pointsOwnerDataArray
                                                        : ProgressDetection::progressionPointsOwner;
  const bool byOwner = !owners.empty() && owners.size() == pts.size();
  const float r = std::max(StandardLevelLogic::levelRadius, 1.f);
  constexpr float kCell = 2.f;
  const int n = static_cast<int>(std::ceil(2 * r / kCell)) + 1;
  patches_.assign(static_cast<size_t>(n * n), Patch{});
  for (size_t i = 0; i < pts.size(); ++i) {
    if (byOwner && owners[i] == 1) continue;
    const int cx = std::clamp(static_cast<int>((pts[i].x + r) / kCell), 0, n - 1);
    const int cz = std::clamp(static_cast<int>((pts[i].y + r) / kCell), 0, n - 1);
    Patch& p = patches_[static_cast<size_t>(cz * n + cx)];
    const int weight = byOwner && owners[i] == 2 ? 1 : 2;
    p.sum += pts[i] * static_cast<float>(weight);
    p.count += weight;
  }
  float best = 0;
  for (const Patch& p : patches_) {
    if (p.count == 0) continue;
    const Vec2 c = p.sum / static_cast<float>(p.count);
    Vec3 to(c.x - here.x, 0, c.y - here.z);
    const float d = m::magnitude(to);
    const float turn = d > 1e-4f ? 1.f - glm::dot(to / d, ahead) : 0.f;  // 0 ahead .. 2 behind
    const float score = static_cast<float>(p.count) / (d + 2.f + 3.f * turn);
    if (score > best) {
      best = score;
      target = Vec3(c.x, 0, c.y);
      goal_ = Goal::Paint;
    }
  }
  return best > 0;
}

void TestPlayer::steer(StandardLevelLogic& level, PlayerBehaviour& leader) {
  const Vec3 here = leader.transform().position();
  const float t = engine::Time::time();
  if (engine::math::flatDistanceSquared(here, lastPosition_) > 0.09f) {
    lastPosition_ = here;
    lastProgressTime_ = t;
  }
  Vec3 target;
  if (t < unstickUntil_) {
    target = unstickTarget_;
    goal_ = Goal::Unstick;
  } else if (t - lastProgressTime_ > kStuckSeconds) {
    // Held against something: run somewhere else for a moment.
    Vec2 r;
    do r = Vec2(autoplay::PlayerDice::range(-1.f, 1.f), autoplay::PlayerDice::range(-1.f, 1.f));
    while (r.x * r.x + r.y * r.y > 1.f);
    r *= StandardLevelLogic::levelRadius * 0.7f;
    unstickTarget_ = Vec3(r.x, 0, r.y);
    unstickUntil_ = t + 1.f;
    lastProgressTime_ = t;
    target = unstickTarget_;
    goal_ = Goal::Unstick;
  } else if (!chooseTarget(level, leader, target)) {
    releaseHand();
    goal_ = Goal::None;
    return;
  }
  target = autoplay::KeepAwayFromFarmers(leader, target);
  Vec3 dir = target - here;
  dir.y = 0;
  if (m::magnitude(dir) < 1e-3f) return;
  dragAlong(m::normalized(dir));
}

void TestPlayer::dragAlong(const Vec3& dir) {
  const Vec2 anchor = dragAnchor();
  if (!holding_) {
    engine::SyntheticPointer::press(anchor);
    holding_ = true;
    return;
  }
  engine::SyntheticPointer::moveTo(anchor + dragFor(dir));
}

Vec2 TestPlayer::dragAnchor() { return Vec2(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.4f); }

// The touch plane's mapping is linear, so two probes give it.
Vec2 TestPlayer::dragFor(const Vec3& dir) {
  auto* cam = engine::Camera::main();
  if (!cam) return Vec2(0);
  const Vec2 anchor = dragAnchor();
  const auto onPlane = [&](Vec2 s) {
    Vec3 w = cam->screenToWorldPoint(Vec3(s.x, s.y, 1.f));
    return Vec2(w.x, w.z);
  };
  const Vec2 o = onPlane(anchor);
  const Vec2 ex = (onPlane(anchor + Vec2(100, 0)) - o) / 100.f;
  const Vec2 ey = (onPlane(anchor + Vec2(0, 100)) - o) / 100.f;
  const float det = ex.x * ey.y - ey.x * ex.y;
  if (std::abs(det) < 1e-9f) return Vec2(0);
  const Vec2 want(dir.x * kDragWorld, dir.z * kDragWorld);
  Vec2 px((want.x * ey.y - ey.x * want.y) / det, (ex.x * want.y - want.x * ex.y) / det);
  // A finger stays on the glass.
  const Vec2 lo(8 - anchor.x, 8 - anchor.y);
  const Vec2 hi(engine::Screen::width() - 8 - anchor.x, engine::Screen::height() - 8 - anchor.y);
  const float s = std::min({1.f, px.x < lo.x ? lo.x / px.x : 1.f, px.x > hi.x ? hi.x / px.x : 1.f,
                            px.y < lo.y ? lo.y / px.y : 1.f, px.y > hi.y ? hi.y / px.y : 1.f});
  return px * s;
}

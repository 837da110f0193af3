/*
 * Makes props react when a leader, a pig or a cow's head touches them. OnTriggerEnter sorts
 * contacts by layer and passes accepted ones to React, which releases the body and applies the
 * effect of the prop's type, mostly scaled by the leader's forwardSpeed. pushedByPlayer remembers
 * who last set the prop off, so that a later hit on a cow can count for the player. Paint buckets
 * also enter a shared list that GetNearestBucket searches.
 */
#include "game/level/destroyables_logic.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/flow/audio_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/gameplay_settings.h"
#include "game/flow/skin_quests.h"
#include "game/level/cow_behaviour.h"
#include "game/level/level_fx.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"

using engine::Vec3;
using QuestType = PlayersSkins::QuestType;
namespace m = engine::math;

namespace {
constexpr int kCowHeadLayer = 14;
constexpr int kLeaderLayer = 10;
constexpr int kPigLayer = 11;

float sqrDistance(const Vec3& a, const Vec3& b) { return glm::dot(a - b, a - b); }
}  // namespace

void DestroyablesLogic::Awake() {
  _rigidbody = gameObject().getComponent<engine::Rigidbody>();
  if (auto* rb = _rigidbody.get()) rb->isKinematic = true;
  if (_type == Type::PaintBucket) allBucketsOnScene.emplace_back(this);
}

void DestroyablesLogic::OnTriggerEnter(engine::Collider& c) {
  auto& go = c.gameObject();
  const bool simple = _type == Type::SimpleDestroy;
  if (go.layer == kCowHeadLayer) {
    // The cow lookup comes first, so a cow backs away whoever pushed the prop; only the quest
    // depends on the player.
    if (CowBehaviour::CowHeadWasTriggeredByBox(&c) && pushedByPlayer) SkinQuests::Count(QuestType::HitCow);
  } else if (go.layer == kPigLayer) {
    auto* pig = go.getComponent<PigBehaviour>();
    // A SimpleDestroy prop needs a dirty pig, any other type a collected one.
    if (!pig || !(simple ? pig->pigIsDirty : pig->pigIsCollected)) return;
    React(pig->leaderPlayerBehaviour.get(), go.transform().position());
  } else if (go.layer == kLeaderLayer) {
    auto* leader = go.getComponent<PlayerBehaviour>();
    if (!leader || (simple && !leader->playerIsDirty)) return;
    React(leader, go.transform().position());
  }
}

void DestroyablesLogic::React(const PlayerBehaviour* leader, const Vec3& from) {
  // Without a leader the speed is 0, so the body is released but gets no kick.
  const float v = leader ? leader->forwardSpeed : 0.f;
  pushedByPlayer = leader && !leader->playerIsBot;
  if (pushedByPlayer && _type == Type::Pumpkin) SkinQuests::Count(QuestType::HitAnyPumpkin);
  auto* rb = _rigidbody.get();
  // Ends the kinematic state set in Awake, so the body can move under physics from here on.
  if (rb) rb->isKinematic = false;
  const Vec3 here = transform().position();
  Sounds::Play("propHit", here);
  switch (_type) {
    case Type::Ball: {
      Vec3 d = here - from;
      d.y = v * 0.5f;
      CowBehaviour* cow = CowBehaviour::cowHead.get();
      // While the latest cow has not backed away, the ball flies at a point 2 units above its head
      // instead of away from the toucher.
      if (cow && !cow->cowWasMovedBack && cow->headTransform)
        d = cow->headTransform->transform().position() + Vec3(0, 2, 0) - here;
      // The direction is normalized, so distance does not matter: a leader speed of 2 gives a kick
      // of 60.
      const Vec3 kick = m::normalized(d) * (v * 30.f);
      if (rb) {
        rb->setVelocity(kick);
        rb->setAngularVelocity(kick);
      }
      CreateFX();
      break;
    }
    case Type::UpAndZeroScale: {
      Vec3 d = here - from;
      d.y = v * 0.25f;
      if (rb) {
        rb->setVelocity(Vec3(0, 1, 0) * (v * 40.f));
        rb->setAngularVelocity(-m::normalized(d) * (v * 30.f));
      }
      // The callback holds a handle rather than this, so it does nothing if the prop is destroyed
      // before the tween ends. With 0.7 s delay and 0.3 s shrinking, the prop is switched off
      // after about a second.
      engine::Handle<engine::GameObject> self(&gameObject());
      engine::tween::scale(transform(), 0.01f, 0.3f).delay(0.7f).onComplete([self] {
        if (self) self->setActive(false);
      });
      CreateFX();
      break;
    }
    case Type::PaintBucket:
      break;  // let go: the bucket falls over by itself
    case Type::Pumpkin:
      if (rb) rb->setVelocity(m::normalized(here - from) * (v * 5.f));
      break;
    case Type::SimpleDestroy:
      gameObject().setActive(false);
      break;
  }
}

void DestroyablesLogic::CreateFX() {
  const float now = engine::Time::time();
  // Limits the effect to one per second: after one at 5.0, a call at 5.6 is skipped and one at 6.1
  // passes.
  if (now - lastTimeFX < 1.f) return;
  if (auto* gm = GameplayManager::Instance.get(); gm && gm->gameplaySettings)
    levelfx::spawn(gm->gameplaySettings->pigHitZaborFX, transform().position());
  lastTimeFX = now;
}

engine::Transform* DestroyablesLogic::GetNearestBucket() {
  DestroyablesLogic* best = nullptr;
  float bestD = 0;
  const engine::GameObject* leader = StandardLevelLogic::mainPlayer.get();
  for (auto& h : allBucketsOnScene) {
    DestroyablesLogic* b = h.get();
    if (!b) continue;  // left behind by an earlier scene
    if (!best) {
      best = b;
      if (leader) bestD = sqrDistance(b->transform().position(), leader->transform().position());
      continue;
    }
    // With no leader there is nothing to measure from, so the first live bucket is taken.
    if (!leader) break;
    if (float d = sqrDistance(b->transform().position(), leader->transform().position()); d < bestD) {
      bestD = d;
      best = b;
    }
  }
  // The list may be empty or hold only dead handles, so callers must be ready for null.
  if (!best) {
    engine::Log::warning("Error -> DestroyablesLogic , GetNearestBucket()");
    return nullptr;
  }
  return &best->transform();
}

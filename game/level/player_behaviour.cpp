/*
 * Moves a leader pig with its crowd and answers the leader's meetings with loose pigs, mud, fences
 * and the washing farmer. Each fixed step turns the steering input into speed and heading, pulls
 * the collected pigs toward their slots and lays trail while the leader is dirty. The contact
 * methods act on that step through shared fields: playerIsDirty switches the trail,
 * playerWasWashedByFarmerSpeed feeds the target speed, and collectedPigs decides who follows.
 * Awake has to come first, since movement and mud handling return at once without
 * gameplaySettings.
 */
#include "game/level/player_behaviour.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/haptics.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/fx/particles.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_tweens.h"
#include "game/flow/audio_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/bot_ai.h"
#include "game/level/leader_steering.h"
#include "game/level/level_fx.h"
#include "game/level/mud_settings.h"
#include "game/level/pig_behaviour.h"
#include "game/level/pig_look.h"
#include "game/level/standard_level_logic.h"
#include "game/level/surface_awake.h"
#include "game/level/zabor_behaviour.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(PlayerBehaviour);

using engine::Vec3;
namespace m = engine::math;

// Finds what the other methods rely on and resets the mud and wash state. A missing manager, body
// or BotAI is tolerated: the fields it would have filled keep their values.
void PlayerBehaviour::Awake() {
  if (auto* gm = GameplayManager::Instance.get()) {
    gameplaySettings = gm->gameplaySettings;
    _aiSettings = gm->aiSettings;
    uiLogic = gm->uiLogic;
  }
  standardLevelLogic = StandardLevelLogic::_instance;
  collectedPigs.clear();
  agent = gameObject().getComponent<engine::NavMeshAgent>();
  // Sharing comes before the clear colour is written below, so that the write reaches the matching
  // parts through the shared material.
  if (auto* body = mainPlayerRenderer.get()) piglook::shareSkinMaterial(gameObject(), *body);
  if (auto* body = mainPlayerRenderer.get(); body && gameplaySettings) {
    body->material().color = playerIsBot ? gameplaySettings->botClearColor : gameplaySettings->mainPlayerClearColor;
    // Both ways of getting clean, the fade after small mud and the farmer's wash, return to this
    // colour.
    standardPigsColor = body->material().color;
  }
  playerIsDirty = false;
  playerWasInBigMud = false;
  playerWasWashedByFarmerSpeed = 1;
  if (auto* drool = droolSprite.get()) droolSpriteRenderer = drool->getComponent<engine::SpriteRenderer>();
  if (!playerIsBot) {
    rotationSpeed = 30;
    acceleration = 0.3f;
  } else {
    botAI = gameObject().getComponent<BotAI>();
    if (botAI && _aiSettings) {
      const auto& ai = *_aiSettings;
      switch (botAI->botType) {
        case BotAI::BotType::Easy:
          rotationSpeed = ai.easyBotRotationSpeed;
          acceleration = ai.easyBotAcceleration;
          break;
        case BotAI::BotType::Medium:
          rotationSpeed = ai.mediumBotRotationSpeed;
          acceleration = ai.mediumBotAcceleration;
          break;
        case BotAI::BotType::Aggressive:
          rotationSpeed = ai.aggressiveBotRotationSpeed;
          acceleration = ai.aggressiveBotAcceleration;
          break;
      }
    }
    if (auto* body = mainPlayerRenderer.get()) body->gameObject().layer = 0;
  }
}

void PlayerBehaviour::FixedUpdate() { MainPlayerMovement(); }

// Uses the fixed time step throughout, so it belongs in FixedUpdate; called per frame, speeds
// would change with the frame rate.
void PlayerBehaviour::MainPlayerMovement() {
  if (!gameplaySettings) return;
  const auto& s = *gameplaySettings;
  auto* level = standardLevelLogic.get();
  const bool paintPhase = level && level->GameplayPhazeIsPaint();
  const bool finished = level && level->HasPlayerCompletePainting();
  const float dt = engine::Time::fixedDeltaTime();
  // 1-2. Speed
  const float base = paintPhase ? s.playerPaintSpeed : s.playerSpeed;
  targetSpeed = steering::TargetSpeed(tapDown, direction, base, playerWasWashedByFarmerSpeed, dt);
  forwardSpeed = steering::NextSpeed(forwardSpeed, targetSpeed, acceleration, dt);
  auto& tr = transform();
  // No dt here: it already went into TargetSpeed and NextSpeed. Turning comes later, so this move
  // still follows the previous step's heading.
  if (auto* a = agent.get()) a->move(tr.forward() * forwardSpeed);
  // 3. Animation
  if (!finished) steering::Animate(mainPlayerAnimator.get(), forwardSpeed);
  // 4. Dust
  if (auto* dust = dustDuringRun.get()) {
    // The emission rate grows with speed, 0.2 giving 10. The isPlaying tests keep the effect from
    // being restarted or stopped again on each step.
    if (forwardSpeed > 0.15f) {
      dust->rateOverTime = forwardSpeed * 50.f;
      if (!dust->isPlaying()) dust->play();
    } else if (dust->isPlaying()) {
      dust->stop();
    }
  }
  // 5. Turning: slower in the diagonal bands so that axis-aligned runs are easy to hold
  steering::Turn(tr, direction, s, rotationSpeed, dt);
  // 6. Crowd following
  const float turnFactor = paintPhase ? 10.f : 1.f;
  const float speedFactor = paintPhase ? 7.5f : 3.5f;
  const engine::Mat4 leaderToWorld = tr.localToWorld();  // the pigs' moves leave it as it is
  for (auto& ph : collectedPigs) {
    PigBehaviour* pig = ph.get();
    if (!pig) continue;
    auto& pt = pig->transform();
    // Slots are in the leader's space and turn with it. For an unscaled leader at (5, 0, 3) facing
    // +z, slot (0, 0, -2) lands at (5, 0, 1).
    const Vec3 slot(leaderToWorld * engine::Vec4(pig->pigsPositionInCrowd, 1.0f));
    const Vec3 p = pt.position();
    const Vec3 v = p - slot;
    // After the finish the animators are left alone, or this loop would overwrite the poses set by
    // LevelFinished.
    engine::Animator* anim = finished ? nullptr : pig->animator.get();
    // Squared distance: within 0.1 units of its slot a pig stands still, which keeps it from
    // jittering around the exact point.
    if (glm::dot(v, v) <= 0.01f) {
      pig->pigsSpeed = 0;
      if (anim) {
        anim->setBool(GameplayManager::HASH_ANIM_Run, false);
        anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, 0);
      }
      continue;
    }
    const float d = m::magnitude(v);
    const float b = m::angle(pt.forward(), v);
    const Vec3 toSlot = slot - p;
    if (toSlot != Vec3(0)) {
      pt.setRotation(m::slerp(pt.rotation(), m::lookRotation(toSlot), std::clamp(dt * b * turnFactor, 0.f, 1.f)));
    }
    // The step shrinks with the distance, so a pig slows as it arrives. At 2 units away with dt
    // 0.02 it moves 0.14, or 0.3 in the paint phase. Once painting is complete it copies the
    // leader's speed instead.
    pig->pigsSpeed = finished ? forwardSpeed : d * speedFactor * dt;
    // The pig moves along its own heading, not straight at the slot, so it curves into place as
    // the turn above progresses.
    if (auto* pa = pig->agent.get()) pa->move(pt.forward() * pig->pigsSpeed);
    if (anim) {
      anim->setBool(GameplayManager::HASH_ANIM_Run, true);
      anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, pig->pigsSpeed * 20.f);
    }
  }
  // 7. Trail
  if (playerIsDirty && forwardSpeed > 0 && level) {
    level->SpawnDirt(tr.position(), playerIsBot, 0);
    if (playerIsBot && botAI) botAI->BotHasPaintedAPoint();
  }
}

// Slots follow the order of collectedPigs, so this must run after each change to the list. If the
// second of three pigs is stolen, the third moves up to slots[1]. Pigs beyond the table go to the
// leader's own origin.
void PlayerBehaviour::reassignSlots() {
  const auto& slots = StandardLevelLogic::crowdPositions;
  for (size_t i = 0; i < collectedPigs.size(); ++i) {
    if (auto* pig = collectedPigs[i].get()) pig->pigsPositionInCrowd = i < slots.size() ? slots[i] : Vec3(0);
  }
}

// With bots on the level a pig can change crowds; without them it is collected once. The old
// leader has to be read and its list cut before PigHasBeenCollected hands the pig to this one.
void PlayerBehaviour::MainPlayerCollectPig(PigBehaviour* pig) {
  if (!pig) return;
  auto* level = standardLevelLogic.get();
  const auto has = [](const std::vector<engine::Handle<PigBehaviour>>& list, PigBehaviour* p) {
    return std::find(list.begin(), list.end(), engine::Handle<PigBehaviour>(p)) != list.end();
  };
  if (StandardLevelLogic::levelHasBots) {
    // Touching a pig of one's own crowd does nothing, and an immune pig cannot be taken by anyone.
    if (pig->leaderPlayerBehaviour == this || pig->immunity) return;
    if (auto* other = pig->leaderPlayerBehaviour.get()) {
      // The last pig of a crowd cannot be stolen.
      if (other->collectedPigs.size() < 2) return;
      auto& list = other->collectedPigs;
      list.erase(std::remove(list.begin(), list.end(), engine::Handle<PigBehaviour>(pig)), list.end());
      if (gameplaySettings)
        levelfx::spawn(gameplaySettings->stealPigFX, pig->transform().position() + Vec3(0, 0.5f, 0));
      if (uiLogic) uiLogic->PlayerHasStolenAPig(playerIsBot);
      Sounds::Play("pigStolen", pig->transform().position());
      other->reassignSlots();
    }
    collectedPigs.emplace_back(pig);
    // Half the pigs, rounded up, is enough against bots: 5 of 9. The test is >=, so each further
    // pig reports to the level again.
    const int half = (StandardLevelLogic::pigsCountOnLevel + 1) / 2;
    if (static_cast<int>(collectedPigs.size()) >= half && level) level->PlayerCollectedAllThePigs();
    for (auto& bot : StandardLevelLogic::bots) {
      if (bot && bot->botAI) bot->botAI->SomePigsWasCollected(pig);
    }
  } else {
    if (pig->pigIsCollected || has(collectedPigs, pig)) return;
    collectedPigs.emplace_back(pig);
    if (static_cast<int>(collectedPigs.size()) == StandardLevelLogic::pigsCountOnLevel && level)
      level->PlayerCollectedAllThePigs();
  }
  // The pig is already in collectedPigs here, so reassignSlots gives it a place along with the
  // others.
  pig->PigHasBeenCollected(this);
  reassignSlots();
  if (uiLogic) uiLogic->ChangeCollectedPigsCount();
  if (gameplaySettings) levelfx::spawn(gameplaySettings->collectPigFX, pig->transform().position());
  Sounds::Play("pigCollected", pig->transform().position());
  if (!playerIsBot) engine::Haptics::lightTap();
}

// Big mud coats the leader until the farmer washes it; small mud wears off by itself and uses up
// its puddle.
void PlayerBehaviour::PlayerTriggeredMud(MudSettings* mud) {
  if (!mud || !gameplaySettings) return;
  const auto& s = *gameplaySettings;
  auto* level = standardLevelLogic.get();
  const engine::Color crowdDirt = playerIsBot ? s.botsPigsDirtColor : s.playerPigsDirtColor;
  const auto dirtyCrowd = [&] {
    for (auto& ph : collectedPigs) {
      if (ph) ph->ChangePigsDirtyFromMainPlayer(crowdDirt);
    }
  };
  // On levels with bots either kind of mud dirties the crowd, even when the small puddle is then
  // ignored below.
  if (StandardLevelLogic::levelHasBots) dirtyCrowd();
  const bool big = mud->mudType == MudSettings::MudType::Big;
  if (big) {
    if (level) level->StopBigMudBounce();
    playerWasInBigMud = true;
    if (playerIsBot && botAI) botAI->BotTriggeredBigMud();
  } else if (playerWasInBigMud) {
    // A leader still coated from big mud leaves a small puddle untouched, so it stays available to
    // others.
    return;
  }
  playerIsDirty = true;
  ChangePlayersColor(playerIsBot ? s.botDirtColor : s.mainPlayerDirtColor, 0, 0.3f, nullptr);
  if (big) {
    dirtyCrowd();
  } else {
    // The dirt colour takes 0.3 s to appear and the wait is 0.4 s, so it is reached before the 1 s
    // fade back begins. Undisturbed, the leader stays dirty for 1.4 s.
    startRoutine(_SetPigsColorToStandard(0.4f));
    // Switched off at once, so the shrinking puddle cannot trigger a second time.
    if (mud->mudCollider) mud->mudCollider->setEnabled(false);
    // The tween outlives this call; a handle lets its callback notice that the puddle has gone in
    // the meantime.
    engine::Handle<engine::GameObject> pool(&mud->gameObject());
    engine::tween::scale(mud->transform(), Vec3(0.01f), 0.5f).ease(engine::Ease::InBack).onComplete([pool] {
      if (pool) pool->setActive(false);
    });
  }
  levelfx::spawn(s.pigPaintFX, transform().position());
  Sounds::Play("mudSplash", transform().position());
  if (auto* ps = getInMudParticles.get()) ps->play();
  engine::Haptics::lightTap();
}

engine::Routine PlayerBehaviour::_SetPigsColorToStandard(float delay) {
  co_await engine::waitSeconds(delay);
  // Big mud entered during the wait must keep its colour and trail, so the fade is dropped.
  if (playerWasInBigMud) co_return;
  ChangePlayersColor(standardPigsColor, 0, 1.f, [this] { EndSmallMudEffect(); });
}

void PlayerBehaviour::EndSmallMudEffect() {
  playerIsDirty = false;
  if (auto* ps = getInMudParticles.get()) ps->stop();
  if (auto* level = standardLevelLogic.get()) level->ResetLineRenderer(0);
}

// One colour tween runs at a time: a new change kills the one before. onComplete travels with the
// tween, so without a body renderer it is not called.
void PlayerBehaviour::ChangePlayersColor(const engine::Color& c, float delay, float duration,
                                         std::function<void()> onComplete) {
  playersColorChangeTween.kill();
  auto* body = mainPlayerRenderer.get();
  if (!body) return;
  engine::Tween t = engine::tween::color(*body, c, duration);
  t.ease(engine::Ease::InCubic);
  if (delay != 0) t.delay(delay);
  if (onComplete) t.onComplete(std::move(onComplete));
  playersColorChangeTween = t;
}

void PlayerBehaviour::PlayerWasWashedByFarmer() {
  auto* level = standardLevelLogic.get();
  if (level) level->ResetLineRenderer(0);
  // Set directly because the tween waits 1 s before its first change. The leader crawls for that
  // second, then recovers over 2 s. Killing the old tween stops two washes from writing the factor
  // in turns.
  playerWasWashedByFarmerSpeed = 0.05f;
  washSpeedTween_.kill();
  washSpeedTween_ =
      engine::Tweens::fromTo(this, 0.05f, 1.f, 2.f, [this](float v) { playerWasWashedByFarmerSpeed = v; }).delay(1.f);
  playerIsDirty = false;
  // Ends the big mud state, so small puddles work on this leader again.
  playerWasInBigMud = false;
  ChangePlayersColor(standardPigsColor, 0, 0.3f, nullptr);
  if (level && level->GameplayPhazeIsPaint()) {
    for (auto& ph : collectedPigs) {
      if (ph) ph->PigWasWashed();
    }
  }
  if (auto* ps = getInMudParticles.get()) ps->stop();
  if (level) level->BigMudStartBounce();
  engine::Haptics::lightTap();
}

// Either breaks the fence for good or only shakes it. In the paint phase any fence breaks; before
// that only a simple one does, and only for a crowd of at least six, the leader not counted.
void PlayerBehaviour::PlayerTriggeredZabor(ZaborBehaviour* fence, engine::Collider* zaborTrigger) {
  if (!fence) return;
  auto* level = standardLevelLogic.get();
  const bool paintPhase = level && level->GameplayPhazeIsPaint();
  const Vec3 here = transform().position();
  const Vec3 fencePos = fence->transform().position();
  if (paintPhase || (fence->simpleZabor && collectedPigs.size() > 5)) {
    fence->broken = true;
    if (zaborTrigger) zaborTrigger->setEnabled(false);
    if (auto* obstacle = fence->zaborInside.get()) obstacle->setEnabled(false);
    auto& world = engine::World::current();
    for (auto& part : fence->partsTransforms) {
      auto* go = part.get();
      if (!go) continue;
      auto& pt = go->transform();
      if (pt.childCount() > 0) pt.child(0)->gameObject().layer = 0;
      // Shrinking runs from 2 s to 2.4 s, so it is over before the part is destroyed at 2.5 s.
      engine::tween::scale(pt, Vec3(0.01f), 0.4f).delay(2.f);
      world.destroy(go, 2.5f);
    }
    for (auto& c : fence->partsColliders) {
      if (c) c->setEnabled(true);
    }
    // Points from the leader to the fence, so the pieces fly away from the impact.
    const Vec3 w = fencePos - here;
    for (auto& rb : fence->partsRidigbodies) {
      if (!rb) continue;
      // Must come before the velocities: physics does not drive a kinematic body by them.
      rb->isKinematic = false;
      rb->setVelocity(w + Vec3(0, engine::Random::range(4.f, 10.f), 0));
      rb->setAngularVelocity(w);
    }
    for (auto* c : fence->mudColliders) c->setEnabled(true);
    for (auto* c : fence->bucketsColliders) c->setEnabled(true);
    if (!fence->simpleZabor && level) level->BigMudStartBounce();
    // Last, after the obstacle is disabled, so that the rebuilt surface can open the gap.
    if (level && level->surfaceAwake) level->surfaceAwake->RebuildNavigationSurface();
  } else {
    // The shake grows with impact speed: forwardSpeed 0.1 gives a strength of 5. Old tweens are
    // killed below so repeated bumps do not pile up.
    const Vec3 punch = m::normalized(fencePos - here) * forwardSpeed * 50.f;
    for (auto& part : fence->partsTransforms) {
      auto* go = part.get();
      if (!go) continue;
      engine::Tweens::killTweensOf(&go->transform());
      engine::tween::punchRotation(go->transform(), punch, 0.3f, 10, 1.f);
    }
  }
  if (gameplaySettings) levelfx::spawn(gameplaySettings->pigHitZaborFX, here + transform().forward() * 1.75f);
  Sounds::Play(fence->broken ? "fenceBreak" : "fenceShake", fencePos);
  engine::Haptics::lightTap();
}

// Needs theWinnerIsMainPlayer to be settled already. Running is stopped for the whole crowd before
// the winners' celebration is triggered.
void PlayerBehaviour::LevelFinished() {
  tapDown = false;
  radiusTween_.kill();
  // Growing agents push each other apart, which spreads the crowd over one second.
  radiusTween_ = engine::Tweens::fromTo(this, 0.6f, 1.2f, 1.f, [this](float r) { ResizeAgentRadius(r); });
  if (auto* ps = accelerationParticles.get()) ps->stop();
  if (auto* ps = getInMudParticles.get()) ps->stop();
  if (playerIsBot && botAI) botAI->LevelFinished();
  const auto stopRun = [](engine::Animator* a) {
    if (!a) return;
    a->setBool(GameplayManager::HASH_ANIM_Run, false);
    a->setFloat(GameplayManager::HASH_ANIM_RunSpeed, 0);
  };
  stopRun(mainPlayerAnimator.get());
  for (auto& ph : collectedPigs) {
    if (ph) stopRun(ph->animator.get());
  }
  const bool celebrate =
      playerIsBot ? !StandardLevelLogic::theWinnerIsMainPlayer : StandardLevelLogic::theWinnerIsMainPlayer;
  if (!celebrate) return;
  const auto fun = [](engine::Animator* a) {
    if (!a) return;
    // A random speed for each animal keeps the crowd from celebrating in lockstep.
    a->setFloat(GameplayManager::HASH_ANIM_FinishFunSpeed, engine::Random::range(0.5f, 1.f));
    a->setTrigger(GameplayManager::HASH_ANIM_FinishFun);
  };
  fun(mainPlayerAnimator.get());
  for (auto& ph : collectedPigs) {
    if (ph) fun(ph->animator.get());
  }
}

void PlayerBehaviour::ResizeAgentRadius(float result) {
  if (auto* a = agent.get()) a->radius = result;
  for (auto& ph : collectedPigs) {
    if (ph && ph->agent) ph->agent->radius = result;
  }
}

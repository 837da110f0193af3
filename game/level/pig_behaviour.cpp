/*
 * Runs one pig from free strolling to membership of a leader's crowd, along with its dirt and its
 * colour. Until PigHasBeenCollected, Update animates the pig and picks its stroll targets;
 * afterwards it only lays dirt. In a standard level dirt is the pigIsDirty flag plus a colour
 * tween, and pigsID ties the pig to its dirt line in the level logic. In the wash bonus level dirt
 * is a count of hose hits that selects a material.
 */
#include "game/level/pig_behaviour.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/haptics.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/fx/offscreen_indicator.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_tweens.h"
#include "game/bonus/wash_pigs_level_logic.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/level_fx.h"
#include "game/level/pig_look.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"

HW_COMPONENT(PigBehaviour);

using engine::Vec3;
namespace m = engine::math;

void PigBehaviour::Awake() {
  if (auto* gm = GameplayManager::Instance.get()) gameplaySettings = gm->gameplaySettings;
  auto& tr = transform();
  tr.setRotation(m::angleAxis(engine::Random::range(0.f, 359.f), Vec3(0, 1, 0)) * tr.rotation());
  // Kept so that every collection punch can start from the same size.
  standardPigsScale = tr.localScale();
  agent = gameObject().getComponent<engine::NavMeshAgent>();
  pigsRenderer = gameObject().getComponentInChildren<engine::MeshRenderer>();
  if (auto* body = pigsRenderer.get()) {
    piglook::shareSkinMaterial(gameObject(), *body);
    skinParts_ = piglook::skinParts(gameObject(), *body);
  }
  animator = gameObject().getComponentInChildren<engine::Animator>();
  uiArrowTarget = gameObject().getComponent<engine::OffscreenTarget>();
  changePointAfter = engine::Random::range(2.f, 4.f);
  if (GameplayManager::currentLevelType == GameplayManager::LevelType::BonusWashPigs) ShowWashMaterial(2);
  // A zero counter starts the ids at 1.
  if (pigsCounter == 0) pigsCounter = 1;
  pigsID = pigsCounter;
  pigsCounter += 1;
}

void PigBehaviour::OnDestroy() { pigsCounter = 0; }

bool PigBehaviour::leaderIsBot() const {
  auto* l = leaderPlayerBehaviour.get();
  return l && l->playerIsBot;
}

void PigBehaviour::Update() {
  // Stands before the pigIsCollected return so that pigs in a crowd leave dirt too.
  if (GameplayManager::currentLevelType == GameplayManager::LevelType::Standard && pigIsDirty && pigsSpeed > 0) {
    if (auto* level = StandardLevelLogic::_instance.get())
      level->SpawnDirt(transform().position(), leaderIsBot(), pigsID);
  }
  if (pigIsCollected) return;
  auto* a = agent.get();
  if (auto* anim = animator.get(); a && anim) {
    const Vec3 v = a->velocity();
    if (v != Vec3(0)) {
      anim->setBool(GameplayManager::HASH_ANIM_Run, true);
      anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, m::magnitude(v));
    } else {
      anim->setBool(GameplayManager::HASH_ANIM_Run, false);
    }
  }
  if (engine::Time::time() - lastPointChangeTime > changePointAfter) ChangePigsTargetPosition();
}

void PigBehaviour::ChangePigsTargetPosition() {
  // Stays the origin in the other level types, so pigs there wander towards the centre.
  Vec3 goal(0);
  if (GameplayManager::currentLevelType == GameplayManager::LevelType::Standard) {
    const engine::Vec2 d = engine::Random::insideUnitCircle() * StandardLevelLogic::levelRadius;
    goal = Vec3(d.x, 0, d.y);
  } else if (GameplayManager::currentLevelType == GameplayManager::LevelType::BonusWashPigs) {
    goal = RandomPointInBonusLevel();
  }
  const Vec3 p = transform().position();
  const Vec3 dest = p + m::normalized(goal - p) * engine::Random::range(1.5f, 3.f);
  if (auto* a = agent.get()) a->setDestination(dest);
  lastPointChangeTime = engine::Time::time();
  changePointAfter = engine::Random::range(5.f, 10.f);
}

// The first and second markers bound x, the first and third bound z, in whichever order they were
// placed. With markers at x 0 and -4 and at z 0 and 6, the point falls in x -4 to 0 and z 0 to 6.
// With a marker unset it falls back to the origin.
Vec3 PigBehaviour::RandomPointInBonusLevel() const {
  if (bonusLevelPigsArea.size() < 3 || !bonusLevelPigsArea[0] || !bonusLevelPigsArea[1] || !bonusLevelPigsArea[2])
    return Vec3(0);
  const Vec3 a = bonusLevelPigsArea[0]->transform().position(), b = bonusLevelPigsArea[1]->transform().position(),
             c = bonusLevelPigsArea[2]->transform().position();
  return Vec3(engine::Random::range(std::min(a.x, b.x), std::max(a.x, b.x)), 0,
              engine::Random::range(std::min(a.z, c.z), std::max(a.z, c.z)));
}

void PigBehaviour::PigHasBeenCollected(PlayerBehaviour* leader) {
  pigIsCollected = true;
  if (auto* t = uiArrowTarget.get()) t->setEnabled(false);
  immunity = true;
  startRoutine(_TurnOffPigsImmunity());
  // Set before the colour is chosen, because leaderIsBot reads it.
  leaderPlayerBehaviour = leader;
  if (auto* a = agent.get()) a->resetPath();
  punchScaleTween.kill();
  // A punch cut short can leave the pig at an odd size, and the next one would start from there.
  transform().setLocalScale(standardPigsScale);
  punchScaleTween = engine::tween::punchScale(transform(), Vec3(0.3f), 1.f, 10, 1.f);
  if (!gameplaySettings) return;
  const auto& s = *gameplaySettings;
  const bool bot = leaderIsBot();
  // A pig that is dirty when collected stays dirty and only takes its new side's shade.
  const engine::Color c = pigIsDirty ? (bot ? s.botsPigsDirtColor : s.playerPigsDirtColor)
                                     : (bot ? s.botsPigsClearColor : s.playerPigsClearColor);
  ChangePigsColor(c, 0, 0.3f, nullptr);
}

engine::Routine PigBehaviour::_TurnOffPigsImmunity() {
  co_await engine::waitSeconds(3.f);
  immunity = false;
}

void PigBehaviour::GetInMud(MudSettings*) {
  if (!gameplaySettings) return;
  const auto& s = *gameplaySettings;
  levelfx::spawn(s.pigGetInMudFX, transform().position());
  // The splash is shown, but a crowd dirtied by the big mud keeps its state: the short spell would
  // end by cleaning this pig.
  if (auto* l = leaderPlayerBehaviour.get(); l && l->playerWasInBigMud) return;
  pigIsDirty = true;
  ChangePigsColor(leaderIsBot() ? s.botsPigsDirtColor : s.playerPigsDirtColor, 0, 0.3f, nullptr);
  // The 0.3 second fade to dirt is over before this 0.4 second wait ends; with the 1 second fade
  // back, the spell lasts about 1.4 seconds.
  startRoutine(_SetPigsColorToStandard(0.4f));
}

engine::Routine PigBehaviour::_SetPigsColorToStandard(float delay) {
  co_await engine::waitSeconds(delay);
  // Checked again because the leader may have entered the big mud during the wait.
  if (auto* l = leaderPlayerBehaviour.get(); l && l->playerWasInBigMud) co_return;
  if (!gameplaySettings) co_return;
  const auto& s = *gameplaySettings;
  // pigIsDirty is cleared only when the fade completes, so the pig goes on laying dirt while its
  // colour returns.
  ChangePigsColor(leaderIsBot() ? s.botsPigsClearColor : s.playerPigsClearColor, 0, 1.f,
                  [this] { EndSmallMudEffect(); });
}

void PigBehaviour::EndSmallMudEffect() {
  pigIsDirty = false;
  if (auto* level = StandardLevelLogic::_instance.get()) level->ResetLineRenderer(pigsID);
}

// Starts no timer back to clean, unlike GetInMud.
void PigBehaviour::ChangePigsDirtyFromMainPlayer(const engine::Color& c) {
  pigIsDirty = true;
  ChangePigsColor(c, 0, 0.2f, nullptr);
}

void PigBehaviour::PigWasWashed() {
  pigIsDirty = false;
  if (gameplaySettings) {
    const auto& s = *gameplaySettings;
    ChangePigsColor(leaderIsBot() ? s.botsPigsClearColor : s.playerPigsClearColor, 0, 0.3f, nullptr);
  }
  if (auto* level = StandardLevelLogic::_instance.get()) level->ResetLineRenderer(pigsID);
}

void PigBehaviour::PigWasWashedByHose() {
  // Two hits: muddy, half-clean, clean. Later hits change nothing.
  currentPigsDirtState += 1;
  if (currentPigsDirtState == 1) {
    ShowWashMaterial(1);
  } else if (currentPigsDirtState == 2) {
    ShowWashMaterial(0);
    auto& left = WashPigsLevelLogic::bonusPigs;
    // Pigs that no longer exist are dropped as well, or they would keep the list from emptying and
    // the level from finishing.
    left.erase(std::remove_if(left.begin(), left.end(), [this](auto& h) { return !h || h.get() == this; }), left.end());
    if (left.empty())
      if (auto* gm = GameplayManager::Instance.get()) gm->FinishLevel(true);
  } else {
    return;
  }
  engine::Haptics::lightTap();
}

// Stage 0 is clean, 1 half-clean and 2 muddy; a stage without a material leaves the look as it is.
void PigBehaviour::ShowWashMaterial(size_t stage) {
  if (stage >= pigsMaterials.size() || !pigsMaterials[stage]) return;
  for (auto& h : skinParts_)
    if (auto* r = h.get()) r->setSharedMaterial(pigsMaterials[stage]);
}

void PigBehaviour::ChangePigsColor(const engine::Color& c, float delay, float duration,
                                   std::function<void()> onComplete) {
  // One colour tween at a time, or two would write the same material. Without a renderer no tween
  // starts and onComplete is not called.
  playersColorChangeTween.kill();
  auto* r = pigsRenderer.get();
  if (!r) return;
  engine::Tween t = engine::tween::color(*r, c, duration);
  t.ease(engine::Ease::InCubic);
  if (delay != 0) t.delay(delay);
  if (onComplete) t.onComplete(std::move(onComplete));
  playersColorChangeTween = t;
}

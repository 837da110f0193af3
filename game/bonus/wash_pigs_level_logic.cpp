/*
 * Prepares the pen and moves the hose with the finger. Awake switches on a random choice of the
 * pigs, hands the pen markers to PigBehaviour, lists the pigs to wash and creates the hose. Update
 * lets DragHose run while the control state is TapOn. MissingPart inspects a level tree on its own
 * and needs no running level.
 */
#include "game/bonus/wash_pigs_level_logic.h"

#include <algorithm>

#include "engine/core/camera.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_surface.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/leader_steering.h"
#include "game/level/pig_behaviour.h"
#include "game/ui/ui_logic.h"

HW_COMPONENT(WashPigsLevelLogic);

using engine::Vec3;
namespace m = engine::math;

std::string WashPigsLevelLogic::MissingPart(const engine::GameObject& root) {
  const auto* logic = root.getComponent<WashPigsLevelLogic>();
  // A tree without this component is not a wash level, so there is nothing to report.
  if (!logic) return "";
  int markers = 0;
  for (auto& h : logic->bonusLevelPigsArea) markers += h ? 1 : 0;
  // Empty handles don't count as markers: a list of three with one empty reports two.
  if (logic->bonusLevelPigsArea.size() < 3 || markers < 3)
    return "the pen needs three markers in WashPigsLevelLogic.bonusLevelPigsArea; it has " + std::to_string(markers);
  if (root.getComponentsInChildren<engine::NavMeshSurface>(true).empty())
    return "the pigs need a navigation surface (NavMeshSurface) to wander on; the level has none";
  return "";
}

void WashPigsLevelLogic::Awake() {
  _instance = this;
  auto* gm = GameplayManager::Instance.get();
  if (gm) gameplaySettings = gm->gameplaySettings;

  pigs.clear();
  for (PigBehaviour* p : gameObject().getComponentsInChildren<PigBehaviour>()) {
    pigs.emplace_back(p);
    p->gameObject().setActive(false);
  }
  ChoosePigs();

  PigBehaviour::bonusLevelPigsArea = bonusLevelPigsArea;

  bonusPigs.clear();
  // Has to come after ChoosePigs: it relies on the search passing over the pigs left switched off,
  // which nobody could wash.
  for (PigBehaviour* p : gameObject().getComponentsInChildren<PigBehaviour>()) bonusPigs.emplace_back(p);

  // Without settings no hose is made, and DragHose returns early.
  if (!gameplaySettings) return;
  const GameplaySettings& s = *gameplaySettings;
  if (auto* rig = GameplayManager::mainCameraParent)
    rig->setPositionAndRotation(s.bonusCameraPosition, m::euler(s.bonusCameraRotation));
  if (s.hoseTemplate) hose = engine::World::current().instantiate(s.hoseTemplate);
}

// Selection sampling: every subset of the wanted size is equally likely.
void WashPigsLevelLogic::ChoosePigs() {
  const int n = static_cast<int>(pigs.size());
  const int done = GameplayManager::playerSavesData ? GameplayManager::playerSavesData->bonusLevelsComplete : 0;
  // Starts at 10 pigs and adds 2 per finished bonus level: after 3 it is 16, or 12 if the pen
  // holds just 12.
  int wanted = std::clamp(2 * done + 10, 0, n);
  for (int i = n; i >= 1 && wanted > 0; --i) {
    const float r = engine::Random::value();
    // The chance is pigs still wanted over pigs still to look at. For 2 out of 3 it is 2/3, then
    // 1/2 after a pick or 2/2 after a miss, so the wanted number is reached.
    if (r <= static_cast<float>(wanted) / static_cast<float>(i)) {
      if (auto* p = pigs[static_cast<size_t>(i - 1)].get()) p->gameObject().setActive(true);
      --wanted;
    }
  }
}

void WashPigsLevelLogic::Update() {
  if (GameplayManager::currentControlState != GameplayManager::ControlState::TapOn) {
    // A finger still down when control returns has to press anew before the hose follows it.
    dragging_ = false;
    return;
  }
  DragHose();
}

void WashPigsLevelLogic::DragHose() {
  auto* h = hose.get();
  if (!h) return;
  engine::Transform& tr = h->transform();
  if (engine::Input::down() && !engine::Input::consumed()) {
    dragging_ = true;
    startTouch = engine::Input::position();
    // The drag is measured from this pair, so the hose doesn't jump to the finger on a press.
    startHosePosition = tr.position();
    if (auto* gm = GameplayManager::Instance.get(); gm && gm->uiLogic) {
      gm->uiLogic->TurnOffWashAllPigsTip();
      gm->uiLogic->TurnOffMainTutorial();
    }
  }
  if (!engine::Input::held()) dragging_ = false;
  if (!dragging_) return;
  Vec3 d;
  if (!gameplaySettings || !steering::DragOffset(startTouch, 1.f, d)) return;
  direction = Vec3(d.x * gameplaySettings->hoseHorizontalMoveSens, 0, d.z * gameplaySettings->hoseVerticalMoveSens);
  // Covers a share of the gap per frame, a third at 60 frames a second; the clamp follows, so the
  // hose stays inside its box.
  Vec3 p = m::lerp(tr.position(), startHosePosition + direction, engine::Time::deltaTime() * 20.f);
  p.x = std::clamp(p.x, -kHoseMaxX, kHoseMaxX);
  p.z = std::clamp(p.z, kHoseMinZ, kHoseMaxZ);
  tr.setPosition(p);
}

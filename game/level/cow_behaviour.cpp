/*
 * Lets a touched head collider find its cow and send that cow backwards once. Awake enters each
 * cow in a shared list, which the static lookup searches, and CowBack starts both the move and the
 * routine that ends its animation.
 */
#include "game/level/cow_behaviour.h"

#include "engine/anim/clip_player.h"
#include "engine/core/tween.h"
#include "engine/physics/collider.h"
#include "game/level/standard_level_logic.h"

void CowBehaviour::Awake() {
  cows.push_back({this, headCollider});
  cowHead = this;
}

void CowBehaviour::Update() {
  auto* head = headTransform.get();
  auto* leader = StandardLevelLogic::mainPlayer.get();
  if (head && leader) head->transform().lookAt(leader->transform().position());
}

bool CowBehaviour::CowHeadWasTriggeredByBox(engine::Collider* _triggeredHeadCollider) {
  if (!_triggeredHeadCollider) return false;
  for (auto& record : cows) {
    if (record._headCollider.get() != _triggeredHeadCollider) continue;
    auto* cow = record.cowBeh.get();
    // A second touch reports false, so a caller that counts hits counts each cow once.
    if (!cow || cow->cowWasMovedBack) return false;
    cow->CowBack();
    return true;
  }
  return false;
}

void CowBehaviour::CowBack() {
  if (cowWasMovedBack) return;
  if (auto* clip = backAnimation.get()) clip->play();
  engine::tween::move(transform(), transform().position() - transform().forward() * 10.f, 1.f);
  cowWasMovedBack = true;
  startRoutine(_StopAnimation());
}

engine::Routine CowBehaviour::_StopAnimation() {
  // Matches the one-second move in CowBack, so the clip stops as the cow arrives.
  co_await engine::waitSeconds(1.f);
  if (auto* clip = backAnimation.get()) clip->stop();
}

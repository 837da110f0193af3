// A shipped standard level that has warmed up allocates nothing per frame while
// its actors play: the leader running laps with its crowd, the pigs strolling,
// and the farmer strolling, then chasing the leader under his warning sign.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "game/level/bot_ai.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"
#include "game/level/farmer_behaviour.h"
#include "game/level/mud_settings.h"
#include "game/level/zabor_behaviour.h"
#include "tests/engine/alloc/alloc_counter.h"
#include "tests/game/level_fixture.h"
#include "tests/support/source_paths.h"

using engine::Vec3;

namespace {

class LevelSteadyState : public LevelTest {
 protected:
  // Laps of radius 5 round the field's centre, counter-clockwise seen from above.
  void steerLaps() {
    auto* l = leader();
    const Vec3 p = l->transform().position();
    const Vec3 out = engine::math::normalized(Vec3(p.x, 0, p.z));
    const Vec3 along(-out.z, 0, out.x);
    const float r = std::hypot(p.x, p.z);
    l->tapDown = true;
    l->direction = (along + out * ((5.f - r) * 0.5f)) * 0.4f;
  }
  void run(float seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60); i < n; ++i) {
      steerLaps();
      world_->frame(1.0f / 60.0f);
    }
  }
  // Allocations made by the game, the physics library and the navigation library.
  long allocationsOver(float seconds) {
    const uint64_t physicsBefore = engine::Physics::libraryAllocations();
    const long navBefore = engine::Navigation::libraryAllocations();
    alloctest::startCounting();
    run(seconds);
    const long ours = alloctest::stopCounting();
    return ours + static_cast<long>(engine::Physics::libraryAllocations() - physicsBefore) +
           (engine::Navigation::libraryAllocations() - navBefore);
  }
};

TEST_F(LevelSteadyState, TheFarmerStrollingAndChasingAllocatesNothingPerFrame) {
  engine::Assets::setRoot(source_paths::assets());
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/main/level_07.json");
  startScene();
  GameplayManager::debugLevelOverride = nullptr;
  auto* level = StandardLevelLogic::_instance.get();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(StandardLevelLogic::farmers.size(), 1u);
  FarmerBehaviour* farmer = StandardLevelLogic::farmers[0].get();
  // The farmer alone with the player: no rival to take the crowd away.
  for (auto* b : world_->findObjectsOfType<BotAI>()) world_->destroy(&b->gameObject());
  world_->frame(1.0f / 60.0f);
  // A crowd of five (too few to knock the farmer down) and no free pig left to collect.
  // Collecting, pools, fences and props start tweens and effects: they are events, not frames.
  for (int i = 0; i < 5; ++i) leader()->MainPlayerCollectPig(pig(i));
  for (size_t i = 5; i < StandardLevelLogic::pigs.size(); ++i) world_->destroy(&pig(static_cast<int>(i))->gameObject());
  for (auto* m : world_->findObjectsOfType<MudSettings>()) world_->destroy(&m->gameObject());
  for (auto* z : world_->findObjectsOfType<ZaborBehaviour>()) world_->destroy(&z->gameObject());
  for (auto* p : world_->findObjectsOfType<DestroyablesLogic>()) {
    engine::Transform* placed = &p->transform();  // the prop as the level placed it
    while (placed->parent() && placed->parent()->parent()) placed = placed->parent();
    world_->destroy(&placed->gameObject());
  }
  world_->frame(1.0f / 60.0f);
  level->surfaceAwake->RebuildNavigationSurface();  // without the fences' carved gaps
  leader()->transform().setPosition(Vec3(0, 0, -5));
  run(20);  // the crowd has gathered, the farmer has strolled
  ASSERT_EQ(leader()->collectedPigs.size(), 5u);
  ASSERT_FALSE(farmer->farmerIsFalled);

  EXPECT_EQ(allocationsOver(6), 0) << "strolling";
  EXPECT_TRUE(farmer->agent->hasPath());

  // Angry but slower than the leader, from the laps' centre: he chases lap after lap and
  // never gets within 3 units.
  farmer->agent->warp(Vec3(0));
  farmer->angryFarmerSpeed = 1;
  farmer->_nextTarget = leader();
  farmer->SetTarget();
  run(2);
  ASSERT_TRUE(farmer->isChasing());
  EXPECT_EQ(allocationsOver(6), 0) << "chasing";
  EXPECT_TRUE(farmer->isChasing()) << "the chase went on all along";
  EXPECT_GT(engine::math::magnitude(farmer->agent->velocity()), 0.5f);
  EXPECT_TRUE(farmer->_animator->getBool(GameplayManager::HASH_ANIM_Run));
}

TEST_F(LevelSteadyState, ADressedLevelAllocatesNothingPerFrameOnceItsPropsHaveSettled) {
  engine::Assets::setRoot(source_paths::assets());
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/main/level_18.json");
  startScene();
  GameplayManager::debugLevelOverride = nullptr;
  ASSERT_NE(StandardLevelLogic::_instance.get(), nullptr);
  // Roaming pigs, rivals and the farmer meet triggers all along: the props are what is measured here.
  for (auto* b : world_->findObjectsOfType<BotAI>()) world_->destroy(&b->gameObject());
  for (auto* f : world_->findObjectsOfType<FarmerBehaviour>()) world_->destroy(&f->gameObject());
  for (auto* p : world_->findObjectsOfType<PigBehaviour>()) world_->destroy(&p->gameObject());
  world_->frame(1.0f / 60.0f);
  // Every prop kicked once by a running leader; windmills turn, the speaker puffs notes,
  // the cows watch the leader and the birds fly over.
  auto props = world_->findObjectsOfType<DestroyablesLogic>();
  ASSERT_GE(props.size(), 6u);
  ASSERT_FALSE(world_->findObjectsOfType<CowBehaviour>().empty());
  leader()->forwardSpeed = 0.1f;
  for (auto* p : props) p->OnTriggerEnter(*leader()->getComponent<engine::Collider>());
  leader()->forwardSpeed = 0;
  for (int i = 0; i < 60 * 30; ++i) world_->frame(1.0f / 60.0f);  // landed, rolled out, gone to sleep

  alloctest::startCounting();
  const uint64_t physicsBefore = engine::Physics::libraryAllocations();
  for (int i = 0; i < 60 * 6; ++i) world_->frame(1.0f / 60.0f);
  const long ours = alloctest::stopCounting();
  EXPECT_EQ(ours, 0);
  EXPECT_EQ(engine::Physics::libraryAllocations() - physicsBefore, 0u);
}

}  // namespace

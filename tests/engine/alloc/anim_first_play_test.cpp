// The first play of a clip, or the first entry into an animator state, in the middle of a
// level: the object was made long before, so binding the clip takes nothing from the heap.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/world.h"
#include "tests/engine/alloc/alloc_counter.h"
#include "tests/engine/anim/temp_assets.h"

using namespace engine;

namespace {

// A body with two legs; the big clip moves both legs from their rest poses, the small one
// nods the body.
class FirstPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    files.write("big.json", R"({ "type": "AnimationClip", "length": 1, "curves": [
      { "path": "Body/LegL", "property": "position", "relative": true, "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]] },
      { "path": "Body/LegL", "property": "rotation", "relative": true, "keys": [[0, [0, 0, 0]], [1, [30, 0, 0]]] },
      { "path": "Body/LegR", "property": "position", "relative": true, "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]] },
      { "path": "Body/LegR", "property": "scale", "relative": true, "keys": [[0, [1, 1, 1]], [1, [1, 2, 1]]] } ] })");
    files.write("small.json", R"({ "type": "AnimationClip", "length": 1, "curves": [
      { "path": "Body", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]] } ] })");
    files.write("model.json", R"({ "name": "Body", "children": [ { "name": "LegL" }, { "name": "LegR" } ] })");
  }
  testing_support::TempAssets files;
  World world;
};

TEST_F(FirstPlay, AClipPlayersFirstPlayOfItsBiggestClipAllocatesNothing) {
  files.write("thing.json", R"({ "name": "Thing",
    "components": [ { "type": "ClipPlayer", "clip": "small.json", "clips": ["small.json", "big.json"] } ],
    "children": [ { "template": "model.json" } ] })");
  GameObject* thing = world.instantiate(Assets::loadTemplate("thing.json"));
  auto* player = thing->getComponent<ClipPlayer>();
  ASSERT_NE(player, nullptr);
  world.frame(0.1f);

  alloctest::startCounting();
  const bool played = player->play("big");
  const long allocs = alloctest::stopCounting();
  ASSERT_TRUE(played);
  EXPECT_EQ(allocs, 0);
  world.frame(0.5f);
  EXPECT_GT(thing->transform().find("Body/LegL")->localPosition().y, 0.1f);  // the pose was applied
}

TEST_F(FirstPlay, AnAnimatorsFirstEntryIntoItsBiggestStateAllocatesNothing) {
  files.write("controller.json",
              R"({ "type": "AnimatorController", "parameters": [ { "name": "Go", "kind": "trigger" } ],
    "states": [ { "name": "Idle", "clip": "small.json" }, { "name": "Kick", "clip": "big.json" } ],
    "transitions": [ { "from": "Idle", "to": "Kick", "conditions": [ { "parameter": "Go", "mode": "if" } ] } ] })");
  files.write("thing.json", R"({ "name": "Thing",
    "components": [ { "type": "Animator", "controller": "controller.json" } ],
    "children": [ { "template": "model.json" } ] })");
  GameObject* thing = world.instantiate(Assets::loadTemplate("thing.json"));
  auto* animator = thing->getComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  world.frame(0.1f);

  animator->setTrigger(Animator::stringToHash("Go"));
  alloctest::startCounting();
  world.frame(0.1f);
  const long allocs = alloctest::stopCounting();
  ASSERT_EQ(animator->currentStateName(), "Kick");
  EXPECT_EQ(allocs, 0);
}

}  // namespace

// The standard level: set-up, trails, the leader's speed, collecting and stealing,
// mud, fences, and the painting phase.
#include <cmath>
#include <memory>

#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collider.h"
#include "game/level/mud_settings.h"
#include "game/level/progress_detection.h"
#include "game/level/zabor_behaviour.h"
#include "tests/game/level_fixture.h"

using engine::Vec3;

TEST_F(LevelTest, SetUpGathersTheLevelAndCreatesTheLeader) {
  // The static fields read below belong to the level that runs now, so they mean something only
  // after this call.
  auto* level = startLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_FLOAT_EQ(StandardLevelLogic::levelRadius, 10.f);
  EXPECT_EQ(StandardLevelLogic::pigsCountOnLevel, 7);
  EXPECT_FALSE(StandardLevelLogic::levelHasBots);
  ASSERT_NE(leader(), nullptr);
  EXPECT_NEAR(leader()->transform().eulerAngles().y, 194.24f, 1e-3f);
  EXPECT_EQ(StandardLevelLogic::crowdPositions.size(), 8u);
  EXPECT_EQ(StandardLevelLogic::crowdPositions[1], Vec3(0, 0, -1.2f));
  // One trail per pig and one shared by the leaders, taken from the 2000 made at start.
  EXPECT_EQ(level->dirtLineRendererIDs.size(), 8u);
  EXPECT_EQ(level->poolSize(), 2000u - 8u);
  EXPECT_NE(level->bigMud.get(), nullptr);
  EXPECT_EQ(level->muds.size(), 2u);
  // Pigs are numbered from 1 in creation order.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(pig(i)->pigsID, i + 1);
}

TEST_F(LevelTest, TrailStartsAtTheFirstPointAndAddsVerticesAboutAUnitApart) {
  auto* level = startLevel();
  auto* lr = trail(1);
  // The height of the point is dropped: a pig at y = 3 still leaves its vertex at 0.05, just above
  // the ground.
  level->SpawnDirt(Vec3(0.5f, 3, 0), false, 1);
  ASSERT_EQ(lr->positionCount(), 1);
  EXPECT_EQ(lr->getPosition(0), Vec3(0.5f, 0.05f, 0));
  // Second point: compared with the origin, so 0.9 away from it adds nothing.
  level->SpawnDirt(Vec3(0.9f, 0, 0), false, 1);
  EXPECT_EQ(lr->positionCount(), 1);
  level->SpawnDirt(Vec3(1.2f, 0, 0), false, 1);
  ASSERT_EQ(lr->positionCount(), 2);
  // A straight run: the end follows the pig, vertices are fixed about 1 unit apart.
  for (float x = 1.3f; x <= 6.01f; x += 0.1f) level->SpawnDirt(Vec3(x, 0, 0), false, 1);
  const int n = lr->positionCount();
  EXPECT_GE(n, 5);
  EXPECT_NEAR(lr->getPosition(n - 1).x, 6.0f, 1e-3f);
  // The last stretch is left out, since its end still moves with the pig and may be of any length
  // up to the spacing.
  for (int i = 1; i + 1 < n; ++i) {
    const float gap = lr->getPosition(i).x - lr->getPosition(i - 1).x;
    EXPECT_GT(gap, 0.85f) << i;
    EXPECT_LT(gap, 1.25f) << i;
  }
  EXPECT_EQ(trail(1), lr) << "no sharp turn, one renderer";
}

TEST_F(LevelTest, ASharpTurnLeavesTheTrailAndStartsANewOneAtTheOldEnd) {
  auto* level = startLevel();
  for (float x = 1.f; x <= 4.01f; x += 0.5f) level->SpawnDirt(Vec3(x, 0, 0), false, 2);
  auto* first = trail(2);
  const int before = first->positionCount();
  // Each new point is placed relative to the trail's current end, so the angle of the step is the
  // angle given here. The run so far goes along the x axis, at 0 degrees.
  const Vec3 end = first->getPosition(before - 1);
  // 20 degrees keeps the line, 40 degrees breaks it.
  const float a20 = 20.f * engine::math::kDeg2Rad;
  level->SpawnDirt(end + Vec3(std::cos(a20), 0, std::sin(a20)) * 0.3f, false, 2);
  EXPECT_EQ(trail(2), first);
  const Vec3 tip = first->getPosition(first->positionCount() - 1);
  // The angle is measured from the x axis. The step before went at 20 degrees, so a heading of 60
  // is a turn of 40.
  const float a60 = 60.f * engine::math::kDeg2Rad;
  level->SpawnDirt(tip + Vec3(std::cos(a60), 0, std::sin(a60)) * 0.3f, false, 2);
  auto* second = trail(2);
  EXPECT_NE(second, first);
  EXPECT_TRUE(first->gameObject().activeSelf()) << "the old trail stays on the ground";
  // The new trail needs two vertices at once, the old end and the new point. Starting at the old
  // end keeps the two lines joined on the ground.
  ASSERT_GE(second->positionCount(), 2);
  EXPECT_EQ(second->getPosition(0), tip);
}

TEST_F(LevelTest, PointsOutsideTheFieldAreClamped) {
  struct Case {
    const char* level;
    Vec3 in, out;
  };
  // The round field pulls a point back to its radius of 10. The square one limits x and z
  // separately, so (12, -13) ends in the corner (10, -10), which lies about 14.1 from the middle
  // and would be outside a circle of 10.
  for (const Case& c : {Case{"levels/play_round.json", Vec3(12, 0, 0), Vec3(10, 0.05f, 0)},
                        Case{"levels/play_square.json", Vec3(12, 0, -13), Vec3(10, 0.05f, -10)}}) {
    // A new level for each case gives slot 3 an empty trail, so the clamped point is its first
    // vertex.
    auto* level = startLevel(c.level);
    level->SpawnDirt(c.in, false, 3);
    ASSERT_EQ(trail(3)->positionCount(), 1) << c.level;
    const Vec3 p = trail(3)->getPosition(0);
    EXPECT_NEAR(p.x, c.out.x, 1e-4f) << c.level;
    EXPECT_NEAR(p.z, c.out.z, 1e-4f) << c.level;
  }
}

TEST_F(LevelTest, LeadersShareSlotZeroAndThePoolIsToppedUpBelowTen) {
  auto* level = startLevel();
  EXPECT_EQ(level->poolSize(), 1992u);
  while (level->poolSize() > 10) level->ResetLineRenderer(0);
  level->ResetLineRenderer(0);  // leaves 9: fifteen more at once
  EXPECT_EQ(level->poolSize(), 24u);
}

// MainPlayerMovement is called directly, one call for one fixed step, so each speed below is the
// distance of a single step.
TEST_F(LevelTest, SpeedFollowsTheDragAndDecaysOnRelease) {
  startLevel();
  auto* p = leader();
  const float dt = engine::Time::fixedDeltaTime();
  const float base = GameplayManager::Instance->gameplaySettings->playerSpeed;
  struct Case {
    float drag, expected;
  };
  // Speed grows with the drag up to 3/8 and stays level from there. Half of that drag, 3/16, gives
  // half the speed: 1.5 times the base where 3/8 and 1 both give 3 times.
  for (const Case& c : {Case{3.f / 8.f, 3 * base * dt}, Case{1.f, 3 * base * dt}, Case{3.f / 16.f, 1.5f * base * dt}}) {
    // The acceleration limits how far the speed may rise from its present value, so each case
    // starts from rest.
    p->forwardSpeed = 0;
    p->tapDown = true;
    p->direction = Vec3(0, 0, c.drag);
    p->MainPlayerMovement();
    EXPECT_NEAR(p->forwardSpeed, c.expected, 1e-6f) << c.drag;  // under the 0.3 per step cap
  }
  p->acceleration = 0.001f;
  p->forwardSpeed = 0;
  p->MainPlayerMovement();
  EXPECT_NEAR(p->forwardSpeed, 0.001f, 1e-7f) << "rise capped by the acceleration";
  // The start value is more than one step of decay and less than two. The first call shows the
  // full fall of 0.9 per second, and the second would pass zero if it were not held there.
  p->forwardSpeed = 0.03f;
  p->tapDown = false;
  p->direction = Vec3(0);
  p->MainPlayerMovement();
  EXPECT_NEAR(p->forwardSpeed, 0.03f - 0.9f * dt, 1e-7f);
  p->MainPlayerMovement();
  EXPECT_EQ(p->forwardSpeed, 0.f) << "never below zero";
}

TEST_F(LevelTest, WithoutBotsThePaintingPhaseNeedsEveryPig) {
  auto* level = startLevel();
  auto* p = leader();
  for (int i = 0; i < 6; ++i) p->MainPlayerCollectPig(pig(i));
  EXPECT_FALSE(level->GameplayPhazeIsPaint());
  // The crowd holds six of the seven pigs here. If a repeated pig were counted, the crowd would
  // reach seven and the painting phase would start with pig 6 still free.
  p->MainPlayerCollectPig(pig(0));
  EXPECT_EQ(p->collectedPigs.size(), 6u) << "a pig is never added twice";
  p->MainPlayerCollectPig(pig(6));
  EXPECT_TRUE(level->GameplayPhazeIsPaint());
  // Slots follow the crowd's order.
  EXPECT_EQ(pig(2)->pigsPositionInCrowd, StandardLevelLogic::crowdPositions[2]);
  EXPECT_TRUE(pig(2)->pigIsCollected);
  EXPECT_EQ(pig(2)->leaderPlayerBehaviour.get(), p);
}

TEST_F(LevelTest, WithBotsStealingAndTheHalfCrowdThreshold) {
  auto* level = startLevel();
  auto* p = leader();
  auto* bot = addBot(Vec3(5, 0, -5));
  bot->MainPlayerCollectPig(pig(0));
  // The bot needs two pigs, because the last one of a crowd cannot be taken.
  bot->MainPlayerCollectPig(pig(1));
  play(3.1f);  // immunity over
  p->MainPlayerCollectPig(pig(0));
  EXPECT_EQ(bot->collectedPigs.size(), 1u);
  EXPECT_EQ(pig(0)->leaderPlayerBehaviour.get(), p);
  EXPECT_EQ(pig(1)->pigsPositionInCrowd, StandardLevelLogic::crowdPositions[0]) << "the victim's slots close up";
  p->MainPlayerCollectPig(pig(1));
  EXPECT_EQ(bot->collectedPigs.size(), 1u) << "the last pig of a crowd cannot be stolen";
  // A freshly stolen pig is immune for 3 s.
  bot->MainPlayerCollectPig(pig(2));
  play(1.f);
  bot->MainPlayerCollectPig(pig(0));
  EXPECT_EQ(pig(0)->leaderPlayerBehaviour.get(), p);
  play(2.2f);
  // The leader needs a second pig before the bot may take pig 0 from it. With pig 0 alone it would
  // be refused as the last of the crowd, even with the 3 s over.
  p->MainPlayerCollectPig(pig(3));
  bot->MainPlayerCollectPig(pig(0));
  EXPECT_EQ(pig(0)->leaderPlayerBehaviour.get(), bot);
  // Seven pigs: the painting phase starts at four in one crowd.
  EXPECT_FALSE(level->GameplayPhazeIsPaint());
  // The bot now holds pigs 0, 1 and 2 and the leader only pig 3. Pigs 4 and 5 make three, still
  // under half of seven, and pig 6 makes the four that start the phase.
  p->MainPlayerCollectPig(pig(4));
  p->MainPlayerCollectPig(pig(5));
  EXPECT_EQ(p->collectedPigs.size(), 3u);
  EXPECT_FALSE(level->GameplayPhazeIsPaint());
  p->MainPlayerCollectPig(pig(6));
  EXPECT_TRUE(level->GameplayPhazeIsPaint());
}

TEST_F(LevelTest, AStolenDirtyPigKeepsItsDirtInTheThiefsColour) {
  startLevel();
  auto* p = leader();
  auto* bot = addBot(Vec3(5, 0, -5));
  bot->MainPlayerCollectPig(pig(0));
  // The second pig is there only so that the first is not the last of its crowd and can be stolen.
  bot->MainPlayerCollectPig(pig(1));
  pig(0)->ChangePigsDirtyFromMainPlayer(GameplayManager::Instance->gameplaySettings->botsPigsDirtColor);
  play(3.1f);
  p->MainPlayerCollectPig(pig(0));
  play(0.5f);
  EXPECT_TRUE(pig(0)->pigIsDirty);
  EXPECT_EQ(pig(0)->pigsRenderer->material().color, GameplayManager::Instance->gameplaySettings->playerPigsDirtColor);
}

TEST_F(LevelTest, ASimpleFenceShakesAtFivePigsAndBreaksAtSix) {
  auto* level = startLevel();
  auto* p = leader();
  auto* fence = world_->find("Fence")->getComponent<ZaborBehaviour>();
  auto* trigger = fence->gameObject().getComponent<engine::Collider>();
  for (int i = 0; i < 5; ++i) p->MainPlayerCollectPig(pig(i));
  p->PlayerTriggeredZabor(fence, trigger);
  // A fence that only shakes keeps its trigger on, so a bigger crowd can come back and break it.
  EXPECT_FALSE(fence->broken);
  EXPECT_TRUE(trigger->enabled());
  p->MainPlayerCollectPig(pig(5));
  // Six of seven pigs without bots is still the collecting phase, so the fence is broken by the
  // size of the crowd and not by a change of phase.
  ASSERT_FALSE(level->GameplayPhazeIsPaint());
  p->PlayerTriggeredZabor(fence, trigger);
  EXPECT_TRUE(fence->broken);
  EXPECT_FALSE(trigger->enabled());
  // The plank has to be looked up before time runs on, because the broken sections are removed
  // after 2.5 s.
  auto* wood = fence->transform().find("Plank/Wood");
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood->gameObject().layer, 0);
  play(2.6f);
  EXPECT_EQ(fence->transform().find("Plank"), nullptr) << "broken sections go after 2.5 s";
}

TEST_F(LevelTest, SmallMudIsUsedUpAndIgnoredAfterTheBigOne) {
  startLevel();
  auto* p = leader();
  auto* small = world_->find("Mud Small")->getComponent<MudSettings>();
  auto* big = world_->find("Mud Big")->getComponent<MudSettings>();
  p->PlayerTriggeredMud(small);
  EXPECT_TRUE(p->playerIsDirty);
  // The collider goes off at once, while the pool itself stays in sight a little longer. The same
  // pool can therefore not be triggered again while it disappears.
  EXPECT_FALSE(small->mudCollider->enabled());
  play(0.6f);
  EXPECT_FALSE(small->gameObject().activeSelf());
  play(1.f);
  EXPECT_FALSE(p->playerIsDirty) << "about 1.4 s of dirt";
  // After the big pool a small one changes nothing and is not used up.
  auto* small2 = world_->instantiate(engine::Assets::loadTemplate("templates/pig.json"))->addComponent<MudSettings>();
  p->PlayerTriggeredMud(big);
  EXPECT_TRUE(p->playerWasInBigMud);
  p->PlayerTriggeredMud(small2);
  EXPECT_TRUE(small2->mudCollider->enabled());
  // Two seconds is longer than the 1.4 s that small mud lasts, so dirt that is still there must
  // come from the big pool.
  play(2.f);
  EXPECT_TRUE(p->playerIsDirty) << "big mud lasts until washed";
  p->PlayerWasWashedByFarmer();
  EXPECT_FALSE(p->playerIsDirty);
  EXPECT_FLOAT_EQ(p->playerWasWashedByFarmerSpeed, 0.05f);
  play(1.0f);
  // One second is just where the hold ends, so the tolerance leaves room for the first steps of
  // the climb. Full speed is back by 3.1 s after the wash.
  EXPECT_NEAR(p->playerWasWashedByFarmerSpeed, 0.05f, 0.02f) << "held at 5 % for 1 s";
  play(2.1f);
  EXPECT_FLOAT_EQ(p->playerWasWashedByFarmerSpeed, 1.f);
}

TEST_F(LevelTest, ANeutralDirtyPigLaysNoTrailButACrowdPigDoes) {
  startLevel();
  auto* neutral = pig(0);
  neutral->GetInMud(nullptr);
  EXPECT_TRUE(neutral->pigIsDirty);
  play(1.f);
  // Trails are looked up by the pig's number, which starts at 1, because slot 0 belongs to the
  // leaders.
  EXPECT_EQ(trail(neutral->pigsID)->positionCount(), 0);
  auto* p = leader();
  auto* crowdPig = pig(1);
  p->MainPlayerCollectPig(crowdPig);
  crowdPig->ChangePigsDirtyFromMainPlayer(engine::Color{0.4f, 0.25f, 0.1f, 1});
  // The leader is driven by hand because a pig adds points only as it moves, and the crowd pig
  // moves by following.
  p->tapDown = true;
  p->direction = Vec3(0, 0, 1);
  play(2.f);
  EXPECT_GT(trail(crowdPig->pigsID)->positionCount(), 0);
}

TEST_F(LevelTest, TouchDragSteersTheLeaderOnlyWhileInputIsOn) {
  startLevel();
  auto* p = leader();
  engine::SyntheticPointer::press(engine::Vec2(270, 300));
  frames(1);
  EXPECT_FALSE(p->tapDown) << "input is off before the start";
  StandardLevelLogic::_instance->StartGameplayButtonPressed();
  // The first press was made while input was off, so it is let go and a new one is made after the
  // start. Each change of the pointer gets a frame of its own in which it is read.
  engine::SyntheticPointer::release(engine::Vec2(270, 300));
  frames(1);
  engine::SyntheticPointer::press(engine::Vec2(270, 300));
  frames(1);
  engine::SyntheticPointer::moveTo(engine::Vec2(370, 300));
  frames(1);
  EXPECT_TRUE(p->tapDown);
  EXPECT_GT(p->direction.x, 0.f) << "dragging right steers right";
  EXPECT_EQ(p->direction.y, 0.f);
  engine::SyntheticPointer::release(engine::Vec2(370, 300));
  frames(1);
  EXPECT_FALSE(p->tapDown);
  EXPECT_EQ(p->direction, Vec3(0));
}

// A control takes a press the way the start screen's touch area does: it consumes it and,
// for the start control, starts the level.
TEST_F(LevelTest, APressTakenByAControlSteersOnlyWhenItStartedTheLevel) {
  struct Case {
    bool startsTheLevel;
    bool steers;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startsTheLevel ? "the start press" : "a press on a control during play");
    auto* level = startLevel();
    if (!c.startsTheLevel) level->StartGameplayButtonPressed();
    // The hook stands in for a control. It runs in every frame but acts only in the one where the
    // press begins, taking the press before the level can steer by it.
    const int hook = world_->addHook(engine::Phase::PointerReady, [&] {
      if (!engine::Input::down()) return;
      engine::Input::consume();
      if (c.startsTheLevel) level->StartGameplayButtonPressed();
    });
    engine::SyntheticPointer::press(engine::Vec2(270, 300));
    frames(1);
    engine::SyntheticPointer::moveTo(engine::Vec2(370, 300));
    frames(1);
    // The hook refers to this round's level and case, so it must be gone before the round ends.
    world_->removeHook(hook);
    EXPECT_EQ(leader()->tapDown, c.steers);
    if (c.steers) {
      // From the press point: a drag to the right, not an offset from the screen's corner.
      EXPECT_GT(leader()->direction.x, 0.f);
      EXPECT_NEAR(leader()->direction.z, 0.f, 1e-4f);
    } else {
      EXPECT_EQ(leader()->direction, Vec3(0));
    }
    engine::SyntheticPointer::release(engine::Vec2(370, 300));
    frames(1);
  }
}

TEST_F(LevelTest, DressSkinShowsOneAccessoryAndKeepsTheDefaultTexture) {
  startLevel();
  auto* s = StandardLevelLogic::mainPlayerSettings.get();
  auto* body = leader()->mainPlayerRenderer.get();
  // Skin 2 goes on first so that the body has another texture. Only then does skin 1, which ends
  // with the base texture, show that the default is put back.
  s->DressSkin(2);
  EXPECT_EQ(body->material().texture.name, "skins/stripes");
  s->DressSkin(1);
  EXPECT_TRUE(s->playersSkins[1].accessory->activeSelf());
  EXPECT_EQ(body->material().texture.name, "skins/base");
}

TEST_F(LevelTest, WithoutBotsTheBarFollowsTheShareAtAQuarterPerSecondAndWins) {
  auto* level = startLevel();
  level->StartGameplayButtonPressed();
  ui_->progressBarFillAmount = 0.5f;
  // The value is the share still unpainted, so 0.1 stands for 90 % done. The bar climbs towards it
  // at 0.25 per second: 0.5 + 1.1 x 0.25 = 0.775, just short of the 0.8 that wins.
  ProgressDetection::completePercent = 0.1f;  // 90 % painted at once
  play(1.1f);
  EXPECT_FALSE(level->HasPlayerCompletePainting());
  EXPECT_NEAR(ui_->progressBarFillAmount, 0.775f, 0.01f);
  play(0.2f);
  EXPECT_TRUE(level->HasPlayerCompletePainting()) << "0.8 reached 1.2 s after the jump";
  EXPECT_TRUE(StandardLevelLogic::theWinnerIsMainPlayer);
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOff);
}

TEST_F(LevelTest, WithBotsTheBarsDecideOnlyPastTheThresholds) {
  struct Case {
    float player, bot;
    bool decided, won;
  };
  // It is not the sum that decides: 0.66 with 0.29 and 0.50 with 0.45 both make 0.95, but only the
  // first has a winner. The player's 0.60 is too little and 0.66 is enough, and the third case
  // shows the bot winning the same way.
  for (const Case& c : {Case{0.66f, 0.29f, true, true}, Case{0.60f, 0.30f, false, false},
                        Case{0.28f, 0.67f, true, false}, Case{0.50f, 0.45f, false, false}}) {
    auto* level = startLevel();
    addBot(Vec3(5, 0, -5));
    // Share and bar are set to the same value, so the bars have nowhere to move during the three
    // frames and the decision rests on the numbers of the case.
    ProgressDetection::playerAreaPercent = ui_->progressBarFillAmount = c.player;
    ProgressDetection::botAreaPercent = ui_->botProgressBarFillAmount = c.bot;
    frames(3);
    EXPECT_EQ(level->HasPlayerCompletePainting(), c.decided) << c.player << " / " << c.bot;
    if (c.decided) {
      EXPECT_EQ(StandardLevelLogic::theWinnerIsMainPlayer, c.won) << c.player << " / " << c.bot;
    }
  }
}

TEST_F(LevelTest, TheLevelIsDecidedOnceAndTheFinishCallsTheManager) {
  auto* level = startLevel();
  level->StartGameplayButtonPressed();
  level->PlayerCompletePainting(true);
  level->PlayerCompletePainting(false);
  EXPECT_TRUE(StandardLevelLogic::theWinnerIsMainPlayer) << "the second call changes nothing";
  play(1.6f);
  EXPECT_EQ(ui_->earnedMoney, 0) << "the finish waits 1.75 s";
  play(0.3f);
  EXPECT_TRUE(level->levelCompleteCameraDontFollowPlayer);
  EXPECT_FALSE(world_->find("Mud Small")) << "pools shrink away and switch off";
  play(2.1f);
  EXPECT_EQ(ui_->earnedMoney, GameplayManager::CoinsForWin(1)) << "the finish screen got its coins";
}

// The strip that covers the field grows over it once the level is decided, won or lost.
TEST_F(LevelTest, TheFinishStripCoversTheFieldWhateverTheResult) {
  for (bool win : {true, false}) {
    auto* level = startLevel();
    level->StartGameplayButtonPressed();
    level->PlayerCompletePainting(win);
    play(1.4f);
    ASSERT_NE(level->completeDirt.get(), nullptr);
    EXPECT_EQ(level->completeDirt->widthMultiplier, 0.f) << "it starts after 1.5 s";
    play(1.7f);
    // The width goes from nothing at 1.5 s to its full 29 by 3.1 s, more than the 20 across a
    // field of radius 10.
    EXPECT_NEAR(level->completeDirt->widthMultiplier, 29.f, 1e-3f) << (win ? "win" : "loss");
  }
}

// Once every pig is gathered, the crowd pulls the camera back by its per-pig offset.
TEST_F(LevelTest, TheCameraPullsBackByThePerPigOffsetTimesTheCrowd) {
  // The rig has to be asked for before the scene starts.
  cameraRig_ = true;
  // The settings are copied because the offset is changed below, and the loaded asset should stay
  // as it is for other tests.
  auto settings =
      std::make_shared<GameplaySettings>(*engine::Assets::load<GameplaySettings>("settings/gameplay_play.json"));
  settings->cameraPigCollectAdd = Vec3(0, 1, 0);
  GameplayManager::debugLevelOverride = engine::Assets::loadTemplate("levels/play_round.json");
  startScene(settings);
  // The override is static, so it is cleared as soon as the scene is up. Otherwise a later test
  // would start in this level.
  GameplayManager::debugLevelOverride = nullptr;
  auto* level = StandardLevelLogic::_instance.get();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(GameplayManager::mainCameraParent, nullptr);
  level->StartGameplayButtonPressed();
  for (int i = 0; i < 7; ++i) leader()->MainPlayerCollectPig(pig(i));
  ASSERT_TRUE(level->GameplayPhazeIsPaint());
  play(4.f);
  // With an offset of one unit up per pig, seven pigs raise the camera by 7 over its usual height
  // above the leader. The four seconds before let it get there.
  const float y = leader()->transform().position().y + settings->cameraOffset.y + 7;
  EXPECT_NEAR(GameplayManager::mainCameraParent->position().y, y, 0.05f);
}

TEST_F(LevelTest, ATouchHeldThroughTheCountdownDrivesFromWhereItIsWhenInputTurnsOn) {
  auto* level = startLevel();
  // A bot makes the start run a countdown, with input off until it ends. Here that falls between
  // 1.0 and 2.1 s.
  addBot(Vec3(5, 0, -5));
  level->StartGameplayButtonPressed();
  engine::SyntheticPointer::press(engine::Vec2(270, 300));
  play(1.0f);
  EXPECT_FALSE(leader()->tapDown);
  engine::SyntheticPointer::moveTo(engine::Vec2(200, 420));
  play(1.1f);
  EXPECT_TRUE(leader()->tapDown);
  // The drag is measured from where the finger is when input turns on. Kept at the first press,
  // (270, 300), it would begin with a drag of (-70, 120) that the player never made during play.
  EXPECT_EQ(level->startTouch, engine::Vec2(200, 420));
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOn);
}

TEST_F(LevelTest, TheFencesObstacleIsCarvedWhenTheLevelIsBuiltAndOpensWhenItBreaks) {
  startLevel();
  auto* fence = world_->find("Fence")->getComponent<ZaborBehaviour>();
  // The place is noted while the fence still stands, so both samples test the same spot.
  const Vec3 middle = fence->transform().position();
  Vec3 onMesh;
  EXPECT_FALSE(engine::Navigation::samplePosition(middle, 0.1f, onMesh)) << "built before the fence woke, yet carved";
  for (int i = 0; i < 6; ++i) leader()->MainPlayerCollectPig(pig(i));
  leader()->PlayerTriggeredZabor(fence, fence->gameObject().getComponent<engine::Collider>());
  // No frame is played after the fence is hit, so the mesh must already be rebuilt when the call
  // returns.
  EXPECT_TRUE(engine::Navigation::samplePosition(middle, 0.1f, onMesh)) << "the rebuild opens the way";
}

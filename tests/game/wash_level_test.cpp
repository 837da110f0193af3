// The wash-the-pigs level: the pigs it picks, the hose and its drag, two hits per pig,
// the win decided once, and templates it refuses to build.
#include <algorithm>

#include "engine/core/haptics.h"
#include "engine/core/input.h"
#include "engine/fx/particles.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/render/mesh_renderer.h"
#include "game/bonus/hose_logic.h"
#include "game/bonus/wash_pigs_level_logic.h"
#include "game/level/pig_behaviour.h"
#include "tests/game/game_flow_fixture.h"

using engine::Vec2;
using engine::Vec3;
using LT = GameplayManager::LevelType;

namespace {

// Runs the bonus level inside a real scene and checks it from outside. startWash loads the level,
// then a test washes pigs by calling them directly, by placing the hose over them, or by dragging
// a synthetic pointer, with frames() stepping the world so that water and input take effect.
// Results are read back from shared static state: WashPigsLevelLogic's instance and bonusPigs,
// GameplayManager's flags, the save and the recorded events. startWash therefore has to come
// first, and tests that load several levels fetch their pigs again after each load.
class WashLevelTest : public GameFlowTest {
 protected:
  WashPigsLevelLogic* startWash(int bonusLevelsComplete = 0, const char* level = "levels/bonus_wash.json") {
    auto save = GameplayManager::GetPlayersSaves();
    save->bonusLevelsComplete = bonusLevelsComplete;
    // Written before the scene starts, because the number of pigs in the level depends on it.
    SaveSystem::SavePlayer(*save);
    cameraRig_ = true;
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(level);
    startScene("settings/gameplay_play.json");
    // The override is static, so it is cleared at once; otherwise a later scene start would still
    // find this level.
    GameplayManager::debugLevelOverride = nullptr;
    engine::Haptics::setEnabled(true);
    // Zeroed after loading, so tapCount() covers just the hits the test makes.
    engine::Haptics::resetCount();
    return WashPigsLevelLogic::_instance.get();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_->frame(1.0f / 60.0f);
  }
  engine::Transform& hose() { return WashPigsLevelLogic::_instance->hose->transform(); }
  // Keeps the order of the level's pigs list and skips empty handles and pigs that are switched
  // off. The pointers are borrowed from the scene.
  std::vector<PigBehaviour*> activePigs() {
    std::vector<PigBehaviour*> out;
    for (auto& h : WashPigsLevelLogic::_instance->pigs)
      if (h && h->gameObject().activeInHierarchy()) out.push_back(h.get());
    return out;
  }
  // A pig that stands where it is put: its agent no longer walks it.
  PigBehaviour* holdStill(PigBehaviour* pig, const Vec3& at) {
    pig->agent->setEnabled(false);
    pig->transform().setPosition(at);
    return pig;
  }
  // The wash stage a pig's body shows: 0 clean, 1 half-clean, 2 muddy, -1 none of them.
  static int shownStage(PigBehaviour* pig, const char* part = nullptr) {
    engine::MeshRenderer* r = pig->pigsRenderer.get();
    if (part) r = pig->transform().find(part)->gameObject().getComponent<engine::MeshRenderer>();
    for (int i = 0; i < 3; ++i)
      if (!r->hasOwnMaterial() && r->sharedMaterial() == pig->pigsMaterials[static_cast<size_t>(i)]) return i;
    return -1;
  }
  // bonusPigs holds the pigs still to be cleaned, so this turns false once a pig has had its
  // second hit.
  bool inBonusPigs(PigBehaviour* pig) {
    auto& l = WashPigsLevelLogic::bonusPigs;
    return std::any_of(l.begin(), l.end(), [&](auto& h) { return h.get() == pig; });
  }
  size_t finishEvents() {
    return static_cast<size_t>(
        std::count_if(events().begin(), events().end(), [](auto& e) { return e.name == "level_finish"; }));
  }
  // One drag: press at `from`, move to `to` over some frames, and keep holding.
  void drag(Vec2 from, Vec2 to, int steps = 20) {
    engine::SyntheticPointer::press(from);
    // The press gets a frame of its own before the pointer moves, so the drag has a settled
    // starting point.
    frames(1);
    for (int i = 1; i <= steps; ++i) {
      // The last step has the fraction 1 and lands exactly on `to`. A drag of 40 in 20 steps moves
      // 2 per frame.
      engine::SyntheticPointer::moveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
      frames(1);
    }
    // Half a second of holding at the end point, so a position read afterwards is not taken in
    // mid-move.
    frames(30);
  }
  void lift(Vec2 at) {
    engine::SyntheticPointer::release(at);
    frames(1);
  }
  void TearDown() override {
    // Some tests end with the pointer still pressed; without the reset that press could reach the
    // next test.
    engine::Input::reset();
    GameFlowTest::TearDown();
  }
};

const Vec2 kMiddle(270, 480);

TEST_F(WashLevelTest, TenPigsComeFirstThenTwoMorePerBonusLevelUpToAllThePen) {
  struct Case {
    int bonusLevelsComplete;
    // Ten plus two per completed bonus level, capped by the fourteen candidates: 2 gives 14, and 5
    // would give 20 but stays at 14.
    size_t pigs;
  } cases[] = {{0, 10}, {1, 12}, {2, 14}, {5, 14}};
  for (const Case& c : cases) {
    ASSERT_NE(startWash(c.bonusLevelsComplete), nullptr);
    EXPECT_EQ(GameplayManager::currentLevelType, LT::BonusWashPigs);
    EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOn);
    const auto active = activePigs();
    EXPECT_EQ(active.size(), c.pigs) << c.bonusLevelsComplete;
    // The list is static and the cases load one after another: if a load added to the old list,
    // the second case would hold 22 instead of 12.
    ASSERT_EQ(WashPigsLevelLogic::bonusPigs.size(), c.pigs) << c.bonusLevelsComplete;
    for (PigBehaviour* p : active) {
      // With the sizes equal, this membership check means the list holds exactly the active pigs.
      EXPECT_TRUE(inBonusPigs(p));
      EXPECT_EQ(shownStage(p), 2) << "muddy at the start";
      EXPECT_EQ(shownStage(p, "Ear"), 2) << "parts in the body's colour are muddy too";
      EXPECT_EQ(shownStage(p, "Nose"), -1) << "the snout keeps its own colour";
    }
  }
}

TEST_F(WashLevelTest, EveryCandidateCanBeChosenAndNoneAlways) {
  std::vector<int> chosen(14, 0);
  // An even choice of 10 out of 14 picks each candidate about 29 times in 40 runs, so a count of 0
  // or 40 points to a biased choice.
  constexpr int kRuns = 40;
  for (int run = 0; run < kRuns; ++run) {
    // Seeded before the level loads, since the choice is made during loading. Fixed seeds 1 to 40
    // make the result repeatable.
    engine::Random::seed(static_cast<uint64_t>(run) + 1);
    startWash();
    auto& pigs = WashPigsLevelLogic::_instance->pigs;
    ASSERT_EQ(pigs.size(), 14u);
    for (size_t i = 0; i < pigs.size(); ++i) chosen[i] += pigs[i]->gameObject().activeSelf() ? 1 : 0;
  }
  for (size_t i = 0; i < chosen.size(); ++i) {
    EXPECT_GT(chosen[i], 0) << "candidate " << i;
    EXPECT_LT(chosen[i], kRuns) << "candidate " << i;
  }
}

TEST_F(WashLevelTest, PigsWanderTowardsPointsInsideThePen) {
  startWash();
  PigBehaviour* pig = activePigs().front();
  // The fixture's pen runs from -4 to 4 on both axes, inside a larger walkable ground.
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (int i = 0; i < 300; ++i) {
    const Vec3 p = pig->RandomPointInBonusLevel();
    EXPECT_EQ(p.y, 0.f);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  }
  EXPECT_GE(minX, -4.f);
  EXPECT_LE(maxX, 4.f);
  EXPECT_GE(minZ, -4.f);
  EXPECT_LE(maxZ, 4.f);
  // With an even spread an eighth of the points have x below -3, so 300 samples would practically
  // never miss that strip.
  EXPECT_LT(minX, -3.f) << "the whole width is used";
  EXPECT_GT(maxZ, 3.f) << "the whole depth is used";
}

TEST_F(WashLevelTest, TheCameraStaysOnItsRigAndTheStreamAimsAtTheHose) {
  startWash();
  const auto& s = *GameplayManager::Instance->gameplaySettings;
  ASSERT_NE(GameplayManager::mainCameraParent, nullptr);
  EXPECT_EQ(GameplayManager::mainCameraParent->position(), s.bonusCameraPosition);
  EXPECT_NEAR(GameplayManager::mainCameraParent->eulerAngles().x, s.bonusCameraRotation.x, 1e-3f);

  EXPECT_EQ(hose().position(), HoseLogic::kStartPosition);
  auto* logic = hose().gameObject().getComponent<HoseLogic>();
  engine::Transform& source = logic->waterFallTransform->transform();
  EXPECT_EQ(source.parent(), nullptr) << "the stream's source stays put";
  const Vec3 sourceAt = source.position();
  // Moves the hose after noting the source's position; the next frame must turn the stream without
  // carrying its source along.
  hose().setPosition(Vec3(3, 2.93f, 4));
  frames(1);
  EXPECT_EQ(source.position(), sourceAt);
  const Vec3 toHose = engine::math::normalized(hose().position() - sourceAt);
  // Both vectors have length 1, so their dot product reaches 1 only when they point the same way.
  EXPECT_NEAR(glm::dot(source.forward(), toHose), 1.f, 1e-4f);
  // Gravity falls as the distance grows: twice as far from the source means half the modifier.
  EXPECT_NEAR(logic->waterFallPS->gravityModifier,
              logic->gravityCoeff / engine::math::distance(sourceAt, hose().position()), 1e-5f);
}

TEST_F(WashLevelTest, EachPigTakesTwoHitsAndAThirdChangesNothing) {
  struct Case {
    int hits;
    int stage;  // shown afterwards
    int taps;
    bool stillDirty;
  } cases[] = {{1, 1, 1, true}, {2, 0, 2, false}, {3, 0, 2, false}, {5, 0, 2, false}};
  for (const Case& c : cases) {
    startWash();
    PigBehaviour* pig = activePigs().front();
    // Direct calls bypass the water's entry check, so several hits can land without a frame
    // between them.
    for (int i = 0; i < c.hits; ++i) pig->PigWasWashedByHose();
    EXPECT_EQ(shownStage(pig), c.stage) << c.hits;
    EXPECT_EQ(shownStage(pig, "Ear"), c.stage) << c.hits;
    EXPECT_EQ(engine::Haptics::tapCount(), c.taps) << c.hits;
    EXPECT_EQ(inBonusPigs(pig), c.stillDirty) << c.hits;
    // The first hit leaves all ten on the list; the second takes this pig off, leaving nine.
    EXPECT_EQ(WashPigsLevelLogic::bonusPigs.size(), c.stillDirty ? 10u : 9u) << c.hits;
    EXPECT_FALSE(GameplayManager::finishLevel) << "nine more pigs to go";
  }
}

TEST_F(WashLevelTest, TheLastCleanPigWinsOnceAndLaterWashesChangeNothing) {
  startWash();
  const int coinsBefore = GameplayManager::playerSavesData->coins;
  const auto pigs = activePigs();
  for (PigBehaviour* p : pigs) p->PigWasWashedByHose();
  // Leaves out the last pig: 10 first hits and 9 second hits make 19, one short of the win.
  for (size_t i = 0; i + 1 < pigs.size(); ++i) pigs[i]->PigWasWashedByHose();
  EXPECT_FALSE(GameplayManager::finishLevel);
  pigs.back()->PigWasWashedByHose();
  EXPECT_TRUE(WashPigsLevelLogic::bonusPigs.empty());
  EXPECT_TRUE(GameplayManager::finishLevel);
  EXPECT_EQ(GameplayManager::currentControlState, GameplayManager::ControlState::TapOff);
  // More water on clean pigs, also in the frames after the win, counts nothing.
  for (PigBehaviour* p : pigs) p->PigWasWashedByHose();
  frames(10);
  // An assert, because the lines below dereference the event that is found.
  ASSERT_EQ(finishEvents(), 1u);
  auto it = std::find_if(events().begin(), events().end(), [](auto& e) { return e.name == "level_finish"; });
  EXPECT_EQ(strParam(*it, "level_type"), "bonus");
  EXPECT_EQ(strParam(*it, "result"), "win");
  auto save = SaveSystem::LoadPlayer();
  EXPECT_TRUE(save->previousWasBonus);
  EXPECT_EQ(save->bonusLevelsComplete, 1);
  EXPECT_EQ(save->coins, coinsBefore + GameplayManager::CoinsForWin(save->levelsComplete));
}

TEST_F(WashLevelTest, WaterWashesAPigOncePerEntryAndOnlyPigs) {
  startWash();
  const auto pigs = activePigs();
  PigBehaviour* pig = holdStill(pigs[0], Vec3(2, 0, 0));
  PigBehaviour* stranger = holdStill(pigs[1], Vec3(-2, 0, 0));
  stranger->gameObject().layer = 0;  // not on the pigs' layer: the water ignores it
  // Parks the other eight at z = 4, from x = -2.4 to 3.2, clear of the spots the hose visits.
  for (size_t i = 2; i < pigs.size(); ++i) holdStill(pigs[i], Vec3(-4.f + 0.8f * static_cast<float>(i), 0, 4));
  const auto spotAt = [&](float x, float z) {
    hose().setPosition(Vec3(x, hose().position().y, z));
    frames(3);
  };
  spotAt(2, 0);
  // This field counts hits upwards, while shownStage counts down: state 1 is stage 1, and state 2
  // is stage 0.
  EXPECT_EQ(pig->currentPigsDirtState, 1);
  frames(60);
  EXPECT_EQ(pig->currentPigsDirtState, 1) << "standing under the water is one hit";
  // Takes the water off the pig, so that coming back counts as a new entry.
  spotAt(2, -3);
  spotAt(2, 0);
  EXPECT_EQ(pig->currentPigsDirtState, 2) << "the water left and came back";
  spotAt(-2, 0);
  EXPECT_EQ(stranger->currentPigsDirtState, 0);
}

TEST_F(WashLevelTest, TheLastTwoPigsWashedInOneStepFinishTheLevelOnce) {
  startWash();
  const auto pigs = activePigs();
  for (size_t i = 0; i < pigs.size(); ++i) holdStill(pigs[i], Vec3(-4.f + 0.8f * static_cast<float>(i), 0, 4));
  PigBehaviour* a = holdStill(pigs[0], Vec3(2, 0, 0));
  PigBehaviour* b = holdStill(pigs[1], Vec3(2.3f, 0, 0.3f));
  // Cleans eight pigs fully; the single hits below then leave the last two one hit short each.
  for (size_t i = 2; i < pigs.size(); ++i) {
    pigs[i]->PigWasWashedByHose();
    pigs[i]->PigWasWashedByHose();
  }
  a->PigWasWashedByHose();
  b->PigWasWashedByHose();
  // Between the two pigs, about 0.14 from one and 0.28 from the other, so one move of the hose
  // wets both.
  hose().setPosition(Vec3(2.1f, hose().position().y, 0.1f));
  frames(3);
  EXPECT_EQ(a->currentPigsDirtState, 2);
  EXPECT_EQ(b->currentPigsDirtState, 2);
  EXPECT_TRUE(GameplayManager::finishLevel);
  EXPECT_EQ(finishEvents(), 1u);
}

TEST_F(WashLevelTest, DraggingMovesTheHoseWithinItsBoxAtItsHeight) {
  struct Case {
    const char* what;
    Vec2 to;
    float x, z;  // where the hose ends; NAN: only the sign of the move is checked
    int signX, signZ;
  } cases[] = {
      {"a little right", kMiddle + Vec2(40, 0), NAN, NAN, 1, 0},
      {"a little up the screen", kMiddle + Vec2(0, 40), NAN, NAN, 0, 1},
      {"far right, past the screen's edge", Vec2(900, 480), WashPigsLevelLogic::kHoseMaxX, NAN, 1, 0},
      {"far left, past the screen's edge", Vec2(-400, 480), -WashPigsLevelLogic::kHoseMaxX, NAN, -1, 0},
      {"off the top", Vec2(270, 3000), NAN, WashPigsLevelLogic::kHoseMaxZ, 0, 1},
      {"off the bottom", Vec2(270, -3000), NAN, WashPigsLevelLogic::kHoseMinZ, 0, -1},
  };
  for (const Case& c : cases) {
    startWash();
    const Vec3 start = hose().position();
    drag(kMiddle, c.to);
    // Read while the pointer is still held; the lift afterwards ends the press before the next
    // case loads.
    const Vec3 p = hose().position();
    lift(c.to);
    EXPECT_FLOAT_EQ(p.y, start.y) << c.what;
    // NAN equals nothing, itself included, so an unchecked axis has to be skipped rather than
    // compared.
    if (!std::isnan(c.x)) {
      EXPECT_FLOAT_EQ(p.x, c.x) << c.what;
    }
    if (!std::isnan(c.z)) {
      EXPECT_FLOAT_EQ(p.z, c.z) << c.what;
    }
    const auto moved = [&](float from, float to, int sign) {
      // Sign 0 demands that the axis stays within 0.001. Otherwise the move must exceed 0.1 in the
      // given direction: from 0 to -2 with sign -1 gives 2 and passes.
      return sign == 0 ? std::abs(to - from) < 1e-3f : (to - from) * static_cast<float>(sign) > 0.1f;
    };
    EXPECT_TRUE(moved(start.x, p.x, c.signX)) << c.what << ": x " << start.x << " -> " << p.x;
    EXPECT_TRUE(moved(start.z, p.z, c.signZ)) << c.what << ": z " << start.z << " -> " << p.z;
  }
}

TEST_F(WashLevelTest, ANewPressStartsFromWhereTheHoseIsAndHidesTheTips) {
  startWash();
  const Vec3 start = hose().position();
  drag(kMiddle, kMiddle + Vec2(60, 0));
  lift(kMiddle + Vec2(60, 0));
  EXPECT_TRUE(ui_->washAllPigsTipWasHidden);
  EXPECT_TRUE(ui_->mainTutorialWasHidden);
  const Vec3 first = hose().position();
  // Pressing somewhere else does not make the hose jump; the same drag moves it as far again.
  const Vec2 other(100, 300);
  engine::SyntheticPointer::press(other);
  frames(20);
  EXPECT_NEAR(engine::math::distance(hose().position(), first), 0.f, 1e-4f);
  drag(other, other + Vec2(60, 0));
  // Both drags go 60 to the right, so the second move, measured from `first`, must match the one
  // measured from `start`.
  EXPECT_NEAR(hose().position().x - first.x, first.x - start.x, 0.05f);
}

TEST_F(WashLevelTest, PointerInputMovesNothingOnceTheLevelIsOver) {
  startWash();
  GameplayManager::Instance->FinishLevel(true);
  // Taken after the level has finished, so just the drag is measured.
  const Vec3 start = hose().position();
  drag(kMiddle, kMiddle + Vec2(200, 200));
  EXPECT_EQ(hose().position(), start);
}

}  // namespace

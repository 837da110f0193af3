// The game's animation controllers and clips load and drive models built with
// the part names the game's templates use.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/world.h"
#include "tests/support/source_paths.h"

using namespace engine;

namespace {

// Puts an Animator with a shipped controller on a part hierarchy built in code, then sets
// parameters and advances the world frame by frame to check states, leg angles and event calls.
// Every test sets the asset root before it loads anything, and the ones that animate make their
// own World, so no scene state passes between them. The sink sits on the same object as the
// farmer's Animator and counts the clip events that reach it by the names in its method table.
struct StandUpSink : Component {
  int stoodUp = 0, threw = 0;
  void FarmerStoodUp() { ++stoodUp; }
  void FarmerThrowWater() { ++threw; }
  static void methods(MethodTable<StandUpSink>& m) {
    m("FarmerStoodUp", &StandUpSink::FarmerStoodUp);
    m("FarmerThrowWater", &StandUpSink::FarmerThrowWater);
  }
};
HW_COMPONENT(StandUpSink);

// Builds root -> Body -> parts (Head holds its own parts when listed).
GameObject* model(World& w, const char* name, std::initializer_list<const char*> parts) {
  GameObject* root = w.create(name);
  GameObject* body = w.create("Body", &root->transform());
  body->transform().setLocalPosition({0, 0.5f, 0});
  GameObject* head = nullptr;
  for (const char* p : parts) {
    std::string n = p;
    Transform* parent = &body->transform();
    // Head has to come before Snout, EarL and EarR in the list; while head is still null those
    // parts hang on Body instead.
    if (head && (n == "Snout" || n == "EarL" || n == "EarR")) parent = &head->transform();
    GameObject* g = w.create(n, parent);
    g->transform().setLocalPosition({0.2f, -0.2f, 0.3f});
    if (n == "Head") head = g;
  }
  return root;
}

void steps(World& w, float seconds) {
  // Adding 0.5 rounds to the nearest whole frame, so a float product just under a whole number
  // does not lose one: 0.5 s gives 30 frames.
  for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5f); i < n; ++i) w.frame(1.0f / 60);
}

TEST(AnimationAssets, EveryClipAndControllerLoads) {
  Assets::setRoot(source_paths::assets());
  int n = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(source_paths::assets()) + "/anim")) {
    if (e.path().extension() != ".json") continue;
    std::string rel = std::filesystem::relative(e.path(), source_paths::assets()).generic_string();
    // The path is relative to the asset root with forward slashes, so the folder alone decides the
    // type: anim/clips/x.json loads as a clip, anim/x.json as a controller.
    if (rel.find("/clips/") != std::string::npos)
      EXPECT_NO_THROW(Assets::load<AnimationClip>(rel)) << rel;
    else
      EXPECT_NO_THROW(Assets::load<AnimatorController>(rel)) << rel;
    ++n;
  }
  // A lower bound lets assets be added freely, yet an empty folder cannot pass without loading
  // anything.
  EXPECT_GE(n, 16);
}

TEST(AnimationAssets, PigLegsSwingFasterWithRunSpeedAndCelebrate) {
  Assets::setRoot(source_paths::assets());
  World w;
  GameObject* pig = model(w, "Pig", {"Head", "Snout", "EarL", "EarR", "LegFL", "LegFR", "LegBL", "LegBR", "Tail"});
  auto* a = pig->addComponent<Animator>();
  a->controller = Assets::load<AnimatorController>("anim/pig.json");
  EXPECT_EQ(a->currentStateName(), "Idle");
  a->setBool(Animator::stringToHash("Run"), true);
  a->setFloat(Animator::stringToHash("RunSpeed"), 2);
  steps(w, 0.5f);
  EXPECT_EQ(a->currentStateName(), "Run");
  // Front legs swing in opposite phase.
  Transform* fl = pig->transform().find("Body/LegFL");
  Transform* fr = pig->transform().find("Body/LegFR");
  // Signed offsets from 0 are needed, because the product below is negative only when the two legs
  // are on opposite sides of rest.
  float swingFL = math::deltaAngle(0, fl->localEulerAngles().x);
  float swingFR = math::deltaAngle(0, fr->localEulerAngles().x);
  EXPECT_GT(std::fabs(swingFL), 1);
  EXPECT_LT(swingFL * swingFR, 0);
  // Parts keep their rest placement (relative curves).
  EXPECT_NEAR(fl->localPosition().x, 0.2f, 1e-5f);
  float t = a->normalizedTime();
  steps(w, 0.25f);
  // 0.25 is the stepped time and 2 the RunSpeed set above; the expression comes to 1.0. So
  // normalizedTime must count on past whole cycles, since a value wrapped to 0..1 would differ by
  // about 0.
  EXPECT_NEAR(a->normalizedTime() - t, 0.25f * 0.8f * 2 / 0.4f, 0.05f);

  a->setTrigger(Animator::stringToHash("FinishFun"));
  steps(w, 0.2f);
  EXPECT_EQ(a->currentStateName(), "FinishFun");
}

TEST(AnimationAssets, FarmerGetsUpAndThrowsThroughEvents) {
  Assets::setRoot(source_paths::assets());
  World w;
  GameObject* farmer = model(w, "Farmer", {"Head", "ArmL", "ArmR", "LegL", "LegR"});
  auto* sink = farmer->addComponent<StandUpSink>();
  auto* a = farmer->addComponent<Animator>();
  a->controller = Assets::load<AnimatorController>("anim/farmer.json");
  a->setTrigger(Animator::stringToHash("Stunned"));
  steps(w, 0.5f);
  EXPECT_EQ(a->currentStateName(), "Stunned");
  EXPECT_EQ(sink->stoodUp, 0);
  steps(w, 2.5f);
  // Exactly 1 after 3 s in all: the event has not fired at 0.5 s and must not repeat before the
  // state falls back to Idle.
  EXPECT_EQ(sink->stoodUp, 1);
  EXPECT_EQ(a->currentStateName(), "Idle");
  a->setTrigger(Animator::stringToHash("Throwing"));
  steps(w, 1.5f);
  EXPECT_EQ(sink->threw, 1);
  EXPECT_EQ(a->currentStateName(), "Idle");
  a->setTrigger(Animator::stringToHash("FinalFalling"));
  steps(w, 2);
  // Unlike Stunned and Throwing, this state must still hold when the time is up.
  EXPECT_EQ(a->currentStateName(), "FinalFalling");
}

TEST(AnimationAssets, ChickenFliesAndWaits) {
  Assets::setRoot(source_paths::assets());
  World w;
  GameObject* chicken = model(w, "Chicken", {"Head", "WingL", "WingR", "LegL", "LegR"});
  auto* a = chicken->addComponent<Animator>();
  a->controller = Assets::load<AnimatorController>("anim/chicken.json");
  // The trigger and the bool are set together to enter the state; clearing the bool alone then has
  // to bring back Idle.
  a->setBool(Animator::stringToHash("WaitChasingEnd"), true);
  a->setTrigger(Animator::stringToHash("WaitChasingEndTrigger"));
  steps(w, 0.5f);
  EXPECT_EQ(a->currentStateName(), "WaitChasingEnd");
  a->setBool(Animator::stringToHash("WaitChasingEnd"), false);
  steps(w, 0.5f);
  EXPECT_EQ(a->currentStateName(), "Idle");
  a->setTrigger(Animator::stringToHash("Fly"));
  steps(w, 0.3f);
  EXPECT_EQ(a->currentStateName(), "Fly");
}

}  // namespace

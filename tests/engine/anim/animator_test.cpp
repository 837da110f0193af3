/*
 * Drives an animator with small controllers and clips written to temporary files, and checks which
 * state it is in, how it poses a child part and which events it calls. The shared fixture loads a
 * controller with one route for each kind of condition and starts in Idle; a test then sets
 * parameters, advances the world by fixed steps and reads the result. The clips move a part
 * linearly, so its position tells which clip ran and how far. Tests of fading, events and faulty
 * files load controllers of their own.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "temp_assets.h"

using namespace engine;

namespace {

// Counts the animation events it receives; "Boom" throws.
struct EventSink : Component {
  int pings = 0;
  // Holds the frame of the first ping, with -1 for none yet; later pings leave it alone, so it can
  // be checked after more frames have run.
  int pingFrame = -1;
  void Ping() {
    ++pings;
    if (pingFrame < 0) pingFrame = Time::frameCount();
  }
  void Boom() { throw std::runtime_error("boom"); }
  // Ties the names that clip events give in "method" to the functions; the strings here have to
  // match those in the clips below.
  static void methods(MethodTable<EventSink>& m) {
    m("Ping", &EventSink::Ping);
    m("Boom", &EventSink::Boom);
  }
};
HW_COMPONENT(EventSink);

// Run, Hop and Fall each name both a parameter and a state. Leaving Fast needs a Speed below 1
// while entering it needs one above 2, so a value such as 1.5 changes nothing either way. Fall is
// reachable from any state, and its way on to Wave needs both the exit time and Run.
const char* kController = R"({
  "type": "AnimatorController",
  "parameters": [
    { "name": "Run", "kind": "bool" },
    { "name": "Speed", "kind": "float" },
    { "name": "Mode", "kind": "int" },
    { "name": "Hop", "kind": "trigger" },
    { "name": "Fall", "kind": "trigger" }
  ],
  "defaultState": "Idle",
  "states": [
    { "name": "Idle", "clip": "idle.json" },
    { "name": "Run", "clip": "idle.json" },
    { "name": "Fast", "clip": "idle.json" },
    { "name": "Chosen", "clip": "idle.json" },
    { "name": "Hop", "clip": "once.json" },
    { "name": "Fall", "clip": "once.json" },
    { "name": "Wave", "clip": "once.json" }
  ],
  "transitions": [
    { "from": "any", "to": "Fall", "conditions": [ { "parameter": "Fall", "mode": "if" } ] },
    { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "Run", "mode": "if" } ] },
    { "from": "Run", "to": "Idle", "conditions": [ { "parameter": "Run", "mode": "ifNot" } ] },
    { "from": "Idle", "to": "Fast", "conditions": [ { "parameter": "Speed", "mode": "greater", "threshold": 2 } ] },
    { "from": "Fast", "to": "Idle", "conditions": [ { "parameter": "Speed", "mode": "less", "threshold": 1 } ] },
    { "from": "Idle", "to": "Chosen", "conditions": [ { "parameter": "Mode", "mode": "equals", "threshold": 3 } ] },
    { "from": "Idle", "to": "Hop", "conditions": [ { "parameter": "Hop", "mode": "if" } ] },
    { "from": "Hop", "to": "Idle", "hasExitTime": true, "exitTime": 1 },
    { "from": "Fall", "to": "Wave", "hasExitTime": true, "exitTime": 0.5,
      "conditions": [ { "parameter": "Run", "mode": "if" } ] }
  ]
})";

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Body's y equals the clip time: 0.25 s gives y = 0.25. Several states share this clip, so a
    // pose alone does not tell them apart.
    files.write("idle.json", R"({ "type": "AnimationClip", "length": 1, "loop": true,
      "curves": [ { "path": "Body", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]] } ] })");
    // Body's x is twice the clip time, and without "loop" the clip plays through once.
    files.write("once.json", R"({ "type": "AnimationClip", "length": 1,
      "curves": [ { "path": "Body", "property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 0, 0]]] } ] })");
    files.write("ctrl.json", kController);
    go = world.create("Pig");
    world.create("Body", &go->transform());
    anim = go->addComponent<Animator>();
    // The controller names its clips by file, so all three files are written before this load.
    anim->controller = Assets::load<AnimatorController>("ctrl.json");
    anim->play("Idle");
  }
  // The default step of 0.125 s is exact in binary, so sums such as 0.375 and 0.5 carry no
  // rounding error and exit times can be tested on the exact frame.
  void steps(int n, float dt = 0.125f) {
    for (int i = 0; i < n; ++i) world.frame(dt);
  }

  testing_support::TempAssets files;
  World world;
  GameObject* go = nullptr;
  Animator* anim = nullptr;
  // The parameters the test controller's conditions read.
  const int run = Animator::stringToHash("Run"), speed = Animator::stringToHash("Speed"),
            mode = Animator::stringToHash("Mode");
};

// A change made to an animator, and the state it should lead to.
struct ConditionCase {
  // Printed when a check fails, to tell which case of the loop it was.
  const char* what;
  std::function<void(Animator&)> set;
  const char* expected;
};

TEST_F(AnimatorTest, HashIsStableFnv1a) {
  EXPECT_EQ(Animator::stringToHash(""), static_cast<int>(2166136261u));
  // The hash is an unsigned 32-bit value kept in an int, so large ones wrap: 0xe40c292c becomes
  // -468965076. A negative id is therefore normal and must not be taken for an error.
  EXPECT_EQ(Animator::stringToHash("a"), static_cast<int>(0xe40c292cu));
  EXPECT_NE(Animator::stringToHash("Run"), Animator::stringToHash("RunSpeed"));
}

TEST_F(AnimatorTest, TransitionsFollowConditions) {
  std::vector<ConditionCase> cases = {
      {"nothing set", [](Animator&) {}, "Idle"},
      {"bool true", [&](Animator& a) { a.setBool(run, true); }, "Run"},
      {"float above threshold", [&](Animator& a) { a.setFloat(speed, 2.5f); }, "Fast"},
      {"float at threshold is not above", [&](Animator& a) { a.setFloat(speed, 2.0f); }, "Idle"},
      {"int equals", [&](Animator& a) { a.setInteger(mode, 3); }, "Chosen"},
      {"int differs", [&](Animator& a) { a.setInteger(mode, 2); }, "Idle"},
      {"unknown id is ignored", [&](Animator& a) { a.setBool(Animator::stringToHash("Nope"), true); }, "Idle"},
      {"wrong kind is ignored", [&](Animator& a) { a.setFloat(run, 1); }, "Idle"},
  };
  for (auto& c : cases) {
    // Parameters outlive a change of state, so each case clears what the one before it set and
    // starts from Idle again.
    anim->setBool(run, false);
    anim->setFloat(speed, 0);
    anim->setInteger(mode, 0);
    anim->play("Idle");
    c.set(*anim);
    steps(1);
    EXPECT_EQ(anim->currentStateName(), c.expected) << c.what;
  }
  // And back again when the condition turns.
  anim->play("Run");
  // Run was entered by play() while its parameter was already false, so the ifNot condition holds
  // on the first frame.
  anim->setBool(run, false);
  steps(1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  anim->setFloat(speed, 3);
  steps(1);
  ASSERT_EQ(anim->currentStateName(), "Fast");
  // 0.5 is below the 1 that leaves Fast and not above the 2 that enters it, so the animator
  // settles in Idle.
  anim->setFloat(speed, 0.5f);
  steps(1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

// An animator left alone for a while stops searching its transitions; any later change to
// what a condition reads must still be answered on the next frame.
TEST_F(AnimatorTest, AnAnimatorLeftAloneStillAnswersEveryLaterChange) {
  const std::vector<ConditionCase> cases = {
      {"bool", [&](Animator& a) { a.setBool(run, true); }, "Run"},
      {"float", [&](Animator& a) { a.setFloat(speed, 2.5f); }, "Fast"},
      {"int", [&](Animator& a) { a.setInteger(mode, 3); }, "Chosen"},
      {"trigger", [&](Animator& a) { a.setTrigger(Animator::stringToHash("Hop")); }, "Hop"},
      {"any-state trigger", [&](Animator& a) { a.setTrigger(Animator::stringToHash("Fall")); }, "Fall"},
  };
  for (const auto& c : cases) {
    anim->setBool(run, false);
    anim->setFloat(speed, 0);
    anim->setInteger(mode, 0);
    anim->play("Idle");
    // Four frames with no change let the animator come to rest before anything is set.
    steps(4);
    // 0.5 is not greater than 2, so Idle is kept; this covers a change that wakes the search
    // without finding a transition.
    anim->setFloat(speed, 0.5f);  // a change no condition holds for
    steps(2);
    ASSERT_EQ(anim->currentStateName(), "Idle") << c.what;
    c.set(*anim);
    steps(1);
    EXPECT_EQ(anim->currentStateName(), c.expected) << c.what;
  }
  // The state it lands in is searched again: back to idle once the bool falls.
  anim->setBool(run, false);
  anim->play("Idle");
  steps(3);
  anim->setBool(run, true);
  // The first of these frames enters Run and the other two leave it undisturbed, so the change
  // below reaches a state that has also been left alone.
  steps(3);
  ASSERT_EQ(anim->currentStateName(), "Run");
  anim->setBool(run, false);
  steps(1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, TriggerIsConsumedOnce) {
  const int hop = Animator::stringToHash("Hop");
  anim->setTrigger(hop);
  // A trigger reads as true through getBool until a transition uses it up.
  EXPECT_TRUE(anim->getBool(hop));
  steps(1);
  EXPECT_EQ(anim->currentStateName(), "Hop");
  EXPECT_FALSE(anim->getBool(hop));
  // The frame that enters Hop does not advance its clip, so eight frames of 0.125 s reach the exit
  // time of 1 and the ninth is spare.
  steps(9);  // past the hop's exit time: back to idle, and the trigger does not fire again
  EXPECT_EQ(anim->currentStateName(), "Idle");
  // Idle has a transition on Hop, so a trigger that was still set would fire during these frames.
  steps(4);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  // A reset trigger never fires.
  anim->setTrigger(hop);
  // Cleared before any frame runs, so no transition has had a chance to use it.
  anim->resetTrigger(hop);
  steps(1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, AnyStateTransitionInterruptsButNotItself) {
  const int fall = Animator::stringToHash("Fall");
  anim->play("Run");
  anim->setTrigger(fall);
  steps(1);
  EXPECT_EQ(anim->currentStateName(), "Fall");
  // Moves Fall's clip on from its start, so that the time saved next is above zero.
  steps(1);
  float t = anim->normalizedTime();
  anim->setTrigger(fall);  // already falling: the any-state transition does not restart it
  steps(1);
  EXPECT_EQ(anim->currentStateName(), "Fall");
  // A restart would put the time back to the start of the clip; time that went on from t shows
  // that the same play continued.
  EXPECT_GT(anim->normalizedTime(), t);
}

TEST_F(AnimatorTest, ExitTimeHoldsTheTransitionBack) {
  // Fall starts at time 0 here, and entering it by play() leaves its trigger unset.
  anim->play("Fall");
  anim->setBool(Animator::stringToHash("Run"), true);
  steps(3);  // 0.375 of the clip: conditions hold but the exit time (0.5) is not reached
  EXPECT_EQ(anim->currentStateName(), "Fall");
  // Four steps make exactly 0.5, so reaching the exit time is enough; it need not be passed.
  steps(1);  // 0.5
  EXPECT_EQ(anim->currentStateName(), "Wave");
}

TEST_F(AnimatorTest, CrossFadeBlendsThePose) {
  files.write("blend.json", R"({ "type": "AnimatorController",
    "parameters": [ { "name": "Go", "kind": "bool" } ],
    "states": [ { "name": "A", "clip": "still.json" }, { "name": "B", "clip": "once.json" } ],
    "transitions": [ { "from": "A", "to": "B", "duration": 0.5,
                       "conditions": [ { "parameter": "Go", "mode": "if" } ] } ] })");
  // A single key holds Body at y = 3 for the whole clip, so A's share of the blend does not depend
  // on time.
  files.write("still.json", R"({ "type": "AnimationClip", "length": 1, "loop": true,
    "curves": [ { "path": "Body", "property": "position", "keys": [[0, [0, 3, 0]]] } ] })");
  // The new controller has to be in place before "Go" is set: the fixture's controller has no such
  // parameter, and an unknown id is ignored.
  anim->controller = Assets::load<AnimatorController>("blend.json");
  anim->play("A");
  anim->setBool(Animator::stringToHash("Go"), true);
  // This frame begins the fade with B at time 0; the next two frames then bring both the fade and
  // B to 0.25 s.
  steps(1);  // the fade starts
  EXPECT_TRUE(anim->isInTransition());
  steps(2);  // 0.25 s into a 0.5 s fade; B is at 0.25 s: x = 0.5
  Vec3 p = go->transform().find("Body")->localPosition();
  EXPECT_NEAR(p.x, 0.25f, 1e-4f);  // half of B's 0.5
  EXPECT_NEAR(p.y, 1.5f, 1e-4f);   // half of A's 3
  // Brings the fade to its full 0.5 s, after which B is the only state left.
  steps(2);
  EXPECT_FALSE(anim->isInTransition());
  EXPECT_EQ(anim->currentStateName(), "B");
}

// A state entered again poses the part its clip names as the tree stands then, although
// the animator keeps what it found the first time.
TEST_F(AnimatorTest, ReenteringAStatePosesThePartTheTreeHoldsNow) {
  struct Case {
    const char* what;
    // May destroy, rename or move away the body it is given, so the loop looks the part up again
    // afterwards instead of using body.
    void (*change)(World&, GameObject& pig, GameObject& body);
  } cases[] = {
      {"unchanged", [](World&, GameObject&, GameObject&) {}},
      {"destroyed and made again",
       [](World& w, GameObject& pig, GameObject& body) {
         w.destroyNow(&body);
         w.create("Body", &pig.transform());
       }},
      {"renamed, another made",
       [](World& w, GameObject& pig, GameObject& body) {
         // The old part stays under the pig but no longer answers to the path "Body"; the animator
         // has to notice this although the object still exists.
         body.name = "Old";
         w.create("Body", &pig.transform());
       }},
      {"moved away, another made",
       [](World& w, GameObject& pig, GameObject& body) {
         // The old part keeps its name but leaves the pig's tree, so a matching name alone does
         // not make it the right part.
         body.transform().setParent(nullptr);
         w.create("Body", &pig.transform());
       }},
  };
  for (const Case& c : cases) {
    GameObject* pig = world.create("Pig2");
    GameObject* body = world.create("Body", &pig->transform());
    // Gives null once the object is destroyed, where the plain body pointer would be left
    // dangling.
    Handle<GameObject> first(body);
    auto* a = pig->addComponent<Animator>();
    a->controller = anim->controller;
    // play() takes a start time as a fraction of the clip and poses at once, with no frame run:
    // 0.5 gives y = 0.5.
    a->play("Idle", 0.5f);
    ASSERT_NEAR(body->transform().localPosition().y, 0.5f, 1e-5f) << c.what;
    // Run uses the same clip from time 0, so it sets Body back to y = 0. That is the height an old
    // part must still have at the end.
    a->play("Run");
    c.change(world, *pig, *body);
    a->play("Idle", 0.25f);
    Transform* now = pig->transform().find("Body");
    ASSERT_NE(now, nullptr) << c.what;
    EXPECT_NEAR(now->localPosition().y, 0.25f, 1e-5f) << c.what;
    // Skips a destroyed part, and the unchanged case, where the old part is the one that was just
    // posed.
    if (GameObject* old = first.get(); old && old != &now->gameObject()) {
      EXPECT_NEAR(old->transform().localPosition().y, 0.0f, 1e-5f) << c.what << ": the old part moved";
    }
    world.destroyNow(pig);
  }
}

// A part missing when the state was first entered is posed once it turns up.
TEST_F(AnimatorTest, APartAddedLaterIsPosedOnTheNextEntry) {
  GameObject* pig = world.create("Pig2");
  auto* a = pig->addComponent<Animator>();
  a->controller = anim->controller;
  // There is no "Body" yet, so the clip's curve has nothing to move; the entry must get by without
  // it.
  a->play("Idle", 0.5f);
  // Leaves Idle, so that the later play() enters the state a second time.
  a->play("Run");
  GameObject* body = world.create("Body", &pig->transform());
  a->play("Idle", 0.5f);
  EXPECT_NEAR(body->transform().localPosition().y, 0.5f, 1e-5f);
}

TEST_F(AnimatorTest, EventCallsMethodAtTheRightFrameAndEachLoop) {
  files.write("ev.json", R"({ "type": "AnimationClip", "length": 1, "loop": true,
    "events": [ { "time": 0.3, "normalized": true, "method": "Ping" } ] })");
  files.write("evc.json", R"({ "type": "AnimatorController", "states": [ { "name": "S", "clip": "ev.json" } ] })");
  auto* sink = go->addComponent<EventSink>();
  // No play() follows: the animator starts the single state by itself, and its clip time runs from
  // the first frame.
  anim->controller = Assets::load<AnimatorController>("evc.json");
  int start = Time::frameCount();
  steps(2);  // 0.25 s
  EXPECT_EQ(sink->pings, 0);
  steps(1);  // 0.375 s passes 0.3
  EXPECT_EQ(sink->pings, 1);
  // Time::frameCount() goes up by one for each step, so the third step is start + 3.
  EXPECT_EQ(sink->pingFrame, start + 3);
  steps(8);  // 1.375 s: passed 1.3 once more
  EXPECT_EQ(sink->pings, 2);
}

TEST_F(AnimatorTest, ThrowingEventHandlerIsCaughtAndLogged) {
  files.write("boom.json", R"({ "type": "AnimationClip", "length": 1,
    "events": [ { "time": 0.1, "method": "Boom" }, { "time": 0.2, "method": "Ping" } ] })");
  files.write("boomc.json", R"({ "type": "AnimatorController", "states": [ { "name": "S", "clip": "boom.json" } ] })");
  auto* sink = go->addComponent<EventSink>();
  // The events fall in different frames: 0.1 s is passed in the first step, to 0.125, and 0.2 s in
  // the second, to 0.25. Ping therefore also shows that the animator keeps running after the
  // throw.
  anim->controller = Assets::load<AnimatorController>("boomc.json");
  std::vector<std::string> lines;
  Log::setQuiet(true);
  // Listeners still get their lines while the log is quiet. This one refers to the local vector,
  // so it has to be removed before the test returns.
  int id = Log::addListener([&](const std::string& l) { lines.push_back(l); });
  steps(2);
  Log::removeListener(id);
  Log::setQuiet(false);
  EXPECT_EQ(sink->pings, 1);  // the later event still ran
  ASSERT_FALSE(lines.empty());
  // The search is case-sensitive, so the method name "Boom" alone would not satisfy it.
  EXPECT_NE(lines[0].find("boom"), std::string::npos) << lines[0];
}

TEST_F(AnimatorTest, BadControllerNamesTheFaultyPath) {
  // Holds three faults: a condition on the undeclared Jump, a target state that does not exist,
  // and "greater" used on a bool.
  files.write("bad.json", R"({ "type": "AnimatorController",
    "parameters": [ { "name": "Run", "kind": "bool" } ],
    "states": [ { "name": "A" } ],
    "transitions": [ { "from": "A", "to": "A", "conditions": [ { "parameter": "Jump", "mode": "if" } ] },
                     { "from": "A", "to": "Nowhere", "conditions": [ { "parameter": "Run", "mode": "greater" } ] } ] })");
  try {
    Assets::load<AnimatorController>("bad.json");
    FAIL() << "expected an asset error";
  } catch (const AssetError& e) {
    // One error has to report all three faults, so loading cannot stop at the first. The paths
    // count from zero: /transitions/1/conditions/0 is the first condition of the second
    // transition.
    std::string m = e.what();
    EXPECT_NE(m.find("bad.json: /transitions/0/conditions/0/parameter: no parameter 'Jump'"), std::string::npos) << m;
    EXPECT_NE(m.find("/transitions/1/to: no state 'Nowhere'"), std::string::npos) << m;
    EXPECT_NE(m.find("/transitions/1/conditions/0/mode"), std::string::npos) << m;
  }
}

}  // namespace

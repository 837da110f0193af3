/*
 * Steps worlds by hand, mostly in frames of 1/60 s, and checks callback order, clocks, handles,
 * routines, pauses, timers, transforms and the state each world owns. Small test components write
 * what happens to them into a shared event list or a log of their own, and the tests compare that
 * record with the order they expect. The event list outlives a single test, so the fixture clears
 * it first. The last tests build their worlds themselves, because they need two at once and choose
 * which dies first.
 */
#include "engine/core/world.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/enabled_list.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/timers.h"
#include "engine/core/tween.h"
#include "tests/support/log_capture.h"

using namespace engine;

namespace {

// One list for all recorders, so the order between different objects is kept too. Being static, it
// carries over from test to test until cleared.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

class Recorder : public Component {
 public:
  // Prefix of each event, to tell several recorders apart in the shared list.
  std::string tag = "r";
  void Awake() override { events().push_back(tag + ".Awake"); }
  void OnEnable() override { events().push_back(tag + ".OnEnable"); }
  void Start() override { events().push_back(tag + ".Start"); }
  void FixedUpdate() override { events().push_back(tag + ".Fixed"); }
  void Update() override { events().push_back(tag + ".Update"); }
  void LateUpdate() override { events().push_back(tag + ".Late"); }
  void OnDisable() override { events().push_back(tag + ".OnDisable"); }
  void OnDestroy() override { events().push_back(tag + ".OnDestroy"); }
  void Ping() { events().push_back(tag + ".Ping"); }
  // Makes Ping callable by name through invoke and invokeRepeating; a name that is not in the
  // table gives a warning and no timer.
  static void methods(MethodTable<Recorder>& m) { m("Ping", &Recorder::Ping); }
};
HW_COMPONENT(Recorder);

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

// Throws from the callback its name gives; `essential` as a scene's manager would be.
class SetUpThrower : public Component {
 public:
  // Name of the callback that should throw. While it is empty, none does.
  std::string from;
  bool isEssential = false;
  bool essential() const override { return isEssential; }
  void Awake() override { fail("Awake"); }
  void Start() override { fail("Start"); }
  void Update() override { fail("Update"); }
  void fail(const char* where) {
    if (from == where) throw std::runtime_error(std::string("broke in ") + where);
  }
};

// Shorter than the default fixed step of 0.02 s, so some frames contain no fixed step: 60 frames
// hold 50.
constexpr float kFrame = 1.0f / 60.0f;

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { events().clear(); }
  World world;
};

TEST_F(WorldTest, CallbacksFollowTheFrameOrder) {
  GameObject* a = world.create("A");
  auto* r = a->addComponent<Recorder>();
  // Awake and OnEnable run inside addComponent, while Start waits for the first frame.
  EXPECT_EQ(events(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  events().clear();
  // 0.02 s fixed steps on 1/60 s frames: the first frame has none, the second one.
  world.frame(kFrame);
  EXPECT_EQ(events(), (std::vector<std::string>{"r.Start", "r.Update", "r.Late"}));
  events().clear();
  world.frame(kFrame);
  EXPECT_EQ(events(), (std::vector<std::string>{"r.Fixed", "r.Update", "r.Late"}));
  events().clear();
  // Taken before the destroy call, as the raw pointer could not tell afterwards whether its object
  // still exists.
  Handle<Recorder> h(r);
  world.destroy(a);
  EXPECT_TRUE(h);  // gone only at the end of the frame
  world.frame(kFrame);
  EXPECT_FALSE(h);
  EXPECT_EQ(events().back(), "r.OnDestroy");
}

// The first 60 frames are 1 s, or 50 steps of 0.02 s. At half speed the next 60 are 0.5 s of game
// time, which at 0.01 s a step gives 50 again. The clock then reads 1 + 0.5 = 1.5.
TEST_F(WorldTest, FixedStepsFollowScaledTime) {
  world.create("A")->addComponent<Recorder>();
  for (int i = 0; i < 60; ++i) world.frame(kFrame);
  EXPECT_EQ(std::count(events().begin(), events().end(), "r.Fixed"), 50);
  events().clear();
  Time::setTimeScale(0.5f);
  Time::setFixedDeltaTime(0.01f);
  for (int i = 0; i < 60; ++i) world.frame(kFrame);
  EXPECT_EQ(std::count(events().begin(), events().end(), "r.Fixed"), 50);
  EXPECT_NEAR(Time::time(), 1.5f, 1e-3f);
}

struct Shape : Component {};
struct Round : Shape {};
struct Square : Shape {};
struct Dotted : Round {};  // not registered
struct Noisy {
  virtual ~Noisy() = default;
  int volume = 3;
};
// Noisy and Component are separate bases at different addresses, so finding a Bell through Noisy
// needs an adjusted pointer. Reading volume as 3 shows that the pointer is right, not merely
// non-null.
struct Bell : Noisy, Component {};
HW_COMPONENT(Round);
HW_COMPONENT(Square);
HW_COMPONENT(Bell);

// Finding components by class: through a base, by the class itself, of a class nobody
// registered, and through a base that is no component. Each is asked twice, as the
// second answer comes from what the first worked out.
TEST_F(WorldTest, ComponentsAreFoundByAnyClassTheyAre) {
  GameObject* root = world.create("Root");
  GameObject* child = world.create("Child", &root->transform());
  GameObject* leaf = world.create("Leaf", &child->transform());
  Component* round = root->addComponent<Round>();
  Component* square = child->addComponent<Square>();
  Bell* bell = child->addComponent<Bell>();
  Component* dotted = leaf->addComponent<Dotted>();
  for (int i = 0; i < 2; ++i) {
    // Turns lists of different pointer types into plain addresses, so that one kind of comparison
    // serves them all. The order counts as well: the parent's components come before those further
    // down.
    auto as = [](auto list) { return std::vector<const void*>(list.begin(), list.end()); };
    EXPECT_EQ(as(root->getComponentsInChildren<Shape>()), (std::vector<const void*>{round, square, dotted}));
    EXPECT_EQ(as(root->getComponentsInChildren<Round>()), (std::vector<const void*>{round, dotted}));
    EXPECT_EQ(as(root->getComponentsInChildren<Square>()), (std::vector<const void*>{square}));
    EXPECT_EQ(as(root->getComponentsInChildren<Dotted>()), (std::vector<const void*>{dotted}));
    EXPECT_EQ(child->getComponent<Bell>(), bell);
    ASSERT_EQ(root->getComponentsInChildren<Noisy>().size(), 1u);
    EXPECT_EQ(root->getComponentsInChildren<Noisy>()[0]->volume, 3);
    EXPECT_EQ(leaf->getComponent<Square>(), nullptr);
  }
}

// The old handle must stay empty even if the new object takes the same slot, while a handle made
// from the new object works.
TEST_F(WorldTest, HandlesReadAsNoneAfterDestructionAndSlotReuse) {
  GameObject* a = world.create("A");
  Handle<GameObject> h(a);
  world.destroyNow(a);
  EXPECT_FALSE(h);
  GameObject* b = world.create("B");  // likely reuses the slot
  EXPECT_FALSE(h);
  EXPECT_TRUE(Handle<GameObject>(b));
}

TEST_F(WorldTest, HandlesFollowTheirObjectsWhileTheTableGrows) {
  GameObject* first = world.create("First");
  const Handle<GameObject> firstHandle(first);
  std::vector<GameObject*> many;
  for (int i = 0; i < 20000; ++i) many.push_back(world.create("Many"));  // grows the table many times
  const Handle<GameObject> lastHandle(many.back());
  EXPECT_EQ(firstHandle.get(), first);
  EXPECT_EQ(lastHandle.get(), many.back());
  world.destroyNow(many.back());
  EXPECT_FALSE(lastHandle);
  EXPECT_EQ(Handle<GameObject>(many.front()).get(), many.front());
  // The index is 2147483647, far above the 20001 objects made here, and must read as none instead
  // of reaching outside the table.
  EXPECT_FALSE(handle_cast<GameObject>(ObjectId{~0u >> 1, 1})) << "an index past the table";
  EXPECT_FALSE(Handle<GameObject>()) << "generation 0";
}

TEST_F(WorldTest, InactiveObjectsAwakeWhenFirstActivated) {
  GameObject* parent = world.create("P");
  parent->setActive(false);
  GameObject* child = world.create("C", &parent->transform());
  // Under an inactive parent, adding the component runs no callback at all; Awake is put off until
  // the activation below.
  auto* r = child->addComponent<Recorder>();
  EXPECT_TRUE(events().empty());
  parent->setActive(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  parent->setActive(false);
  EXPECT_EQ(events().back(), "r.OnDisable");
  EXPECT_FALSE(r->isActiveAndEnabled());
}

// Counts, in its Awake, the active recorders below it, as a level's logic gathers its actors.
class Gatherer : public Component {
 public:
  size_t found = 0;
  // Runs in the middle of the activation, when the recorders further down have not had their own
  // Awake yet.
  void Awake() override { found = gameObject().getComponentsInChildren<Recorder>().size(); }
};
HW_COMPONENT(Gatherer);

TEST_F(WorldTest, AwakeSeesTheActiveChildrenNotYetAwoken) {
  GameObject* root = world.create("Level");
  // Kept inactive while the tree is built, so that everything wakes together in the later
  // setActive(true) and the gatherer does not run before it has children.
  root->setActive(false);
  auto* g = root->addComponent<Gatherer>();
  // Overwritten on each pass, so after the loop it points to the last child, the one named Hidden.
  GameObject* hidden = nullptr;
  for (const char* name : {"A", "B", "Hidden"}) {
    hidden = world.create(name, &root->transform());
    hidden->addComponent<Recorder>();
  }
  hidden->setActive(false);
  root->setActive(true);
  EXPECT_EQ(g->found, 2u);
  EXPECT_EQ(std::count(events().begin(), events().end(), "r.Awake"), 2) << "the hidden child stays asleep";
}

// A failure is fatal just when the component is essential and the throw comes from Awake or Start.
// An essential component that throws in Update gets a warning like a plain one.
TEST_F(WorldTest, AnEssentialComponentThatFailsToSetUpIsFatal) {
  struct Case {
    const char* from;
    bool essential, fatal;
  } cases[] = {{"Awake", true, true},
               {"Start", true, true},
               {"Update", true, false},
               {"Awake", false, false},
               {"Start", false, false}};
  for (auto& c : cases) {
    // A new world for each case, so that one case's fatal error cannot show up in the next.
    World w;
    LogCapture log;
    GameObject* go = w.create("Manager");
    // Inactive first, because addComponent would otherwise run Awake before the two fields below
    // are set.
    go->setActive(false);
    auto* t = go->addComponent<SetUpThrower>();
    t->from = c.from;
    t->isEssential = c.essential;
    go->setActive(true);
    // Awake has already run in setActive; this one frame brings both Start and Update, so each
    // case has had its chance to throw.
    w.frame(kFrame);
    const std::string what = std::string(c.from) + (c.essential ? " essential" : " plain");
    if (c.fatal) {
      EXPECT_NE(w.fatalError().find(std::string("broke in ") + c.from), std::string::npos) << what;
      EXPECT_NE(w.fatalError().find("'Manager'"), std::string::npos) << w.fatalError();
      EXPECT_TRUE(log.lines.empty()) << what;  // the run loop says it, once
    } else {
      EXPECT_EQ(w.fatalError(), "") << what;
      ASSERT_EQ(log.lines.size(), 1u) << what;
      EXPECT_EQ(log.lines[0].rfind(std::string("warning: exception in ") + c.from, 0), 0u) << log.lines[0];
    }
  }
}

// Moves its first child out to the scene's top in its Awake, as a part that must stay put
// while its parent moves.
class Detacher : public Component {
 public:
  // Changes the parent's list of children while the parent is being activated. Needs at least one
  // child, as front() is called unchecked.
  void Awake() override { transform().children().front()->setParent(nullptr, true); }
};
HW_COMPONENT(Detacher);

TEST_F(WorldTest, AChildDetachedInItsParentsAwakeStillWakes) {
  GameObject* root = world.create("Hose");
  root->setActive(false);
  root->addComponent<Detacher>();
  GameObject* part = world.create("Stream", &root->transform());
  auto* r = part->addComponent<Recorder>();
  root->setActive(true);
  EXPECT_EQ(part->transform().parent(), nullptr);
  EXPECT_TRUE(r->isActiveAndEnabled());
  // Exactly one Awake and one OnEnable: the part is neither skipped nor woken twice by leaving the
  // tree half way.
  EXPECT_EQ(events(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(WorldTest, ExceptionsInCallbacksAreLoggedAndTheFrameGoesOn) {
  LogCapture log;
  world.create("Bad")->addComponent<Thrower>();
  world.create("Good")->addComponent<Recorder>();
  world.frame(kFrame);
  world.frame(kFrame);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].rfind("warning: exception in Update", 0), 0u) << log.lines[0];
  EXPECT_NE(log.lines[0].find("boom"), std::string::npos);
  // Good gets its Update in both frames, although Bad throws in each of them.
  EXPECT_EQ(std::count(events().begin(), events().end(), "r.Update"), 2);
}

// The parent's yaw of 90 degrees turns the child's local z of 2 into world x, giving 10 + 2 = 12.
// Leaving the parent keeps that world position and makes the child a second root.
TEST_F(WorldTest, TransformsComposeParentPose) {
  GameObject* p = world.create("P");
  p->transform().setPosition({10, 0, 0});
  p->transform().setEulerAngles({0, 90, 0});
  GameObject* c = world.create("C", &p->transform());
  c->transform().setLocalPosition({0, 0, 2});
  Vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  c->transform().setParent(nullptr);
  EXPECT_NEAR(c->transform().position().x, 12, 1e-4);
  EXPECT_EQ(world.roots().size(), 2u);
}

// ---- Routines ----

class RoutineOwner : public Component {
 public:
  std::vector<std::string> log;
  // Passes through five kinds of progress in turn; the entry logged after each wait shows which
  // one has been resumed.
  Routine Waits() {
    log.push_back("begin");
    co_await waitSeconds(0.5f);
    log.push_back("after 0.5");
    co_await nextFrame();
    log.push_back("next frame");
    co_await endOfFrame();
    log.push_back("end of frame");
    co_await nextFixedStep();
    log.push_back("fixed");
  }
  // Counts before it waits, so starting it already gives one tick and each later frame adds one.
  Routine Forever() {
    while (true) {
      ++ticks;
      co_await nextFrame();
    }
  }
  // Starts Inner as a routine of its own and waits on its handle, so "outer done" can come only
  // after "inner done".
  Routine Outer() {
    log.push_back("outer start");
    co_await waitRoutine(startRoutine(Inner()));
    log.push_back("outer done");
  }
  Routine Inner() {
    co_await waitSeconds(0.1f);
    log.push_back("inner done");
  }
  // Waits a frame first, so that the exception comes out of a resumed routine inside frame and not
  // out of startRoutine.
  Routine Throws() {
    co_await nextFrame();
    throw std::runtime_error("routine failed");
  }
  Routine RealTime() {
    co_await waitRealSeconds(0.5f);
    log.push_back("real");
  }
  int ticks = 0;
};

TEST_F(WorldTest, RoutineRunsToFirstWaitThenResumesOnTime) {
  auto* o = world.create("O")->addComponent<RoutineOwner>();
  RoutineHandle h = o->startRoutine(o->Waits());
  EXPECT_EQ(o->log, (std::vector<std::string>{"begin"}));  // ran at once up to the wait
  int frames = 0;
  while (o->log.size() < 2) {
    world.frame(kFrame);
    ++frames;
  }
  EXPECT_EQ(frames, 30);  // 0.5 s at 60 frames per second
  EXPECT_GE(Time::time(), 0.5f - 1e-4f);
  // This single frame resumes both waits: nextFrame first, then endOfFrame, which takes the log
  // from two entries to four.
  world.frame(kFrame);
  EXPECT_EQ(o->log.back(), "end of frame");  // next frame, then the end of that same frame
  EXPECT_EQ(o->log.size(), 4u);
  while (o->log.size() < 5) world.frame(kFrame);
  // Once the routine has run off its end, its handle no longer counts as running.
  EXPECT_FALSE(world.routines().running(h));
}

// Ticks go 1 at the start and 3 after two frames, and stay there once stopped. The second routine
// makes it 4, and the frame after the object was switched off and on adds nothing, as activation
// does not bring a routine back.
TEST_F(WorldTest, StoppingByHandleIsSafeAndOwnerDeathStopsRoutines) {
  GameObject* g = world.create("O");
  auto* o = g->addComponent<RoutineOwner>();
  RoutineHandle h = o->startRoutine(o->Forever());
  world.frame(kFrame);
  world.frame(kFrame);
  EXPECT_EQ(o->ticks, 3);
  o->stopRoutine(h);
  o->stopRoutine(h);  // twice is fine
  world.frame(kFrame);
  EXPECT_EQ(o->ticks, 3);
  o->startRoutine(o->Forever());
  g->setActive(false);  // deactivation stops routines for good
  g->setActive(true);
  world.frame(kFrame);
  EXPECT_EQ(o->ticks, 4);
  RoutineHandle h2 = o->startRoutine(o->Forever());
  // The object dies at the end of the next frame and takes its routines with it, so the count must
  // be 0 and not just this handle's routine gone.
  world.destroy(g);
  world.frame(kFrame);
  EXPECT_FALSE(world.routines().running(h2));
  EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(WorldTest, RoutineCanAwaitAnotherAndExceptionsAreContained) {
  LogCapture log;
  auto* o = world.create("O")->addComponent<RoutineOwner>();
  o->startRoutine(o->Outer());
  o->startRoutine(o->Throws());
  // Ten frames are about 0.17 s, enough for Inner's 0.1 s and for Outer to resume after it. The
  // routine that throws adds one log line and disturbs neither.
  for (int i = 0; i < 10; ++i) world.frame(kFrame);
  EXPECT_EQ(o->log, (std::vector<std::string>{"outer start", "inner done", "outer done"}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("routine failed"), std::string::npos);
}

TEST_F(WorldTest, RealSecondsIgnoreTimeScale) {
  auto* o = world.create("O")->addComponent<RoutineOwner>();
  Time::setTimeScale(0);
  o->startRoutine(o->RealTime());
  o->startRoutine(o->Inner());
  // The real wait of 0.5 s takes 30 frames, and one is spare. Inner waits for game time, which
  // stands still, so "inner done" must not appear.
  for (int i = 0; i < 31; ++i) world.frame(kFrame);
  EXPECT_EQ(o->log, (std::vector<std::string>{"real"}));
}

// ---- Pause ----

// A paused world (a full-screen ad over the game) keeps its clocks, fixed steps, routines,
// tweens, timers and animators still; only what runs while paused updates. All resume after.
TEST_F(WorldTest, APausedWorldStandsStillButForWhatRunsWhilePaused) {
  auto* game = world.create("Game")->addComponent<Recorder>();
  game->tag = "game";
  auto* overlay = world.create("Overlay")->addComponent<Recorder>();
  overlay->tag = "overlay";
  // Exempts this component from the pause, so its Update and Late callbacks go on while those of
  // the game recorder stop.
  overlay->runsWhilePaused = true;
  auto* o = world.create("O")->addComponent<RoutineOwner>();
  o->startRoutine(o->Forever());
  o->startRoutine(o->RealTime());
  float tweened = 0;
  Tweens::fromTo(o, 0.0f, 1.0f, 1.0f, [&](float v) { tweened = v; });
  Tweens::fromTo(o, 0.0f, 1.0f, 1.0f, [](float) {}).realTime();
  int animated = 0;
  world.addHook(Phase::Animate, [&] { ++animated; });
  world.frame(kFrame);
  world.frame(kFrame);
  // Due 0.1 s later, well within the two seconds of pause. It must not fire there, but once after
  // the world goes on.
  game->invoke("Ping", 0.1f);

  // A snapshot of all that must stand still, taken before and after the paused frames. Unscaled
  // time is among them: a pause stops it too, unlike a time scale of 0.
  struct Clocks {
    float time, unscaled;
    int ticks, animated;
    float tweened;
  };
  auto now = [&] { return Clocks{Time::time(), Time::unscaledTime(), o->ticks, animated, tweened}; };
  const Clocks before = now();
  // This clock alone runs on through the pause, by 120 / 60 = 2 s.
  const double realBefore = Time::realtimeSinceStartup();
  world.setPaused(true);
  events().clear();
  for (int i = 0; i < 120; ++i) world.frame(kFrame);
  const Clocks during = now();
  EXPECT_EQ(during.time, before.time);
  EXPECT_EQ(during.unscaled, before.unscaled);
  EXPECT_EQ(during.ticks, before.ticks);
  EXPECT_EQ(during.animated, before.animated);
  EXPECT_EQ(during.tweened, before.tweened);
  EXPECT_NEAR(Time::realtimeSinceStartup() - realBefore, 2.0, 1e-3);
  EXPECT_TRUE(o->log.empty());  // the half-second real-time wait has not run out
  EXPECT_EQ(std::count(events().begin(), events().end(), "overlay.Update"), 120);
  EXPECT_EQ(std::count(events().begin(), events().end(), "overlay.Late"), 120);
  // Counts any event of the game recorder, so a fixed step or a Ping during the pause would show
  // as well.
  EXPECT_EQ(std::count_if(events().begin(), events().end(), [](auto& e) { return e.rfind("game.", 0) == 0; }), 0);

  world.setPaused(false);
  // With the two frames before the pause these make 42, more than the 30 that the real-time wait
  // of 0.5 s needs.
  for (int i = 0; i < 40; ++i) world.frame(kFrame);
  EXPECT_NEAR(Time::time() - before.time, 40 * kFrame, 1e-4f);
  EXPECT_GT(o->ticks, during.ticks);
  EXPECT_GT(animated, during.animated);
  EXPECT_GT(tweened, during.tweened);
  EXPECT_EQ(o->log, (std::vector<std::string>{"real"}));
  EXPECT_EQ(std::count(events().begin(), events().end(), "game.Ping"), 1);
  EXPECT_GT(std::count(events().begin(), events().end(), "game.Fixed"), 0);
}

// The app going to the background pauses the same way, on top of an ad's pause: the world
// runs again only when both have let go, the ad's overlay stands still in the background too,
// and the Backgrounded hooks run once each time the app leaves.
TEST_F(WorldTest, BackgroundAndOverlayPausesHoldTogether) {
  auto* overlay = world.create("Overlay")->addComponent<Recorder>();
  overlay->tag = "overlay";
  overlay->runsWhilePaused = true;
  int saved = 0;
  world.addHook(Phase::Backgrounded, [&] { ++saved; });
  // Runs n frames and returns the game time that passed with the number of overlay updates. The
  // pair tells the states apart: under an overlay pause time is 0 and updates go on; in the
  // background both are 0.
  auto framesOf = [&](int n) {
    events().clear();
    const float before = Time::time();
    for (int i = 0; i < n; ++i) world.frame(kFrame);
    return std::pair{Time::time() - before, std::count(events().begin(), events().end(), "overlay.Update")};
  };
  world.frame(kFrame);

  world.setPaused(true, PauseReason::Overlay);
  EXPECT_EQ(framesOf(3), (std::pair{0.0f, 3L}));
  world.setPaused(true, PauseReason::Background);
  world.setPaused(true, PauseReason::Background);  // a second focus loss while away: no second save
  // One save so far: the overlay pause did not run the hook, and neither did the repeated
  // background pause.
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(framesOf(3), (std::pair{0.0f, 0L}));
  // Lifts one reason only; the background pause still holds the world.
  world.setPaused(false, PauseReason::Overlay);  // the ad ends while the app is away
  EXPECT_TRUE(world.paused());
  EXPECT_EQ(framesOf(3), (std::pair{0.0f, 0L}));
  world.setPaused(false, PauseReason::Background);
  EXPECT_FALSE(world.paused());
  auto [ran, updates] = framesOf(3);
  EXPECT_NEAR(ran, 3 * kFrame, 1e-5f);
  EXPECT_EQ(updates, 3);
  world.setPaused(true, PauseReason::Background);
  // Leaving again after a return counts as a new departure, so the hook runs a second time.
  EXPECT_EQ(saved, 2);
}

// ---- Timers by name ----

TEST_F(WorldTest, TimersCallMethodsByNameOnceAndRepeating) {
  auto* r = world.create("T")->addComponent<Recorder>();
  r->tag = "t";
  // Gets the first frame, with its Start, out of the way before any times are measured.
  world.frame(kFrame);
  events().clear();
  r->invoke("Ping", 0.1f);
  r->invokeRepeating("Ping", 0.5f, 0.25f);
  float start = Time::time();
  std::vector<float> at;
  // 55 frames are about 0.92 s, which leaves out the repeat due at 1.0 s.
  for (int i = 0; i < 55; ++i) {
    size_t before = std::count(events().begin(), events().end(), "t.Ping");
    world.frame(kFrame);
    // Notes the time of each frame in which the count grew; two calls in one frame would give a
    // single entry.
    if (static_cast<size_t>(std::count(events().begin(), events().end(), "t.Ping")) > before)
      at.push_back(Time::time() - start);
  }
  ASSERT_EQ(at.size(), 3u);  // 0.1 once; 0.5 and 0.75 repeating within 0.9 s
  EXPECT_NEAR(at[0], 0.1f, kFrame);
  EXPECT_NEAR(at[1], 0.5f, kFrame);
  EXPECT_NEAR(at[2], 0.75f, kFrame);
  EXPECT_TRUE(r->isInvoking("Ping"));
  // The repeating timer would go on forever, so after it is cancelled by name no timer of any name
  // may be left.
  r->cancelInvoke("Ping");
  EXPECT_FALSE(r->isInvoking());
}

TEST_F(WorldTest, UnknownTimerMethodIsAWarning) {
  LogCapture log;
  auto* r = world.create("T")->addComponent<Recorder>();
  r->invoke("NoSuchMethod", 0.1f);
  // The name is checked when the timer is set: the warning comes at once and nothing is left
  // waiting.
  EXPECT_FALSE(r->isInvoking());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("warning: ", 0), 0u);
}

}  // namespace

// Two roots A and B, and a child of A with a grandchild: a chain to change at every depth.
struct Chain {
  // Creates the objects in the world, which owns them; the struct holds plain pointers and may be
  // thrown away at once, as the tests do.
  explicit Chain(World& world)
      : a(world.create("A")),
        b(world.create("B")),
        child(world.create("Child", &a->transform())),
        grandchild(world.create("Grandchild", &child->transform())) {}
  // The order matters twice. Members are initialised in this order, so a parent must stand before
  // its child, and the tests unpack the struct into four names by position.
  GameObject *a, *b, *child, *grandchild;
};

TEST_F(WorldTest, TransformVersionsGrowWithAnyChangeUpTheChain) {
  auto [a, b, child, grandchild] = Chain(world);
  auto& g = grandchild->transform();
  uint64_t seen = g.version();
  // Tells whether the version grew since the last call and moves the mark, so each call covers
  // just the changes made in between.
  const auto changed = [&] {
    const uint64_t now = g.version();
    const bool grew = now > seen;
    seen = now;
    return grew;
  };
  a->transform().setPosition(Vec3(1, 0, 0));
  EXPECT_TRUE(changed()) << "a grandparent moved";
  EXPECT_FALSE(changed()) << "nothing moved";
  child->transform().setLocalEulerAngles(Vec3(0, 30, 0));
  EXPECT_TRUE(changed());
  // A's chain has counted several changes, B's none: moving under B must still show.
  for (int i = 0; i < 5; ++i) a->transform().setPosition(Vec3(static_cast<float>(i), 0, 0));
  // Called for its side effect: it moves the mark past the five changes, so the next check sees
  // the new parent alone.
  changed();
  child->transform().setParent(&b->transform(), false);
  EXPECT_TRUE(changed()) << "a new parent with a smaller count";
  b->transform().setLocalScale(Vec3(2));
  EXPECT_TRUE(changed());
}

// The world matrix multiplied out from the local poses, with no help from the transforms.
Mat4 chainMatrix(const Transform& t) {
  // The parent's matrix goes on the left, so a point passes through the local pose first and then
  // up the chain, ending at the root.
  const Mat4 m = math::trs(t.localPosition(), t.localRotation(), t.localScale());
  return t.parent() ? chainMatrix(*t.parent()) * m : m;
}

// Multiplies the turns alone, parent first, and leaves scale out of it.
Quat chainRotation(const Transform& t) {
  return t.parent() ? chainRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

TEST_F(WorldTest, AWorldPoseReadOnceFollowsEveryLaterChangeUpTheChain) {
  auto [a, b, child, grandchild] = Chain(world);
  auto& g = grandchild->transform();
  g.setLocalPosition(Vec3(0, 0, 2));
  b->transform().setPosition(Vec3(-3, 1, 0));
  // The changes build on each other: each starts from the pose the earlier ones left, so their
  // order is part of the test. The scale is the same on all axes, which keeps the chain free of
  // shear and its rotation well defined.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"the grandparent moves", [&] { a->transform().setPosition(Vec3(4, 0, 1)); }},
      {"the parent turns", [&] { child->transform().setLocalEulerAngles(Vec3(0, 45, 0)); }},
      {"the grandparent turns", [&] { a->transform().setLocalEulerAngles(Vec3(10, 20, 30)); }},
      {"the object turns in the world", [&] { g.setRotation(math::euler(Vec3(0, -60, 5))); }},
      {"the grandparent grows", [&] { a->transform().setLocalScale(Vec3(2)); }},
      {"the object moves in the world", [&] { g.setPosition(Vec3(1, 2, 3)); }},
      {"the parent goes under another", [&] { child->transform().setParent(&b->transform(), false); }},
      {"the object leaves its parent", [&] { g.setParent(nullptr, false); }},
  };
  for (const auto& [what, change] : changes) {
    const Vec3 probe(0.5f, 0, 0);
    (void)g.position();  // read, so a kept pose exists
    (void)g.inverseTransformPoint(probe);
    (void)g.rotation();
    // Comes after the reads above, so a pose kept from before the change would give wrong answers
    // below.
    change();
    const Mat4 want = chainMatrix(g);
    const Vec3 there = g.transformPoint(probe);
    // Feeds the reference matrix's world point to the transform's inverse, which must lead back to
    // the probe.
    const Vec3 back = g.inverseTransformPoint(Vec3(want * Vec4(probe, 1)));
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(there[i], Vec3(want * Vec4(probe, 1))[i]) << what;
      // An absolute tolerance, since going back through the inverse adds rounding and two of the
      // probe's components are 0. Near 0 the relative comparison of EXPECT_FLOAT_EQ would be too
      // strict.
      EXPECT_NEAR(back[i], probe[i], 1e-4) << what;
      EXPECT_FLOAT_EQ(g.position()[i], Vec3(want[3])[i]) << what;
    }
    const Quat turn = g.rotation(), wantTurn = chainRotation(g);
    // Compares component by component, so the sign must agree too, although a quaternion and its
    // negative stand for the same turn.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(turn[i], wantTurn[i]) << what;
  }
}

// ---- what a world owns ----

namespace {

// Lists itself in its world while enabled, as renderers and cameras do.
struct Listed : Component {
  // Adding here and removing in OnDisable keeps the list equal to the enabled components.
  // Destruction has to pass through OnDisable as well, or the list would keep a pointer to a dead
  // object.
  void OnEnable() override { EnabledList<Listed>::add(this); }
  void OnDisable() override { EnabledList<Listed>::remove(this); }
};

// Per-world state that notes when it dies and whether its world's objects were gone by then.
struct Probe {
  // Shared by the probes of all worlds, so it shows how many worlds still hold one.
  static inline int alive = 0;
  // Starts at a number that the tests do not produce, so the later 0 must have been written by a
  // destructor.
  static inline size_t listedAtDeath = 99;
  World& world;
  explicit Probe(World& w) : world(w) { ++alive; }
  ~Probe() {
    --alive;
    // Looks the list up in the probe's own world and gives null if it has none, which counts as
    // empty.
    const auto* l = world.findSystem<EnabledList<Listed>>();
    listedAtDeath = l ? l->items.size() : 0;
  }
};

// The outer world runs 15 frames, 0.25 s, and then an inner one takes over as current. Its clock,
// list and systems must start empty, and after it is gone the outer ones must read exactly as they
// were left.
TEST(WorldOwnership, EachWorldHasItsOwnClockListsAndSystems) {
  World outer;
  outer.create("A")->addComponent<Listed>();
  outer.system<Probe>();
  for (int i = 0; i < 15; ++i) outer.frame(1.0f / 60);
  const float outerTime = Time::time();
  EXPECT_NEAR(outerTime, 0.25f, 1e-5f);
  {
    World inner;  // the newest world is current
    EXPECT_EQ(&World::current(), &inner);
    EXPECT_EQ(Time::time(), 0.0f);
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_TRUE(EnabledList<Listed>::current().empty());
    EXPECT_EQ(inner.findSystem<Probe>(), nullptr);
    inner.create("B")->addComponent<Listed>();
    inner.create("C")->addComponent<Listed>();
    inner.system<Probe>();
    EXPECT_EQ(Probe::alive, 2);
    inner.frame(1.0f / 60);
    EXPECT_EQ(EnabledList<Listed>::current().size(), 2u);
  }
  // The inner world's state died with it, after its objects had left its lists.
  EXPECT_EQ(Probe::alive, 1);
  // The inner world listed two objects; 0 here means they were disabled before its systems were
  // destroyed.
  EXPECT_EQ(Probe::listedAtDeath, 0u);
  EXPECT_EQ(&World::current(), &outer);
  EXPECT_EQ(Time::time(), outerTime);
  EXPECT_EQ(Time::frameCount(), 15);
  ASSERT_EQ(EnabledList<Listed>::current().size(), 1u);
  EXPECT_EQ(EnabledList<Listed>::current()[0]->name(), "A");
}

TEST(WorldOwnership, AWorldDestroyedOutOfOrderLeavesTheOtherCurrent) {
  // Held by pointer so that the test can destroy the older world first, which scoped objects would
  // not allow.
  auto first = std::make_unique<World>();
  first->create("A")->addComponent<Listed>();
  auto second = std::make_unique<World>();
  second->create("B")->addComponent<Listed>();
  second->frame(0.1f);
  // Removes a world that is not the current one. The second world's clock and list must be
  // untouched, so the list still holds just B.
  first.reset();
  EXPECT_EQ(World::currentOrNull(), second.get());
  EXPECT_NEAR(Time::time(), 0.1f, 1e-6f);
  ASSERT_EQ(EnabledList<Listed>::current().size(), 1u);
  EXPECT_EQ(EnabledList<Listed>::current()[0]->name(), "B");
  second.reset();
  EXPECT_EQ(World::currentOrNull(), nullptr);
  EXPECT_TRUE(EnabledList<Listed>::current().empty());
  EXPECT_EQ(Time::time(), 0.0f);  // the idle clock
}

}  // namespace

#include "engine/core/world.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/core/assets.h"
#include "engine/core/draw2d.h"
#include "engine/core/guard.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/timers.h"
#include "engine/core/tween.h"

namespace engine {

namespace {

// A scene's objects are gone: hand the heap's free pages back to the system, so the
// memory a long level needed does not stay with the process for the rest of the run.
void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace
namespace {
World* g_current = nullptr;
// Every live world, oldest first; the newest is current.
std::vector<World*>& alive() {
  static auto* v = new std::vector<World*>;
  return *v;
}
}  // namespace

void World::makeCurrent(World* w) {
  g_current = w;
  Time::s_ = w ? &w->clock_ : &Time::idle_;
}

World::World()
    : routines_(std::make_unique<Scheduler>()),
      timers_(std::make_unique<Timers>()),
      tweens_(std::make_unique<Tweens>()) {
  alive().push_back(this);
  makeCurrent(this);
}

World::~World() {
  // The world is current while it tears down, so callbacks and systems reach it.
  makeCurrent(this);
  routines_->clear();
  tweens_->clear();
  timers_->clear();
  auto roots = roots_;
  roots_.clear();
  for (GameObject* r : roots) {
    destroyTree(r);
  }
  destroySystems();
  std::erase(alive(), this);
  makeCurrent(alive().empty() ? nullptr : alive().back());
}

World& World::current() {
  if (!g_current) throw std::logic_error("no world is running");
  return *g_current;
}
World* World::currentOrNull() { return g_current; }

size_t World::newSystemSlot() {
  static size_t next = 0;
  return next++;
}

void World::destroySystems() {
  while (!systemOrder_.empty()) {
    SystemSlot& s = systems_[systemOrder_.back()];
    systemOrder_.pop_back();
    void* state = std::exchange(s.state, nullptr);
    s.destroy(state);
  }
}

GameObject* World::create(const std::string& name, Transform* parent) {
  auto* go = new GameObject(name);
  go->inWorld_ = true;
  if (parent) {
    go->transform_.parent_ = parent;
    parent->children_.push_back(&go->transform_);
  } else {
    roots_.push_back(go);
  }
  go->refreshActive(parent ? parent->gameObject().activeInHierarchy() : true);
  return go;
}

GameObject* World::instantiate(const Template& t, Transform* parent) {
  if (!t) throw std::invalid_argument("instantiate: no template");
  return instantiateTemplate(*t, parent, nullptr, nullptr);
}

GameObject* World::instantiate(const Template& t, const Vec3& p, const Quat& r, Transform* parent) {
  if (!t) throw std::invalid_argument("instantiate: no template");
  return instantiateTemplate(*t, parent, &p, &r);
}

void World::addRoot(GameObject* go) {
  if (std::find(roots_.begin(), roots_.end(), go) == roots_.end()) roots_.push_back(go);
}
void World::removeRoot(GameObject* go) { roots_.erase(std::remove(roots_.begin(), roots_.end(), go), roots_.end()); }

// Marks the active part of a subtree active before any of its Awake calls run, so that a
// component's Awake already finds the active children below it.
void World::markActiveBelow(GameObject* go, std::vector<Transform*>& scratch) {
  scratch.assign(go->transform().children().begin(), go->transform().children().end());
  for (size_t i = 0; i < scratch.size(); ++i) {
    GameObject& k = scratch[i]->gameObject();
    k.inWorld_ = true;
    if (k.activeSelf_ && !k.destroyed_ && !k.activeInHierarchy_) {
      k.activeInHierarchy_ = true;
      for (Transform* c : k.transform().children()) scratch.push_back(c);
    }
  }
}

void World::awaken(GameObject* go) {
  if (!go->activeInHierarchy_) return;
  // Marking finishes before any Awake runs, so a nested awaken may reuse the scratch list.
  markActiveBelow(go, markScratch_);
  awakenMarked(go);
}

void World::awakenMarked(GameObject* go) {
  // The children as marked: one that an Awake here moves out from under this object
  // (a detached part) still wakes; one destroyed meanwhile reads as none.
  // They wait on one stack that every call shares, so waking allocates nothing once warm.
  const size_t first = wakeStack_.size();
  for (Transform* ch : go->transform_.children_) wakeStack_.emplace_back(ch->owner_);
  const size_t last = wakeStack_.size();
  struct Pop {
    std::vector<Handle<GameObject>>& stack;
    size_t to;
    ~Pop() { stack.resize(to); }
  } pop{wakeStack_, first};
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      guarded("Awake", c, [&] { c->Awake(); });
      if (!go->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      guarded("OnEnable", c, [&] { c->OnEnable(); });
      if (!go->activeInHierarchy_) return;
    }
    if (c->enabled_) registerCallbacks(c);
  }
  for (size_t i = first; i < last; ++i) {
    GameObject* k = wakeStack_[i].get();
    if (k && k->activeInHierarchy_ && !k->destroyed_) awakenMarked(k);
  }
}

void World::registerCallbacks(Component* c) {
  if (c->listed_) return;
  c->listed_ = true;
  if (!c->started_) startList_.push_back(c);
  if (c->callbacks_ & kCbUpdate) updateList_.push_back(c);
  if (c->callbacks_ & kCbFixedUpdate) fixedList_.push_back(c);
  if (c->callbacks_ & kCbLateUpdate) lateList_.push_back(c);
  if (c->callbacks_ & kCbOnGUI) guiList_.push_back(c);
}

void World::destroy(GameObject* go, float delay) {
  if (!go || go->destroyed_) return;
  if (delay > 0) {
    delayedDestroy_.insert({Time::time() + delay, Handle<GameObject>(go)});
    return;
  }
  pendingDestroy_.push_back(go);
}

void World::destroy(Component* c) {
  if (c && !c->destroyed_) pendingComponentDestroy_.push_back(c);
}

void World::dontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  Transform* root = go->transform_.root();
  root->owner_->dontDestroy_ = true;
}

GameObject* World::find(const std::string& name) const {
  std::vector<const GameObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    const GameObject* g = stack.back();
    stack.pop_back();
    if (!g->activeInHierarchy_) continue;
    if (g->name == name) return const_cast<GameObject*>(g);
    auto& ch = g->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  return nullptr;
}

void World::destroyTree(GameObject* go) {
  // Callbacks first, for the whole subtree, then free the memory.
  std::vector<GameObject*> order;
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    order.push_back(g);
    for (Transform* c : g->transform_.children_) stack.push_back(c->owner_);
  }
  for (GameObject* g : order) {
    g->destroyed_ = true;
    for (auto& c : g->components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        guarded("OnDisable", c.get(), [&] { c->OnDisable(); });
      }
      if (c->awoken_) guarded("OnDestroy", c.get(), [&] { c->OnDestroy(); });
      routines_->stopAll(c.get());
      timers_->cancel(c.get());
    }
  }
  compactLists();
  if (Transform* p = go->transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &go->transform_), sib.end());
    go->transform_.parent_ = nullptr;
  } else {
    removeRoot(go);
  }
  delete go;
}

void World::destroyNow(GameObject* go) {
  if (go) destroyTree(go);
}

void World::compactLists() {
  auto dead = [](Component* c) { return c->destroyed_; };
  for (auto* l : {&updateList_, &fixedList_, &lateList_, &guiList_, &startList_}) std::erase_if(*l, dead);
}

void World::flushDestroyed() {
  const float now = Time::time();
  while (!delayedDestroy_.empty() && delayedDestroy_.begin()->first <= now) {
    if (GameObject* g = delayedDestroy_.begin()->second.get()) pendingDestroy_.push_back(g);
    delayedDestroy_.erase(delayedDestroy_.begin());
  }
  // Destroying can queue more destruction (OnDestroy callbacks); loop until done.
  while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
    auto comps = std::move(pendingComponentDestroy_);
    pendingComponentDestroy_.clear();
    for (Component* c : comps) {
      Handle<Component> h(c);
      if (!h || c->destroyed_) continue;
      c->destroyed_ = true;
      if (c->enabledCalled_) guarded("OnDisable", c, [&] { c->OnDisable(); });
      if (c->awoken_) guarded("OnDestroy", c, [&] { c->OnDestroy(); });
      routines_->stopAll(c);
      timers_->cancel(c);
      compactLists();
      auto& list = c->owner_->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
    }
    auto objs = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    std::vector<Handle<GameObject>> handles(objs.begin(), objs.end());
    for (auto& h : handles)
      if (GameObject* g = h.get()) destroyTree(g);
  }
}

void World::loadScene(int buildIndex) { pendingScene_ = buildIndex; }

void World::loadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount())
    throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
  flushDestroyed();
  auto roots = roots_;
  for (GameObject* r : roots)
    if (!r->dontDestroy_) destroyTree(r);
  // The freed heap goes back to the system once the new scene has run two frames: built
  // first, the new scene reuses what the old one freed instead of faulting fresh pages in,
  // and only what it does not need is handed back.
  trimAtFrame_ = clock_.frame + 2;
  activeScene_ = buildIndex;
  ++scenesLoaded_;
  Template scene = Assets::loadTemplate(scenes_[buildIndex]);
  instantiateScene(*scene);
  runHooks(Phase::SceneLoaded);
}

int World::addHook(Phase phase, std::function<void()> fn) {
  hooks_.push_back({nextHook_, phase, std::move(fn)});
  return nextHook_++;
}

void World::removeHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void World::setPaused(bool paused, PauseReason why) {
  const unsigned bit = static_cast<unsigned>(why);
  const bool newlyBackgrounded = paused && why == PauseReason::Background && !(pausedBy_ & bit);
  const bool wasPaused = this->paused();
  pausedBy_ = paused ? (pausedBy_ | bit) : (pausedBy_ & ~bit);
  if (newlyBackgrounded) runHooks(Phase::Backgrounded);
  if (this->paused() != wasPaused) runHooks(Phase::PauseChanged);
}

void World::runHooks(Phase p) {
  for (size_t i = 0; i < hooks_.size(); ++i)
    if (hooks_[i].phase == p) {
      auto fn = hooks_[i].fn;
      try {
        fn();
      } catch (const std::exception& e) {
        Log::warning(std::string("exception in an engine system: ") + e.what());
      }
    }
}

void World::runStarts() {
  // The two lists trade places and keep their room, so starting allocates nothing once warm.
  while (!startList_.empty()) {
    std::vector<Component*>& list = startRun_;
    list.clear();
    list.swap(startList_);
    for (Component* c : list) {
      if (c->destroyed_ || c->started_) continue;
      if (!c->isActiveAndEnabled()) {
        c->listed_ = false;  // listed again when enabled
        std::erase(updateList_, c), std::erase(fixedList_, c), std::erase(lateList_, c), std::erase(guiList_, c);
        continue;
      }
      c->started_ = true;
      guarded("Start", c, [&] { c->Start(); });
    }
    list.clear();
  }
}

template <class F>
void World::each(std::vector<Component*>& list, F&& f) {
  const size_t n = list.size();  // components added now run from the next frame
  for (size_t i = 0; i < n && i < list.size(); ++i) {
    Component* c = list[i];
    if (!c->destroyed_ && c->started_ && c->isActiveAndEnabled() &&
        (!paused() || (c->runsWhilePaused && !pausedBy(PauseReason::Background))))
      f(c);
  }
}

void World::fixedStep() {
  clock_.inFixed = true;
  each(fixedList_, [&](Component* c) { guarded("FixedUpdate", c, [&] { c->FixedUpdate(); }); });
  runHooks(Phase::PhysicsStep);
  runHooks(Phase::AfterFixed);
  routines_->resumeFixed();
  clock_.inFixed = false;
}

void World::frame(float realDelta) {
  auto& s = clock_;
  s.realtime += realDelta;
  s.unscaledDelta = paused() ? 0 : realDelta;
  s.unscaledTime += s.unscaledDelta;
  s.delta = std::min(s.unscaledDelta, Time::kMaxDelta) * s.scale;
  s.time += s.delta;
  ++s.frame;

  runHooks(Phase::Input);
  Input::beginFrame();
  runHooks(Phase::PointerReady);
  DrawList2D::quads().clear();
  if (!paused()) runStarts();
  if (!paused() && s.fixedDelta > 0) {
    s.accumulator += s.delta;
    // A small tolerance keeps 0.02 s steps on a 1/60 s frame from drifting by rounding.
    while (s.accumulator >= s.fixedDelta - 1e-6f) {
      s.accumulator -= s.fixedDelta;
      fixedStep();
    }
  }
  if (!paused()) runStarts();
  each(updateList_, [&](Component* c) { guarded("Update", c, [&] { c->Update(); }); });
  if (!paused()) {
    routines_->resumeFrame();
    tweens_->update();
    timers_->update();
    runHooks(Phase::Animate);
  }
  each(lateList_, [&](Component* c) { guarded("LateUpdate", c, [&] { c->LateUpdate(); }); });
  runHooks(Phase::Draw);
  each(guiList_, [&](Component* c) { guarded("OnGUI", c, [&] { c->OnGUI(); }); });
  runHooks(Phase::AfterGUI);
  if (!paused()) routines_->resumeEndOfFrame();
  runHooks(Phase::EndOfFrame);
  flushDestroyed();
  if (s.frame == trimAtFrame_) releaseFreedMemory();
  if (pendingScene_ >= 0 && !paused()) {
    int next = pendingScene_;
    pendingScene_ = -1;
    if (next < sceneCount())
      loadSceneNow(next);
    else
      Log::warning("no scene with build index " + std::to_string(next) + "; the scene stays");
  }
}

}  // namespace engine

#pragma once
// The running world: objects, scenes by build index and the frame.
//
// Who owns what. A World owns everything that describes what is in it and what
// happens in its frames:
//   - its object tree, the per-callback lists the frame walks, the destroy queues
//     and the scene list;
//   - its frame clock (what Time reads), routines, timers and tweens;
//   - the state of the engine systems that work on its objects, kept through
//     system<T>(): the lists of enabled cameras, lights, mesh, sprite and line
//     renderers, particle systems, paint targets and off-screen targets
//     (EnabledList), the interface quads of the frame, the animation and
//     interface passes. Made on first use, it dies with the world, after its
//     objects. Physics and navigation also keep one simulation per World
//     (PhysicsWorld::of, NavWorld::of), which they free once it holds nothing.
//
// The process owns only what no world can: object identities (the handle table,
// so a handle reads as none whichever world its object lived in, and asset
// prototypes that live in no world), the asset cache, the random generator, the
// log, the pointer device (Input), the screen and the renderer's GL resources.
//
// One world is current at a time: the newest one alive. Static accessors such as
// Time::time() or MeshRenderer::all() answer for the current world (an idle clock
// and empty lists when none runs).
//
//   engine::World world;
//   world.setScenes({"scenes/launch.json", "scenes/gameplay.json"});
//   world.loadSceneNow(0);
//   while (running) world.frame(1.0f / 60);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/time.h"

namespace engine {

class TemplateAsset;
using Template = std::shared_ptr<const TemplateAsset>;
class Scheduler;
class Timers;
class Tweens;

// Points in the frame where engine systems plug in.
enum class Phase {
  Input,         // 1: pointer state for this frame (platform events are fed here)
  PointerReady,  // 1: the pointer state is set (interface hit testing, before Update)
  PhysicsStep,   // 2: after each fixed step's FixedUpdate (physics step, then triggers)
  AfterFixed,    // 2: after the physics step of each fixed step
  Animate,       // 5: after tweens and timers (animators and their events)
  Draw,          // 6: after LateUpdate (3D, then interface)
  AfterGUI,      // 6: after the OnGUI calls (immediate-mode labels)
  EndOfFrame,    // 7: after end-of-frame routines ran
  SceneLoaded,   // 8: after a scene was replaced
  Backgrounded,  // the app went to the background (it may be killed there): keep what must last
  PauseChanged,  // the world was paused or goes on again: paused() says which
};

// Who holds the world paused. Each holder sets and clears its own reason; the world
// stays paused while any reason holds.
enum class PauseReason : unsigned {
  Overlay = 1,     // a full-screen overlay (an ad) covers the game; it runs while paused
  Background = 2,  // the app lost focus, was minimised or went to the background
  Hold = 4,        // a developer holds the frames (the developer overlay)
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  static World& current();
  static World* currentOrNull();

  GameObject* create(const std::string& name, Transform* parent = nullptr);
  GameObject* instantiate(const Template& t, Transform* parent = nullptr);
  GameObject* instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
  // Destruction happens at the end of the frame (or after delay seconds of game time).
  void destroy(GameObject* go, float delay = 0);
  void destroy(Component* c);
  void destroyNow(GameObject* go);
  void dontDestroyOnLoad(GameObject* go);

  const std::vector<GameObject*>& roots() const { return roots_; }
  GameObject* find(const std::string& name) const;  // first active object of that name
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (GameObject* r : roots_)
      if (auto* c = r->getComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* r : roots_)
      for (T* c : r->getComponentsInChildren<T>(includeInactive)) out.push_back(c);
    return out;
  }

  // Scenes: a list of scene files, addressed by build index.
  void setScenes(std::vector<std::string> paths) { scenes_ = std::move(paths); }
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  void loadScene(int buildIndex);     // at the end of this frame
  void loadSceneNow(int buildIndex);  // replaces the scene at once
  int activeScene() const { return activeScene_; }
  // Bad designer data met while running (a level whose template does not load): the
  // first such fault, empty while there is none. The program ends on it.
  const std::string& assetFault() const { return assetFault_; }
  void setAssetFault(const std::string& msg) {
    if (assetFault_.empty()) assetFault_ = msg;
  }
  int scenesLoaded() const { return scenesLoaded_; }

  // One frame with the given real frame time (seconds).
  void frame(float realDelta);
  // A paused world draws and takes input, but its clocks, fixed steps, routines, tweens,
  // timers, animators and scene loads wait; only components that run while paused update,
  // and not even they while the app is in the background. Setting the Background reason
  // runs the Backgrounded hooks; a change of paused() runs the PauseChanged hooks.
  void setPaused(bool paused, PauseReason why = PauseReason::Overlay);
  bool paused() const { return pausedBy_ != 0; }
  bool pausedBy(PauseReason why) const { return (pausedBy_ & static_cast<unsigned>(why)) != 0; }

  // Set once an essential component's Awake or Start threw: the run cannot go on.
  const std::string& fatalError() const { return fatalError_; }
  void setFatalError(const std::string& msg) {
    if (fatalError_.empty()) fatalError_ = msg;
  }

  int addHook(Phase phase, std::function<void()> fn);
  void removeHook(int id);

  Scheduler& routines() { return *routines_; }
  Timers& timers() { return *timers_; }
  Tweens& tweens() { return *tweens_; }

  // This world's state of an engine system: made on first use (from World& when T
  // takes one, else by default), destroyed with the world after its objects, newest
  // first.
  template <class T>
  T& system();
  // This world's T, or null when none was made yet.
  template <class T>
  T* findSystem() const;
  // The current world's T; an empty T that stays empty when no world runs.
  template <class T>
  static const T& currentSystem();

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class TemplateBuilder;
  static void makeCurrent(World* w);
  // Called as objects are placed, activated or enabled.
  void awaken(GameObject* go);
  void awakenMarked(GameObject* go);  // awaken() below the marking, for the tree's own objects
  static void markActiveBelow(GameObject* go, std::vector<Transform*>& scratch);
  void registerCallbacks(Component* c);
  template <class F>
  void each(std::vector<Component*>& list, F&& f);
  void addRoot(GameObject* go);
  void removeRoot(GameObject* go);
  void runStarts();
  void fixedStep();
  void runHooks(Phase p);
  void flushDestroyed();
  void destroyTree(GameObject* go);
  void compactLists();

  std::vector<GameObject*> roots_;
  std::vector<Transform*> markScratch_;  // reused by awaken() to mark a subtree active
  std::vector<Component*> updateList_, fixedList_, lateList_, guiList_, startList_;
  std::vector<Component*> startRun_;           // the starts being run (runStarts)
  std::vector<Handle<GameObject>> wakeStack_;  // children waiting to wake (awakenMarked)
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::multimap<float, Handle<GameObject>> delayedDestroy_;
  std::vector<std::string> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  std::string assetFault_;
  int scenesLoaded_ = 0;
  int trimAtFrame_ = -1;  // the frame after which the heap goes back (see loadSceneNow)
  bool listsDirty_ = false;
  unsigned pausedBy_ = 0;  // PauseReason bits
  struct Hook {
    int id;
    Phase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  int nextHook_ = 1;
  std::unique_ptr<Scheduler> routines_;
  std::unique_ptr<Timers> timers_;
  std::unique_ptr<Tweens> tweens_;
  Time::State clock_ = Time::kStart;

  struct SystemSlot {
    void* state = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  static size_t newSystemSlot();
  template <class T>
  static size_t systemSlot() {
    static const size_t slot = newSystemSlot();
    return slot;
  }
  void destroySystems();
  std::vector<SystemSlot> systems_;  // by slot
  std::vector<size_t> systemOrder_;  // slots in the order they were made
  std::string fatalError_;
};

template <class T>
T& World::system() {
  const size_t slot = systemSlot<T>();
  if (slot >= systems_.size()) systems_.resize(slot + 1);
  SystemSlot& s = systems_[slot];
  if (!s.state) {
    if constexpr (std::is_constructible_v<T, World&>)
      s.state = new T(*this);
    else
      s.state = new T();
    s.destroy = [](void* p) { delete static_cast<T*>(p); };
    systemOrder_.push_back(slot);
  }
  return *static_cast<T*>(s.state);
}

template <class T>
T* World::findSystem() const {
  const size_t slot = systemSlot<T>();
  return slot < systems_.size() ? static_cast<T*>(systems_[slot].state) : nullptr;
}

template <class T>
const T& World::currentSystem() {
  static const T none{};
  if (World* w = currentOrNull()) return w->system<T>();
  return none;
}

}  // namespace engine

#pragma once
// The running world: objects, scenes by build index and the frame.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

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
  int scenesLoaded() const { return scenesLoaded_; }

  // One frame with the given real frame time (seconds).
  void frame(float realDelta);
  // A paused world draws and takes input, but its clocks, fixed steps, routines, tweens,
  // timers, animators and scene loads wait; only components that run while paused update.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  int addHook(Phase phase, std::function<void()> fn);
  void removeHook(int id);

  Scheduler& routines() { return *routines_; }
  Timers& timers() { return *timers_; }
  Tweens& tweens() { return *tweens_; }

  // Internal: called by GameObject when placed, activated or changed.
  void awaken(GameObject* go);
  void awakenMarked(GameObject* go);  // awaken() below the marking, for the tree's own objects
  static void markActiveBelow(GameObject* go, std::vector<Transform*>& scratch);
  void registerCallbacks(Component* c);
  void reportException(const char* where, const Component* c, const std::exception* e);
  // Runs fn and turns an escaping exception into a warning naming where it came from.
  template <class F>
  void guarded(const char* where, const Component* c, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      reportException(where, c, &e);
    } catch (...) {
      reportException(where, c, nullptr);
    }
  }

 private:
  friend class GameObject;
  friend class Transform;
  friend class TemplateBuilder;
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
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::multimap<float, Handle<GameObject>> delayedDestroy_;
  std::vector<std::string> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  int scenesLoaded_ = 0;
  bool listsDirty_ = false;
  bool paused_ = false;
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
  World* previous_ = nullptr;
};

}  // namespace engine

#pragma once
// The shared pool of particle effects; it outlives scene loads. One queue of
// copies per effect template, the least recently started copy at the front.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class ParticlesPoolSystem : public engine::Component {
 public:
  // First-in-first-out queue of copies. Moving the front to the back only turns
  // the ring, so reusing a copy never touches the heap.
  class CopyQueue {
   public:
    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    // i-th copy from the front (0 is the front).
    engine::GameObject* at(int i) const { return items_[(head_ + i) % items_.size()].get(); }
    engine::GameObject* front() const { return at(0); }
    void pushBack(engine::GameObject* copy);
    void frontToBack() { head_ = (head_ + 1) % items_.size(); }
    void popFront();

    // Copies of a preloaded template get the stop action that switches them off.
    bool disableWhenStopped = false;

   private:
    std::vector<engine::Handle<engine::GameObject>> items_;
    size_t head_ = 0;
  };

  static inline engine::Handle<ParticlesPoolSystem> Instance;

  std::unordered_map<int32_t, CopyQueue> poolDictionary;
  std::vector<int32_t> loopedParticlesIDs;

  void Awake() override;

  // Plays the effect at a world position and rotation; skipped without a pool or template.
  static void CreateParticles(const engine::Template& prefab, const engine::Vec3& position,
                              const engine::Quat& rotation);
  // The same, returning the copy that plays it (null when skipped).
  static engine::GameObject* CreateParticlesGM(const engine::Template& prefab, const engine::Vec3& position,
                                               const engine::Quat& rotation);
  // Switches off every copy of every looping preloaded effect.
  void DisableLoopedParticles();

  void InitializePools();
  // Adds a queue of poolSize inactive copies unless the template has one.
  void CreatePool(const engine::Template& prefab, int poolSize);
  void ReuseObject(const engine::Template& prefab, int32_t poolKey, const engine::Vec3& position,
                   const engine::Quat& rotation);
  engine::GameObject* ReuseObjectGM(const engine::Template& prefab, int32_t poolKey, const engine::Vec3& position,
                                    const engine::Quat& rotation);

  // The template's key: the same template always gets the same number for the
  // run; a template freed and loaded again gets a new one.
  static int32_t KeyOf(const engine::Template& prefab);

 private:
  void createPool(const engine::Template& prefab, int poolSize, bool disableWhenStopped);
  engine::GameObject* makeCopy(const engine::Template& prefab, const CopyQueue& queue, const engine::Vec3& position,
                               const engine::Quat& rotation);
};

#include "game/flow/particles_pool_system.h"

#include <memory>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/fx/particles.h"
#include "game/flow/gameplay_manager.h"

HW_COMPONENT(ParticlesPoolSystem);

namespace {

// The system that stands for the whole effect: the root's, else the first below it.
engine::ParticleSystem* effectOf(const engine::GameObject& go) {
  if (auto* ps = go.getComponent<engine::ParticleSystem>()) return ps;
  return go.getComponentInChildren<engine::ParticleSystem>(true);
}

}  // namespace

void ParticlesPoolSystem::CopyQueue::pushBack(engine::GameObject* copy) {
  // In ring order the back sits just before the head.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_), engine::Handle<engine::GameObject>(copy));
  head_ = items_.size() == 1 ? 0 : head_ + 1;
}

void ParticlesPoolSystem::CopyQueue::popFront() {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_));
  if (head_ >= items_.size()) head_ = 0;
}

int32_t ParticlesPoolSystem::KeyOf(const engine::Template& prefab) {
  // Templates are cached by the asset loader, so one template is one address for
  // as long as it lives; the weak pointer tells a reused address from the old one.
  struct Entry {
    std::weak_ptr<const engine::TemplateAsset> asset;
    int32_t key = 0;
  };
  static std::unordered_map<const engine::TemplateAsset*, Entry> table;
  static int32_t next = 0;
  Entry& e = table[prefab.get()];
  if (e.key == 0 || e.asset.expired()) {
    e.asset = prefab;
    e.key = ++next;
  }
  return e.key;
}

void ParticlesPoolSystem::Awake() {
  Instance = this;
  InitializePools();
  engine::World::current().dontDestroyOnLoad(&gameObject());
}

void ParticlesPoolSystem::InitializePools() {
  loopedParticlesIDs.clear();
  // The effect list lives in the gameplay settings; a pool made where no
  // gameplay manager runs starts empty and fills on first use.
  if (!GameplayManager::Instance || !GameplayManager::Instance->gameplaySettings) return;
  for (const GameplaySettings::FXAndWeight& fx : GameplayManager::Instance->gameplaySettings->GetParticlesTemplates()) {
    if (!fx.ps) continue;
    engine::GameObject* proto = fx.ps->prototype();
    engine::ParticleSystem* effect = proto ? effectOf(*proto) : nullptr;
    if (effect && effect->loop) loopedParticlesIDs.push_back(KeyOf(fx.ps));
    // Every copy of a preloaded effect switches itself off when it ends.
    createPool(fx.ps, fx.createOnStart, true);
  }
}

engine::GameObject* ParticlesPoolSystem::makeCopy(const engine::Template& prefab, const CopyQueue& queue,
                                                  const engine::Vec3& position, const engine::Quat& rotation) {
  engine::GameObject* copy = engine::World::current().instantiate(prefab, position, rotation, &transform());
  if (queue.disableWhenStopped)
    if (auto* ps = effectOf(*copy)) ps->stopAction = engine::StopAction::Disable;
  return copy;
}

void ParticlesPoolSystem::CreatePool(const engine::Template& prefab, int poolSize) {
  createPool(prefab, poolSize, false);
}

void ParticlesPoolSystem::createPool(const engine::Template& prefab, int poolSize, bool disableWhenStopped) {
  if (!prefab) return;
  const int32_t key = KeyOf(prefab);
  if (poolDictionary.contains(key)) return;
  CopyQueue& queue = poolDictionary[key];
  queue.disableWhenStopped = disableWhenStopped;
  // Copies keep the template's own world placement until they are used.
  const engine::Vec3 position = prefab->root.position;
  const engine::Quat rotation = engine::math::euler(prefab->root.euler);
  for (int i = 0; i < poolSize; ++i) {
    engine::GameObject* copy = makeCopy(prefab, queue, position, rotation);
    queue.pushBack(copy);
    copy->setActive(false);
  }
}

engine::GameObject* ParticlesPoolSystem::ReuseObjectGM(const engine::Template& prefab, int32_t poolKey,
                                                       const engine::Vec3& position, const engine::Quat& rotation) {
  CopyQueue& queue = poolDictionary[poolKey];
  // A copy that something else destroyed leaves the queue.
  while (!queue.empty() && !queue.front()) queue.popFront();

  engine::GameObject* front = queue.empty() ? nullptr : queue.front();
  const engine::ParticleSystem* effect = front ? effectOf(*front) : nullptr;
  if (!front || (effect && effect->isPlaying())) {
    // No free copy: a new one plays by itself, created active where it is wanted.
    engine::GameObject* copy = makeCopy(prefab, queue, position, rotation);
    queue.pushBack(copy);
    return copy;
  }
  queue.frontToBack();
  const bool wasActive = front->activeSelf();
  front->setActive(true);  // switching on restarts the effect
  front->transform().setPositionAndRotation(position, rotation);
  // A copy whose effect ended without switching off needs an explicit restart.
  if (wasActive)
    if (auto* ps = effectOf(*front)) ps->play();
  return front;
}

void ParticlesPoolSystem::ReuseObject(const engine::Template& prefab, int32_t poolKey, const engine::Vec3& position,
                                      const engine::Quat& rotation) {
  ReuseObjectGM(prefab, poolKey, position, rotation);
}

engine::GameObject* ParticlesPoolSystem::CreateParticlesGM(const engine::Template& prefab, const engine::Vec3& position,
                                                           const engine::Quat& rotation) {
  ParticlesPoolSystem* pool = Instance.get();
  if (!pool || !prefab) return nullptr;
  const int32_t key = KeyOf(prefab);
  // A template met here first gets a pool of one.
  if (!pool->poolDictionary.contains(key)) pool->CreatePool(prefab, 1);
  return pool->ReuseObjectGM(prefab, key, position, rotation);
}

void ParticlesPoolSystem::CreateParticles(const engine::Template& prefab, const engine::Vec3& position,
                                          const engine::Quat& rotation) {
  CreateParticlesGM(prefab, position, rotation);
}

void ParticlesPoolSystem::DisableLoopedParticles() {
  for (int32_t key : loopedParticlesIDs) {
    auto it = poolDictionary.find(key);
    if (it == poolDictionary.end()) continue;
    for (int i = 0; i < it->second.size(); ++i)
      if (engine::GameObject* copy = it->second.at(i)) copy->setActive(false);
  }
}

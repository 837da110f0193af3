/*
 * Simulates particle effects in a fixed pool whose first count_ entries are the live ones.
 * Update() runs simulate(), which ages and moves those, then emits whatever fell due in the step,
 * and last lets finishIfDone() apply the stop action once the system and its active child systems
 * are empty. play() and stop() act on this system and its active descendants: emitting_ allows
 * timed emission, fresh_ marks a start not yet simulated, and finishedActionDone_ keeps the stop
 * action to one run per start. reserve() must size the pool before spawn() can add anything.
 */
#include "engine/fx/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/image.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {
HW_COMPONENT(ParticleSystem);

namespace {
// Each world's enabled systems; a system knows its place, so leaving costs O(1).
struct ActiveSystems {
  std::vector<ParticleSystem*> items;
};

constexpr float kGravity = 9.81f;
// Just below zero because emitBursts() excludes its lower bound: starting from 0 would miss a
// burst at time 0.
constexpr float kJustStarted = -1e-6f;

// Calls f on the ParticleSystem of every active descendant (not on go itself).
template <class F>
bool anyChildSystem(const GameObject& go, F&& f) {
  // f returning true ends the walk, so callers that want each system return false. An inactive
  // child cuts off its whole subtree.
  for (Transform* c : go.transform().children()) {
    const GameObject& child = c->gameObject();
    if (!child.activeInHierarchy()) continue;
    for (auto& comp : child.components())
      if (auto* ps = dynamic_cast<ParticleSystem*>(comp.get()); ps && f(*ps)) return true;
    if (anyChildSystem(child, f)) return true;
  }
  return false;
}
}  // namespace

float FloatRange::pick() const { return min == max ? min : Random::range(min, max); }

const std::vector<ParticleSystem*>& ParticleSystem::active() { return World::currentSystem<ActiveSystems>().items; }

void ParticleSystem::reserve() {
  int n = std::max(0, maxParticles);
  if (static_cast<int>(pool_.size()) != n) {
    pool_.assign(static_cast<size_t>(n), Particle{});
    count_ = std::min(count_, n);
  }
}

void ParticleSystem::Awake() {
  // gradient() scans the keys in ascending time. Keys with equal times keep their listed order,
  // which makes a hard colour step.
  std::stable_sort(colorOverLifetime.begin(), colorOverLifetime.end(),
                   [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
  // A picture from a file is registered once under its path; every copy draws the same texture.
  if (texture.empty() && image.image) {
    if (TextureStore::find(image.path) < 0) TextureStore::add(image.path, image.image);
    texture.name = image.path;
  }
  reserve();
}

void ParticleSystem::OnEnable() {
  auto& active = World::current().system<ActiveSystems>().items;
  activeIndex_ = static_cast<int>(active.size());
  active.push_back(this);
  // A child system also starts with a parent system that has just started.
  bool parentStarted = false;
  // fresh_ lasts until the ancestor's first emitting simulate(), so a child enabled after that
  // doesn't start this way.
  for (Transform* t = transform().parent(); t && !parentStarted; t = t->parent())
    if (auto* ps = t->gameObject().getComponent<ParticleSystem>()) parentStarted = ps->fresh_ && ps->playing_;
  if (playOnAwake || parentStarted) restartSelf();
}

void ParticleSystem::OnDisable() {
  World* w = World::currentOrNull();
  if (ActiveSystems* active = w ? w->findSystem<ActiveSystems>() : nullptr) {
    auto& v = active->items;
    if (activeIndex_ >= 0 && activeIndex_ < static_cast<int>(v.size()) && v[activeIndex_] == this) {
      v[activeIndex_] = v.back();
      v[activeIndex_]->activeIndex_ = activeIndex_;
      v.pop_back();
    }
  }
  activeIndex_ = -1;
  // A switched-off effect is over: nothing lingers to be drawn when it comes back.
  count_ = 0;
  playing_ = emitting_ = false;
  // Marks the stop action as done, so switching the object off doesn't trigger it; restartSelf()
  // arms it again.
  finishedActionDone_ = true;
}

void ParticleSystem::Update() { simulate(Time::deltaTime()); }

void ParticleSystem::restartSelf() {
  reserve();
  count_ = 0;
  time_ = 0;
  rateAccum_ = 0;
  playing_ = emitting_ = true;
  fresh_ = true;
  finishedActionDone_ = false;
}

// Live particles stay and age out in simulate(), and the stop action follows when the last is
// gone.
void ParticleSystem::stopSelf() {
  emitting_ = false;
  playing_ = false;
}

void ParticleSystem::play() {
  restartSelf();
  anyChildSystem(gameObject(), [](ParticleSystem& ps) {
    ps.restartSelf();
    return false;
  });
}

void ParticleSystem::stop() {
  stopSelf();
  anyChildSystem(gameObject(), [](ParticleSystem& ps) {
    ps.stopSelf();
    return false;
  });
}

void ParticleSystem::stopAndClear() {
  stop();
  clear();
  anyChildSystem(gameObject(), [](ParticleSystem& ps) {
    ps.clear();
    return false;
  });
}

void ParticleSystem::clear() { count_ = 0; }

bool ParticleSystem::isPlaying(bool withChildren) const {
  if (playing_) return true;
  return withChildren && anyChildSystem(gameObject(), [](ParticleSystem& ps) { return ps.playing_; });
}

bool ParticleSystem::isAlive(bool withChildren) const {
  if (emitting_ || count_ > 0) return true;
  return withChildren && anyChildSystem(gameObject(), [](ParticleSystem& ps) { return ps.emitting_ || ps.count_ > 0; });
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::World ? p.position : transform().transformPoint(p.position);
}

Color ParticleSystem::gradient(float t) const {
  const auto& k = colorOverLifetime;
  if (k.empty()) return {1, 1, 1, 1};
  if (t <= k.front().time) return k.front().color;
  for (size_t i = 1; i < k.size(); ++i)
    if (t <= k[i].time) {
      float span = k[i].time - k[i - 1].time;
      return Color::lerp(k[i - 1].color, k[i].color, span > 0 ? (t - k[i - 1].time) / span : 1);
    }
  return k.back().color;
}

void ParticleSystem::spawn(const Mat4& toSpace, const Quat& rotToSpace) {
  // A full pool drops the particle: a burst of 50 with 20 free slots gives 20.
  if (count_ >= static_cast<int>(pool_.size())) return;
  const float thick = std::clamp(shape.radiusThickness, 0.0f, 1.0f);
  Vec3 pos(0), dir(0, 1, 0);
  switch (shape.type) {
    case EmitShapeType::Sphere:
    case EmitShapeType::Hemisphere: {
      dir = Random::onUnitSphere();
      if (shape.type == EmitShapeType::Hemisphere) dir.y = std::fabs(dir.y);
      // Volume grows with the cube of the radius, so at full thickness the cube root spreads
      // particles evenly instead of crowding the centre. Thickness 0 leaves only the surface.
      float r = shape.radius * (1 - thick + thick * std::cbrt(Random::value()));
      pos = dir * r;
      break;
    }
    case EmitShapeType::Cone: {
      Vec2 d = Random::insideUnitCircle();
      float len = glm::length(d);
      Vec2 u = len > 1e-6f ? d / len : Vec2(1, 0);
      // The place on the base sets the tilt: with radius 2, thickness 1, angle 30 and len 0.5, the
      // particle starts 1 from the axis and tilts 15 degrees. A zero radius gives no place to go
      // by, so the tilt is drawn at random.
      float reach = 1 - thick + thick * len;
      pos = Vec3(u.x, 0, u.y) * (shape.radius * reach);
      float tilt = shape.angle * math::kDeg2Rad * (shape.radius > 0 ? reach : Random::value());
      dir = Vec3(std::sin(tilt) * u.x, std::cos(tilt), std::sin(tilt) * u.y);
      break;
    }
    case EmitShapeType::Circle: {
      float a = Random::range(0.0f, 2 * math::kPi);
      float r = shape.radius * (1 - thick + thick * std::sqrt(Random::value()));
      dir = Vec3(std::cos(a), 0, std::sin(a));
      pos = dir * r;
      break;
    }
    case EmitShapeType::Box: {
      pos = Vec3(Random::value() - 0.5f, Random::value() - 0.5f, Random::value() - 0.5f) * shape.boxSize;
      break;
    }
  }
  Particle& p = pool_[count_++];
  p.position = Vec3(toSpace * Vec4(pos, 1));
  p.velocity = rotToSpace * dir * startSpeed.pick();
  p.age = 0;
  // simulate() divides by the lifetime, so it can't be zero.
  p.lifetime = std::max(1e-4f, startLifetime.pick());
  p.startSize = startSize.pick();
  p.rotation = startRotation.pick();
  p.angularVelocity = angularVelocity.pick();
  p.startColor = startColorAlt ? Color::lerp(startColor, *startColorAlt, Random::value()) : startColor;
  Color g = gradient(0);
  p.color = {p.startColor.r * g.r, p.startColor.g * g.g, p.startColor.b * g.b, p.startColor.a * g.a};
  p.size = p.startSize * sizeOverLifetime.start;
}

// Where new particles start: the system's own pose for world-space systems, else its local space.
void ParticleSystem::updateEmitSpace() {
  if (simulationSpace == SimulationSpace::World) {
    emitToSpace_ = transform().localToWorld();
    emitRotToSpace_ = transform().rotation();
  } else {
    emitToSpace_ = Mat4(1);
    emitRotToSpace_ = Quat(1, 0, 0, 0);
  }
}

void ParticleSystem::emit(int n) {
  updateEmitSpace();
  for (int i = 0; i < n; ++i) spawn(emitToSpace_, emitRotToSpace_);
}

void ParticleSystem::emitBursts(float from, float to) {
  for (const Burst& b : bursts)
    if (b.time > from && b.time <= to)
      for (int i = 0; i < b.count; ++i) spawn(emitToSpace_, emitRotToSpace_);
}

void ParticleSystem::simulate(float dt) {
  if (!emitting_ && count_ == 0) {
    finishIfDone();
    return;
  }
  // Age, move and shade the live particles; dead ones swap out.
  Vec3 g(0, -kGravity * gravityModifier, 0);
  if (simulationSpace == SimulationSpace::Local && gravityModifier != 0) g = transform().inverseTransformDirection(g);
  // Drag 2 over 0.1 s keeps 0.8 of the speed; the floor at 0 stops a long step from reversing it.
  const float keep = std::max(0.0f, 1 - drag * dt);
  for (int i = 0; i < count_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last live particle fills the gap; i stays put so that one is aged in this pass too.
      p = pool_[--count_];
      continue;
    }
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    float t = p.age / p.lifetime;
    p.size = p.startSize * math::lerpUnclamped(sizeOverLifetime.start, sizeOverLifetime.end, t);
    Color c = gradient(t);
    p.color = {p.startColor.r * c.r, p.startColor.g * c.g, p.startColor.b * c.b, p.startColor.a * c.a};
    ++i;
  }

  if (emitting_) {
    updateEmitSpace();
    float from = fresh_ ? kJustStarted : time_;
    float to = time_ + dt;
    fresh_ = false;
    const float cycle = std::max(duration, 0.0f);
    // Each pass covers one cycle. When looping with duration 1, time_ 0.9 and dt 0.3, the first
    // emits for 0.9 to 1, the next for 0 to 0.2. The cap of 64 bounds the work when the cycle is
    // tiny beside dt.
    for (int guard = 0; guard < 64; ++guard) {
      float end = std::min(to, cycle);
      emitBursts(from, end);
      // The fraction carries over: rate 10 at 0.016 s adds 0.16 a step, so the seventh step
      // reaches 1.12, spawns one and keeps 0.12.
      rateAccum_ += rateOverTime * std::max(0.0f, end - std::max(from, 0.0f));
      int n = static_cast<int>(rateAccum_);
      rateAccum_ -= static_cast<float>(n);
      for (int i = 0; i < n; ++i) spawn(emitToSpace_, emitRotToSpace_);
      if (to < cycle) {
        time_ = to;
        break;
      }
      // A zero duration still gets its time 0 bursts from the pass above, then ends even when
      // looping.
      if (!loop || cycle <= 0) {
        time_ = cycle;
        emitting_ = false;
        break;
      }
      to -= cycle;  // next cycle: bursts at its start are due
      from = kJustStarted;
      time_ = to;
    }
  }
  // Kept last, since the stop action may disable or destroy the object.
  finishIfDone();
}

void ParticleSystem::finishIfDone() {
  if (finishedActionDone_ || emitting_ || count_ > 0) return;
  if (anyChildSystem(gameObject(), [](ParticleSystem& ps) { return ps.emitting_ || ps.count_ > 0; })) return;
  finishedActionDone_ = true;
  playing_ = false;
  switch (stopAction) {
    case StopAction::None:
      break;
    case StopAction::Disable:
      gameObject().setActive(false);
      break;
    case StopAction::Destroy:
      World::current().destroy(&gameObject());
      break;
  }
}

}  // namespace engine

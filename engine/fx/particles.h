#pragma once
// Particle systems: short effects emitted from a shape, with colour and size
// over each particle's life, gravity, bursts and a steady rate. Storage is made
// once for maxParticles; a running system allocates nothing. All random draws use
// the engine's shared generator, so a seeded run repeats exactly.
//
// Shapes open upward along the system's local +y: a cone widens around +y, a
// hemisphere is the upper half, a circle lies in the local XZ plane and throws
// outward, a box throws along +y.
#include <array>
#include <span>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/image_file.h"
#include "engine/core/object.h"

namespace engine {

// A float picked uniformly between min and max (both included).
// Designer data: a number, [min, max] or {"min": a, "max": b}.
struct FloatRange {
  float min = 0, max = 0;
  float pick() const;
};
template <>
struct ReadValue<FloatRange> {
  static void apply(FieldReader& r, const Json& j, FloatRange& f, const std::string& p) {
    if (j.is_number()) {
      f.min = f.max = j.get<float>();
    } else if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
      f.min = j[0].get<float>(), f.max = j[1].get<float>();
    } else if (j.is_object() && j.contains("min") && j.contains("max") && j["min"].is_number() &&
               j["max"].is_number()) {
      f.min = j["min"].get<float>(), f.max = j["max"].get<float>();
    } else {
      r.context().error(p, "expected a number or [min, max]");
    }
  }
};

// Read whole, from the designer data alone: kept as they are for later instances.
template <>
struct FullyReadKind<FloatRange> : std::true_type {};

struct GradientKey {
  float time = 0;  // 0..1 of a particle's life
  Color color{1, 1, 1, 1};
  template <class V>
  void reflect(V& v) {
    v("time", time);
    v("color", color);
  }
};

struct Burst {
  float time = 0;  // seconds into each cycle
  int count = 10;
  template <class V>
  void reflect(V& v) {
    v("time", time);
    v("count", count);
  }
};

// The list elements below start from their defaults, so a list of them is read whole.
template <>
struct FullyReadKind<GradientKey> : std::true_type {};
template <>
struct FullyReadKind<Burst> : std::true_type {};

enum class EmitShapeType { Sphere, Hemisphere, Cone, Circle, Box };
constexpr auto enumNames(EmitShapeType) {
  return std::array{std::pair{"sphere", EmitShapeType::Sphere}, std::pair{"hemisphere", EmitShapeType::Hemisphere},
                    std::pair{"cone", EmitShapeType::Cone}, std::pair{"circle", EmitShapeType::Circle},
                    std::pair{"box", EmitShapeType::Box}};
}

struct EmitShape {
  EmitShapeType type = EmitShapeType::Cone;
  float radius = 0.5f;
  float angle = 25;           // cone half-angle, degrees
  float radiusThickness = 1;  // 1: anywhere inside; 0: on the surface only
  Vec3 boxSize{1, 1, 1};
  template <class V>
  void reflect(V& v) {
    v("type", type);
    v("radius", radius);
    v("angle", angle);
    v("radiusThickness", radiusThickness);
    v("boxSize", boxSize);
  }
};

struct SizeOverLifetime {
  float start = 1, end = 1;  // multipliers of the start size
  template <class V>
  void reflect(V& v) {
    v("start", start);
    v("end", end);
  }
};

enum class SimulationSpace { Local, World };
constexpr auto enumNames(SimulationSpace) {
  return std::array{std::pair{"local", SimulationSpace::Local}, std::pair{"world", SimulationSpace::World}};
}

// What happens to the object once the system and all its child systems finished.
enum class StopAction { None, Disable, Destroy };
constexpr auto enumNames(StopAction) {
  return std::array{std::pair{"none", StopAction::None}, std::pair{"disable", StopAction::Disable},
                    std::pair{"destroy", StopAction::Destroy}};
}

// How particles mix with what is behind them.
enum class ParticleBlend { Alpha, Additive };
constexpr auto enumNames(ParticleBlend) {
  return std::array{std::pair{"alpha", ParticleBlend::Alpha}, std::pair{"additive", ParticleBlend::Additive}};
}

struct Particle {
  Vec3 position{0};  // in the system's simulation space
  Vec3 velocity{0};
  float age = 0, lifetime = 1;
  float startSize = 1, size = 1;
  float rotation = 0, angularVelocity = 0;  // degrees about the view axis
  Color startColor{1, 1, 1, 1};
  Color color{1, 1, 1, 1};
};

class ParticleSystem : public Component {
 public:
  float duration = 1;
  bool loop = false;
  FloatRange startLifetime{1, 1};
  FloatRange startSpeed{2, 2};
  FloatRange startSize{0.3f, 0.3f};
  FloatRange startRotation{0, 0};
  FloatRange angularVelocity{0, 0};
  Color startColor{1, 1, 1, 1};
  std::optional<Color> startColorAlt;          // when set, each particle picks a colour between the two
  std::vector<GradientKey> colorOverLifetime;  // empty: white throughout
  SizeOverLifetime sizeOverLifetime;
  float gravityModifier = 0;
  float drag = 0;  // share of velocity lost per second
  float rateOverTime = 10;
  std::vector<Burst> bursts;
  EmitShape shape;
  SimulationSpace simulationSpace = SimulationSpace::World;
  int maxParticles = 200;
  bool playOnAwake = true;
  StopAction stopAction = StopAction::None;
  TextureRef texture;  // particle picture; empty: a soft round dot
  ImageFile image;     // a picture from a PNG file under assets/, used when no texture is named
  ParticleBlend blend = ParticleBlend::Alpha;

  template <class V>
  void reflect(V& v) {
    v("duration", duration);
    v("loop", loop);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startRotation", startRotation);
    v("angularVelocity", angularVelocity);
    v("startColor", startColor);
    v("startColorAlt", startColorAlt);
    v("colorOverLifetime", colorOverLifetime);
    v("sizeOverLifetime", sizeOverLifetime);
    v("gravityModifier", gravityModifier);
    v("drag", drag);
    v("rateOverTime", rateOverTime);
    v("bursts", bursts);
    v("shape", shape);
    v("simulationSpace", simulationSpace);
    v("maxParticles", maxParticles);
    v("playOnAwake", playOnAwake);
    v("stopAction", stopAction);
    v("texture", texture);
    v("image", image);
    v("blend", blend);
  }

  // Restarts this system and its child systems.
  void play();
  // Stops emitting (here and in child systems); live particles fade out.
  void stop();
  // Stops emitting and removes every live particle at once.
  void stopAndClear();
  void clear();  // removes live particles; emission goes on
  // Playing: started and not yet finished (stop() ends it at once).
  bool isPlaying(bool withChildren = true) const;
  bool isEmitting() const { return emitting_; }
  // Alive: emitting or holding live particles, here or in a child system.
  bool isAlive(bool withChildren = true) const;
  float time() const { return time_; }
  int particleCount() const { return count_; }
  // Emits n particles now (clamped by maxParticles).
  void emit(int n);
  // Advances by dt seconds; Update calls it with the scaled frame time.
  void simulate(float dt);

  // For the renderer: the live particles and where they are.
  std::span<const Particle> particles() const { return {pool_.data(), static_cast<size_t>(count_)}; }
  Vec3 worldPosition(const Particle& p) const;
  // Systems currently enabled in the world (the renderer walks these, not the scene).
  static const std::vector<ParticleSystem*>& active();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void restartSelf();
  void stopSelf();
  void reserve();
  void emitBursts(float from, float to);
  void spawn(const Mat4& toSpace, const Quat& rotToSpace);
  void updateEmitSpace();
  Color gradient(float t) const;
  void finishIfDone();

  std::vector<Particle> pool_;
  int count_ = 0;
  float time_ = 0;  // within the current cycle
  float rateAccum_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
  bool fresh_ = false;  // just restarted: bursts at time 0 are due
  bool finishedActionDone_ = false;
  int activeIndex_ = -1;
  // Per-frame emission frame, valid inside simulate().
  Mat4 emitToSpace_{1};
  Quat emitRotToSpace_{1, 0, 0, 0};
};

}  // namespace engine

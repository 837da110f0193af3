/*
 * Fills the caller's World with a camera, a sun, a ground disc and six props, and returns plain
 * pointers to the ones a test may want to adjust. The World keeps the objects: a Scene owns
 * nothing, and its pointers are good only while those objects exist. Fog and ambient light are
 * static settings rather than part of the World, so they stay set after it is gone.
 */
#pragma once
// A small farm scene for render tests, the look check and the benchmark: a
// grass disc, pastel boxes and spheres, a light and a camera looking down.
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace farm {

inline const engine::Color kSky{0.66f, 0.84f, 0.93f, 1};
inline const engine::Color kGrass{0.56f, 0.80f, 0.40f, 1};
inline const engine::Vec3 kSunDirection = engine::math::normalized(engine::Vec3(0.55f, -1.0f, 0.35f));

struct Scene {
  engine::Camera* camera = nullptr;
  engine::Light* light = nullptr;
  engine::MeshRenderer* ground = nullptr;
  std::vector<engine::MeshRenderer*> props;  // pastel boxes and spheres, in creation order
};

// material() gives the renderer its own copy, so colouring one mesh leaves the others as they
// were.
inline engine::MeshRenderer* addMesh(engine::World& w, const std::string& name, engine::MeshKind kind, engine::Vec3 pos,
                                     engine::Color color) {
  engine::GameObject* go = w.create(name);
  go->transform().setPosition(pos);
  auto* r = go->addComponent<engine::MeshRenderer>();
  r->mesh = kind;
  r->material().color = color;
  return r;
}

inline Scene build(engine::World& w) {
  using namespace engine;
  RenderSettings::fog = true;
  // Fog and camera background share one colour, so distant ground fades into the sky without a
  // visible edge.
  RenderSettings::fogColor = kSky;
  // The camera stands about 19.5 units from the origin (the root of 15² + 12.5²), just beyond this
  // start distance.
  RenderSettings::fogStart = 18;
  RenderSettings::fogEnd = 40;
  RenderSettings::ambient = {0.58f, 0.60f, 0.66f, 1};

  Scene s;
  GameObject* cam = w.create("Main Camera");
  cam->transform().setPosition({0, 15, -12.5f});
  cam->transform().lookAt({0, 0, 0});
  s.camera = cam->addComponent<Camera>();
  s.camera->isMain = true;
  s.camera->backgroundColor = kSky;
  s.camera->fieldOfView = 60;
  s.camera->farClip = 200;

  GameObject* sun = w.create("Sun");
  sun->transform().setRotation(math::lookRotation(kSunDirection));
  s.light = sun->addComponent<Light>();
  s.light->intensity = 0.62f;
  s.light->shadowStrength = 0.75f;

  s.ground = addMesh(w, "Ground", MeshKind::Disc, {0, 0, 0}, kGrass);
  s.ground->radius = 30;
  s.ground->segments = 48;
  s.ground->castShadows = false;

  struct Prop {
    MeshKind kind;
    Vec3 pos;
    Color color;
    Vec3 scale;
  };
  // Each pos.y is half of scale.y, so a mesh one unit high and centred on its origin rests on y =
  // 0: the barrel is 2.5 high and sits at 1.25.
  const Prop props[] = {
      {MeshKind::Box, {-3, 1, 1}, {1.0f, 0.72f, 0.78f, 1}, {2, 2, 2}},                         // pink crate
      {MeshKind::Sphere, {2.5f, 1, 0}, {1.0f, 0.90f, 0.55f, 1}, {2, 2, 2}},                    // yellow ball
      {MeshKind::Box, {0.5f, 0.75f, 4.5f}, {0.75f, 0.70f, 0.95f, 1}, {3, 1.5f, 1.5f}},         // lavender bale
      {MeshKind::Sphere, {-1.5f, 0.7f, -3.5f}, {0.60f, 0.90f, 0.82f, 1}, {1.4f, 1.4f, 1.4f}},  // mint ball
      {MeshKind::Cylinder, {4.5f, 1.25f, 5}, {1.0f, 0.78f, 0.60f, 1}, {1.6f, 2.5f, 1.6f}},     // peach barrel
      {MeshKind::Box, {-5.5f, 0.5f, 6}, {0.62f, 0.78f, 1.0f, 1}, {1, 1, 1}},                   // blue box
  };
  for (const Prop& p : props) {
    MeshRenderer* r = addMesh(w, "Prop", p.kind, p.pos, p.color);
    r->segments = 14;
    r->gameObject().transform().setLocalScale(p.scale);
    s.props.push_back(r);
  }
  return s;
}

}  // namespace farm

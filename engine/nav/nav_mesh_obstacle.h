#pragma once
// An obstacle cut out of the navigation mesh when the mesh is built, while the
// component is enabled and carve is set. Changing it takes effect at the next build.
#include <array>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

enum class NavObstacleShape { Box, Cylinder };
constexpr auto enumNames(NavObstacleShape) {
  return std::array{std::pair{"Box", NavObstacleShape::Box}, std::pair{"Cylinder", NavObstacleShape::Cylinder}};
}

// An obstacle's fields, apart from any object (a bake made ahead reads them from data).
struct NavObstacleFields {
  NavObstacleShape shape = NavObstacleShape::Box;
  Vec3 center{0};
  Vec3 size{1};         // box: full extents
  float radius = 0.5f;  // cylinder
  float height = 1;     // cylinder, centred on center
  bool carve = true;

  template <class V>
  void reflect(V& v) {
    v("shape", shape);
    v("center", center);
    v("size", size);
    v("radius", radius);
    v("height", height);
    v("carve", carve);
  }
};

class NavMeshObstacle : public Component, public NavObstacleFields {
 public:
  template <class V>
  void reflect(V& v) {
    NavObstacleFields::reflect(v);
  }

  // Counts from the moment its object is active, even before its own Awake: a surface
  // built while a level is being created carves the obstacles placed after it.
  bool carves() const { return carve && enabled() && gameObject().activeInHierarchy(); }
};

}  // namespace engine

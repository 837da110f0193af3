#pragma once
// Builds a navigation mesh at run time from the NavGeometry (and any extra
// triangles) on its layer mask, carving enabled obstacles, and runs the crowd of
// agents standing on it.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_geometry.h"

namespace engine {

struct NavSurfaceData;  // the built mesh, its query object and crowd (private)
class NavWorld;

// A surface's settings, apart from any object (a bake made ahead reads them from data).
struct NavSurfaceFields {
  int layerMask = -1;        // bit per layer; the game uses 1 << 9
  float agentRadius = 0.5f;  // the walkable area keeps this far from walls and obstacles
  float agentHeight = 1.0f;  // clearance needed above the floor
  float maxSlope = 45;       // degrees
  float stepHeight = 0.4f;   // ledges up to this high are climbed
  float cellSize = 0.25f;    // horizontal voxel size: 40 x 40 m is a 160 x 160 grid, a 0.5 radius two cells
  float cellHeight = 0.1f;
  float minRegionArea = 1;  // square metres; smaller islands are dropped

  template <class V>
  void reflect(V& v) {
    v("layerMask", layerMask);
    v("agentRadius", agentRadius);
    v("agentHeight", agentHeight);
    v("maxSlope", maxSlope);
    v("stepHeight", stepHeight);
    v("cellSize", cellSize);
    v("cellHeight", cellHeight);
    v("minRegionArea", minRegionArea);
  }
};

class NavMeshSurface : public Component, public NavSurfaceFields {
 public:
  NavMeshSurface();
  ~NavMeshSurface() override;

  template <class V>
  void reflect(V& v) {
    NavSurfaceFields::reflect(v);
  }
  static void methods(MethodTable<NavMeshSurface>& m) { m("rebuild", &NavMeshSurface::rebuild); }

  // Collects the geometry now and replaces the mesh; agents on the old mesh are
  // placed again on the new one and keep their destinations. False when nothing
  // walkable was found (the surface then has no mesh).
  bool build();
  void rebuild() { build(); }
  void clear();  // drops the mesh; agents wait for the next one
  bool hasMesh() const;

  // Builds reuse the mesh of a recent build with the very same geometry, obstacles and
  // settings (a level played again); this forgets those meshes, as a fresh program has none.
  static void forgetRecentBuilds();

  // World-space triangles kept with the surface and added to every build.
  void addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris);
  void clearExtraTriangles() { extra_.clear(); }

  // Facts about the last build.
  int polygonCount() const;
  float lastBuildMilliseconds() const { return buildMs_; }
  int lastTriangleCount() const { return lastTriangles_; }
  // The mesh's data as it stands (tests compare builds byte for byte); empty without one.
  std::vector<unsigned char> meshData() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Internal.
  NavSurfaceData* data() const { return data_.get(); }
  bool usable() const;  // built, awake and enabled

 private:
  void collect(NavTriangles& out) const;
  void ensureRegistered();

  std::unique_ptr<NavSurfaceData> data_;
  NavTriangles extra_;
  NavWorld* world_ = nullptr;
  float buildMs_ = 0;
  int lastTriangles_ = 0;
};

}  // namespace engine

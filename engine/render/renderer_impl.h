#pragma once
// The renderer's state and its stages (private to engine/render). A frame runs
// drawScene (renderer.cpp): the ground decals, the shadow pass (shadow_pass.cpp),
// then the scene pass of every camera (scene_pass.cpp); drawOverlay
// (overlay_pass.cpp) adds the interface and copies the frame to the window.
#include <functional>
#include <utility>
#include <vector>

#include "engine/render/culling.h"
#include "engine/render/gl_resources.h"
#include "engine/render/ground_decals.h"
#include "engine/render/mesh_merge.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batches.h"

namespace engine {

struct OpaqueItem {
  uint64_t key;  // state index above, mesh id below: sorting groups instances of one draw call
  int mesh;
  Instance inst;
};

struct BlendItem {
  float distance;  // squared, from the camera; -1 for opaque geometry batches
  int mesh;        // -1: a geometry batch
  int state;       // mesh items
  int batch;       // batch items
  Instance inst;
  size_t order = 0;  // place in the list before sorting: equally far items keep it
};

// A paint target drawn over its surface this camera.
struct PaintItem {
  int texture;
  Vec4 colors[4];
  float specular, shininess;
  int mesh;  // -1: the ground rectangle in range
  DynRange range;
};

struct Renderer::Impl {
  Impl(Platform& p, const RendererOptions& o, unsigned serial);

  Platform& platform;
  RendererOptions options;
  World* world = nullptr;
  int drawHook = 0, overlayHook = 0;
  std::function<void()> frameHook;
  RenderStats stats;
  GlResources gl;

  std::vector<std::pair<int, DrawPass>> passes;
  int nextPass = 1;
  GeometrySink sink;

  // Flat strips baked into a ground mask.
  GroundDecalLayer decals;

  // Light for this frame.
  bool shadowsOn = false;
  LightFit light;

  // Per-frame lists, kept for their capacity.
  std::vector<const Camera*> cameras;
  std::vector<OpaqueItem> opaque;
  std::vector<BlendItem> blended;
  std::vector<DrawState> states;
  std::vector<Instance> instances;
  std::vector<std::pair<int, Instance>> casters;
  struct CasterRun {
    int mesh;
    size_t first, count;  // in the shadow instances
  };
  std::vector<CasterRun> runs;
  std::vector<PaintItem> paintItems;
  std::vector<Instance> paintInstances;
  std::vector<DynRange> batchRanges;
  MeshMerger merger;    // this pass's merged runs of small meshes
  StaticBatches baked;  // renderers that stay put, drawn from GPU buffers
  std::vector<float> uiVerts;

  // ---- The stages of a frame ----
  void drawScene();
  void drawShadows(const Camera& mainCam, const Light& light);             // shadow_pass.cpp
  void setFrameUniforms(const Light* light, bool maskOn);                  // scene_pass.cpp
  void drawCamera(const Camera& cam, int width, int height, bool maskOn);  // scene_pass.cpp
  void drawOverlay();                                                      // overlay_pass.cpp
  void copyToWindow();                                                     // overlay_pass.cpp

  // ---- Parts of a camera's scene pass (scene_pass.cpp) ----
  int stateIndex(const DrawState& s);
  void gatherMeshes(const FrameView& v, const Plane planes[6]);
  void gatherGeometry(const FrameView& v, const Plane planes[6]);
  void gatherPaint(const FrameView& v);
  void addBatches(const FrameView& v);
  struct InstanceBases {
    size_t blend, paint;  // where the blended and the paint instances start
  };
  InstanceBases sortAndUpload();
  void mergeShortRuns();
  void sendBatchesInDrawingOrder();
  void drawOpaque(bool maskOn, int cullingMask);
  void drawPaint(size_t paintBase);
  void drawBlended(size_t blendBase);

  // GL state already set while drawing one camera, so repeats are skipped.
  int boundState = -1;  // index into states; -1 after anything else was bound
  bool cullOn = false;
  void bindState(int si);
  void setCull(bool on);
};

}  // namespace engine

#pragma once
// The OpenGL 3.3 renderer. Installed on a World it draws every frame: each
// enabled camera by depth (opaque meshes state-sorted, then blended geometry
// back to front, with one directional light, soft shadows, ambient light and
// linear fog), then the 2D draw list over the 3D. Nothing is drawn in runs that
// install no renderer.
//
// Few draw calls: renderers that stay put are baked into buffers on the GPU
// (one call per look); of the rest, long runs of one mesh are instanced and
// short runs merged into one call per look; the shadow map likewise.
//
// Other systems add geometry through draw passes: a pass is called once per
// camera and fills a GeometrySink with world-space triangles (particles,
// trail ribbons, anything built on the CPU each frame).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

class World;
class Camera;
class Platform;
class GroundDecalLayer;
struct GroundDecalLook;

// What a draw pass knows about the camera being drawn.
struct FrameView {
  const Camera* camera = nullptr;
  Mat4 view{1};
  Mat4 projection{1};
  Vec3 cameraPosition{0};
  Vec3 cameraRight{1, 0, 0};
  Vec3 cameraUp{0, 1, 0};
  Vec3 cameraForward{0, 0, 1};
  int cullingMask = -1;  // layers this camera draws; passes skip objects on other layers
  int width = 0, height = 0;
};

struct DynamicVertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0};
  Color color{1, 1, 1, 1};
};

enum class BlendMode { Opaque, Alpha, Additive };

// One texture and one set of states: triangles in world space.
struct GeometryBatch {
  int texture = 0;  // TextureStore id
  BlendMode blend = BlendMode::Alpha;
  bool lit = false;         // lit by the light and ambient (and shadowed), else colour as is
  bool depthWrite = false;  // blended batches usually leave depth alone
  float specular = 0;       // lit batches: 0 matte .. 1 glossy
  float shininess = 32;
  // Flat strips drawn with the ground decals' look: each vertex's uv.x is its depth
  // into the strip (world units from the edge), and nothing outside clip is drawn
  // (centre x, centre z, extent, shape: 0 none, 1 disc, 2 square).
  bool groundDecal = false;
  Vec4 clip{0};
  std::vector<DynamicVertex> vertices;
  std::vector<uint32_t> indices;  // into vertices
  Vec3 sortPoint{0};              // blended batches are drawn far to near by this point
  bool hasSortPoint = false;      // else the mean of the vertices
};

class GeometrySink {
 public:
  // A cleared batch to fill; batches are recycled between frames (no allocation once warm).
  GeometryBatch& batch(int texture, BlendMode blend, bool lit = false);
  // Appends a quad: corners in order around the edge.
  static void quad(GeometryBatch& b, const Vec3 corners[4], Vec2 uvMin, Vec2 uvMax, const Color& c, Vec3 normal);

  size_t size() const { return used_; }
  GeometryBatch& at(size_t i) { return *batches_[i]; }
  void reset() { used_ = 0; }

 private:
  std::vector<std::unique_ptr<GeometryBatch>> batches_;
  size_t used_ = 0;
};

using DrawPass = std::function<void(const FrameView&, GeometrySink&)>;

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int meshRenderers = 0;  // drawn this frame
  int culled = 0;         // outside a camera's view
  int meshesCached = 0;
  int particles = 0;           // billboards drawn (all cameras)
  int liveLineSegments = 0;    // strip segments drawn as geometry (all cameras)
  uint64_t decalRebuilds = 0;  // times the ground decal mask was rebuilt since the renderer started
  uint64_t staticBakes = 0;    // times the static batches were baked since the renderer started
};

struct RendererOptions {
  int shadowMapSize = 2048;
  int samples = 4;  // multisampling of the frame (1: none); clamped to what the driver offers
  // Runs of one mesh and draw state with fewer renderers than this are merged on
  // the CPU into one draw call per state (shadow casters into one); longer runs
  // are drawn instanced. 1 draws every run instanced.
  int instancedRunMin = 256;
};

class Renderer {
 public:
  // Needs the GL context of an open window (Platform::openWindow) to be current.
  explicit Renderer(Platform& platform, const RendererOptions& options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Adds the frame hooks to w: the 3D at Phase::Draw, then the 2D draw list and
  // the copy to the window at Phase::AfterGUI (so immediate-mode labels made in
  // OnGUI are drawn too, and end-of-frame captures see the whole frame). Also
  // installs the FrameCapture provider; uninstall removes both.
  //
  // Besides mesh renderers and sprites every frame draws the effect components:
  // particle systems (billboards), line strips (flat strips are baked into a
  // ground decal mask as they settle, so long trails cost no more than short ones) and
  // paint targets (their painted channels, in the target's channel colours, on
  // their ground rectangle or mesh).
  void install(World& w);
  void uninstall();

  // The two halves of a frame, for callers that drive drawing themselves.
  void drawScene();
  void drawOverlay();  // 2D draw list, then copies the frame to the window
  void present();      // drawOverlay's copy to the window, then the platform's swap

  // Draws into the frame (bound, full-size viewport) after the 2D draw list, before the
  // copy to the window: a debug overlay. Empty: none.
  void setFrameHook(std::function<void()> hook);

  // The last drawn frame (3D and 2D), row 0 at the bottom like every Image.
  Image captureFrame() const;
  bool saveScreenshot(const std::string& path) const;

  int addPass(DrawPass pass);
  void removePass(int id);

  // Mesh id in the renderer's cache for these params (built on first use).
  int meshFor(const MeshParams& params);

  const RenderStats& stats() const;
  // The baked flat strips (for tests and tools), and how they and the live ends of
  // flat strips look: the default is matte, in each strip's colour.
  const GroundDecalLayer& groundDecals() const;
  void setGroundDecalLook(const GroundDecalLook& look);
  static Renderer* current();  // the last renderer created, while it lives

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes an RGBA image (row 0 at the bottom) as a PNG file.
bool writePng(const std::string& path, const Image& image);

}  // namespace engine

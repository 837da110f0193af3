#pragma once
// What the renderer keeps on the GPU (private to engine/render): the shader
// programs and their uniform locations, the mesh cache, the streamed instance,
// geometry and interface buffers, the texture cache, the frame and shadow
// targets and the ground decal mask. Every pass draws through one GlResources.
#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace engine {

class MeshRenderer;
class GroundDecalLayer;

// Per-instance attributes 4-9 of the lit and shadow shaders.
struct Instance {
  Mat4 model;
  Vec4 color;
  Vec4 emission;
};

// A run of triangles in the streamed geometry buffers.
struct DynRange {
  size_t firstIndex = 0;
  GLsizei count = 0;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei indexCount = 0;
  Vec3 center{0};
  float radius = 0;
  bool doubleSided = false;
};

// Uniform locations of the lit program.
struct LitUniforms {
  GLint viewProj, tiling, tex, shadowMap, lightViewProj, lightDir, lightColor, ambient, shadowStrength, shadowTexel,
      shadowRadius, shadows, unlit, receive, specular, shininess, cameraPos, fog, fogColor, fogStart, fogEnd;
  GLint paint, paintColors, sheenDir;
};

// Uniform locations of the ground decal mask in the lit program.
struct DecalUniforms {
  GLint on, mask, origin, size, height, tolerance, specular, shininess;
  GLint ramp, rim, shade, geometry, clip;
};

class GlResources {
 public:
  // Compiles the programs and makes the buffers and the shadow target; needs a current GL context.
  GlResources(unsigned serial, int shadowMapSize);
  ~GlResources();
  GlResources(const GlResources&) = delete;
  unsigned serial() const { return serial_; }
  GlResources& operator=(const GlResources&) = delete;

  // ---- Programs ----
  GLuint litProgram = 0, shadowProgram = 0, uiProgram = 0;
  LitUniforms u{};
  DecalUniforms ud{};
  GLint shadowLightVP = -1, uiScreen = -1, uiTex = -1;

  // ---- Meshes ----
  std::vector<GpuMesh> meshes;
  std::vector<MeshData> meshData;  // the same meshes on the CPU, by id, for merged batches
  // Mesh id for these params (built on first use).
  int meshFor(const MeshParams& params);
  // The mesh of a renderer, remembered on the renderer until its params change.
  int meshOf(MeshRenderer& r);
  static const Mat4& modelOf(MeshRenderer& r);

  // ---- Streamed buffers ----
  GLuint instanceVbo = 0, shadowInstanceVbo = 0;
  size_t instanceCap = 0, shadowInstanceCap = 0;
  GLuint uiVao = 0, uiVbo = 0;
  size_t uiCap = 0;
  // Replaces a buffer's store with this data (orphaning last frame's).
  static void upload(GLuint buffer, GLenum target, const void* data, size_t bytes, size_t& cap);
  // Points the bound mesh's instance attributes at entry `first` of buffer.
  void pointInstances(GLuint buffer, size_t first);

  // World-space triangles of one camera (geometry batches, paint rectangles),
  // gathered into one buffer pair and sent before the camera's first draw: a
  // buffer written between draws makes some drivers finish the frame so far.
  void clearDynamic();
  DynRange addDynamic(const DynamicVertex* v, size_t nv, const uint32_t* idx, size_t ni);
  // Adds triangles to r, the range added last.
  void extendDynamic(DynRange& r, const DynamicVertex* v, size_t nv, const uint32_t* idx, size_t ni);
  void uploadDynamic();
  // Draws a range with no instance: identity model, white tint, this emission.
  void drawDynamic(const DynRange& r, const Vec4& emission = Vec4(0));

  // Baked world-space triangles (geometry that stays put): sent only when they change.
  void uploadBaked(const std::vector<DynamicVertex>& v, const std::vector<uint32_t>& idx);
  void drawBaked(const DynRange& r, const Vec4& emission = Vec4(0));

  // ---- Textures ----
  // The GL texture of a texture store id, sent again when its image changed; a
  // missing or broken image draws as the white image (id 0).
  GLuint texture(int id);
  // Frees the copies of pictures the store has released since the last call.
  void dropReleasedTextures();

  // ---- Targets ----
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  // The frame is drawn into frameFbo, multisampled when frameSamples > 1, and
  // resolved into the single-sampled texture frameColor (resolveFbo) before it is
  // read back or shown. With one sample both are the same target.
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0, frameMsColor = 0, resolveFbo = 0;
  int frameW = 0, frameH = 0;
  int frameSamples = 4;  // asked for; clamped to what the driver offers
  bool frameResolved = false;
  void ensureFrameTarget(int w, int h);
  // Brings the drawn frame into resolveFbo (once per change); returns resolveFbo.
  GLuint resolveFrame();
  void ensureShadowTarget(int size);

  // The decal layer's mask: sends what changed since last frame.
  GLuint maskTex = 0;
  void uploadMask(GroundDecalLayer& layer);

 private:
  void makePrograms();
  void makeBuffers();
  void setupInstanceAttribs(GLuint vao);
  void makeGeometryVao(GLuint& vao, GLuint& vbo, GLuint& ebo);
  void drawRange(GLuint vao, const DynRange& r, const Vec4& emission);

  unsigned serial_;
  std::unordered_map<MeshParams, int, MeshParamsHash> meshIndex_;
  GLuint dynVao_ = 0, dynVbo_ = 0, dynEbo_ = 0;
  GLuint bakedVao_ = 0, bakedVbo_ = 0, bakedEbo_ = 0;
  size_t dynVCap_ = 0, dynICap_ = 0;
  std::vector<DynamicVertex> dynVerts_;
  std::vector<uint32_t> dynIdx_;
  struct TexSlot {
    GLuint tex = 0;
    const Image* image = nullptr;
    uint64_t version = ~0ull;
    int w = 0, h = 0;
  };
  std::vector<TexSlot> textures_;
  int releasesSeen_ = 0;
  int maskSize_ = 0;
};

}  // namespace engine

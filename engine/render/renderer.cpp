#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/camera.h"
#include "engine/core/draw2d.h"
#include "engine/core/frame_capture.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/fx/texture_paint.h"
#include "engine/platform/platform.h"
#include "engine/render/effects.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shaders.h"
#include "engine/render/trail_layer.h"

namespace engine {

namespace {

Renderer* g_current = nullptr;
unsigned g_serial = 0;

GLuint compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return s;
}

GLuint link(const char* vs, const char* fs) {
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("shader program does not link: ") + log);
  }
  return p;
}

struct Instance {
  Mat4 model;
  Vec4 color;
  Vec4 emission;
};

// A run of triangles in the per-camera dynamic buffers.
struct DynRange {
  size_t firstIndex = 0;
  GLsizei count = 0;
  GLint baseVertex = 0;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei indexCount = 0;
  Vec3 center{0};
  float radius = 0;
  bool doubleSided = false;
};

// Everything that splits a draw call besides the mesh.
struct DrawState {
  int texture = 0;
  bool unlit = false;
  bool receiveShadows = true;
  float specular = 0, shininess = 32;
  Vec2 tiling{1};
  bool operator==(const DrawState&) const = default;
};

struct OpaqueItem {
  uint64_t key;
  int mesh;
  Instance inst;
};

struct BlendItem {
  float distance;
  int mesh;   // -1: a geometry batch
  int state;  // mesh items
  int batch;  // batch items
  Instance inst;
};

struct Plane {
  Vec3 n;
  float d;
};

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
Vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

float maxScale(const Mat4& m) {
  return std::sqrt(
      std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

void frustumPlanes(const Mat4& m, Plane out[6]) {
  auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(Vec3(p[i]));
    out[i] = {Vec3(p[i]) / len, p[i].w / len};
  }
}

bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

bool onLayer(int mask, int layer) { return layer < 0 || layer > 31 || (static_cast<unsigned>(mask) >> layer) & 1u; }

}  // namespace

// ---- GeometrySink ----

GeometryBatch& GeometrySink::batch(int texture, BlendMode blend, bool lit) {
  if (used_ == batches_.size()) batches_.push_back(std::make_unique<GeometryBatch>());
  GeometryBatch& b = *batches_[used_++];
  b.texture = texture;
  b.blend = blend;
  b.lit = lit;
  b.depthWrite = blend == BlendMode::Opaque;
  b.vertices.clear();
  b.indices.clear();
  b.hasSortPoint = false;
  b.specular = 0;
  b.shininess = 32;
  b.sortPoint = Vec3(0);
  return b;
}

void GeometrySink::quad(GeometryBatch& b, const Vec3 c[4], Vec2 uvMin, Vec2 uvMax, const Color& col, Vec3 normal) {
  uint32_t base = static_cast<uint32_t>(b.vertices.size());
  const Vec2 uv[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  for (int i = 0; i < 4; ++i) b.vertices.push_back({c[i], normal, uv[i], col});
  b.indices.insert(b.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// ---- Renderer ----

struct Renderer::Impl {
  Platform& platform;
  RendererOptions options;
  unsigned serial = 0;
  World* world = nullptr;
  int drawHook = 0, overlayHook = 0;

  GLuint litProgram = 0, shadowProgram = 0, uiProgram = 0;
  struct {
    GLint viewProj, tiling, tex, shadowMap, lightViewProj, lightDir, lightColor, ambient, shadowStrength, shadowTexel,
        shadowRadius, shadows, unlit, receive, specular, shininess, cameraPos, fog, fogColor, fogStart, fogEnd;
  } u{};
  GLint shadowLightVP = -1, uiScreen = -1, uiTex = -1;
  GLint uPaint = -1, uPaintColors = -1, uSheenDir = -1;
  struct {
    GLint on, mask, origin, size, height, specular, shininess;
  } um{};

  std::vector<GpuMesh> meshes;
  std::unordered_map<MeshParams, int, MeshParamsHash> meshIndex;

  GLuint instanceVbo = 0, shadowInstanceVbo = 0;
  size_t instanceCap = 0, shadowInstanceCap = 0;
  GLuint dynVao = 0, dynVbo = 0, dynEbo = 0;
  size_t dynVCap = 0, dynICap = 0;
  GLuint uiVao = 0, uiVbo = 0;
  size_t uiCap = 0;

  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
  int frameW = 0, frameH = 0;

  struct TexSlot {
    GLuint tex = 0;
    const Image* image = nullptr;
    uint64_t version = ~0ull;
    int w = 0, h = 0;
  };
  std::vector<TexSlot> textures;

  std::vector<std::pair<int, DrawPass>> passes;
  int nextPass = 1;
  GeometrySink sink;

  // Per-frame lists, kept for their capacity.
  std::vector<OpaqueItem> opaque;
  std::vector<BlendItem> blended;
  std::vector<DrawState> states;
  std::vector<Instance> instances;
  std::vector<std::pair<int, Instance>> casters;
  std::vector<float> uiVerts;

  // Mud trails baked into a ground mask, and the mask's texture.
  TrailLayer trails;
  GLuint maskTex = 0;
  int maskSize = 0;

  // Paint targets drawn over their surfaces this camera.
  struct PaintItem {
    int texture;
    Vec4 colors[4];
    int mesh;  // -1: the ground rectangle in quad
    DynamicVertex quad[4];
    DynRange range;
  };
  std::vector<PaintItem> paintItems;

  // Light for this frame.
  bool shadowsOn = false;
  Mat4 lightViewProj{1};
  float shadowTexel = 0.05f;

  explicit Impl(Platform& p) : platform(p) {}

  // World-space triangles of this camera (geometry batches, paint rectangles),
  // gathered into one buffer pair and sent before the camera's first draw: a
  // buffer written between draws makes some drivers finish the frame so far.
  std::vector<DynamicVertex> dynVerts;
  std::vector<uint32_t> dynIdx;
  std::vector<DynRange> batchRanges;

  DynRange addDynamic(const DynamicVertex* v, size_t nv, const uint32_t* idx, size_t ni) {
    DynRange r{dynIdx.size(), static_cast<GLsizei>(ni), static_cast<GLint>(dynVerts.size())};
    dynVerts.insert(dynVerts.end(), v, v + nv);
    dynIdx.insert(dynIdx.end(), idx, idx + ni);
    return r;
  }
  void uploadDynamic() {
    upload(dynVbo, GL_ARRAY_BUFFER, dynVerts.data(), dynVerts.size() * sizeof(DynamicVertex), dynVCap);
    upload(dynEbo, GL_ELEMENT_ARRAY_BUFFER, dynIdx.data(), dynIdx.size() * sizeof(uint32_t), dynICap);
  }
  void drawDynamic(const DynRange& r) {
    glBindVertexArray(dynVao);
    glVertexAttrib4f(4, 1, 0, 0, 0);
    glVertexAttrib4f(5, 0, 1, 0, 0);
    glVertexAttrib4f(6, 0, 0, 1, 0);
    glVertexAttrib4f(7, 0, 0, 0, 1);
    glVertexAttrib4f(8, 1, 1, 1, 1);
    glVertexAttrib4f(9, 0, 0, 0, 0);
    glDrawElementsBaseVertex(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(r.firstIndex * sizeof(uint32_t)), r.baseVertex);
  }

  // Sends what the trail layer changed since last frame to the mask texture.
  void uploadMask() {
    const Image& mk = trails.mask();
    if (mk.width <= 0) return;
    if (!maskTex) glGenTextures(1, &maskTex);
    glBindTexture(GL_TEXTURE_2D, maskTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TrailLayer::Rect d = trails.takeDirty();
    if (maskSize != mk.width) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mk.width, mk.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, mk.rgba.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      maskSize = mk.width;
    } else if (!d.empty()) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, mk.width);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, d.x0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, d.y0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, d.x0, d.y0, d.x1 - d.x0 + 1, d.y1 - d.y0 + 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      mk.rgba.data());
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    }
  }

  int stateIndex(const DrawState& s) {
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i] == s) return static_cast<int>(i);
    states.push_back(s);
    return static_cast<int>(states.size()) - 1;
  }

  void setupInstanceAttribs(GLuint vao) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int i = 4; i <= 9; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribDivisor(i, 1);
      glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), nullptr);
    }
  }

  void pointInstances(GLuint buffer, size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const size_t base = first * sizeof(Instance);
    for (int i = 0; i < 6; ++i)
      glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(base + static_cast<size_t>(i) * sizeof(Vec4)));
  }

  static void upload(GLuint buffer, GLenum target, const void* data, size_t bytes, size_t& cap) {
    glBindBuffer(target, buffer);
    // Orphans last frame's data. The new store is sized to this upload (in 64 KiB
    // steps), so one huge frame does not make every later small one pay for it.
    cap = std::max<size_t>(65536, (bytes + 65535) & ~size_t{65535});
    glBufferData(target, static_cast<GLsizeiptr>(cap), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  }

  GLuint texture(int id) {
    const Image* img = TextureStore::get(id);
    if (!img || img->width <= 0 || img->height <= 0 || img->rgba.size() < size_t(img->width) * img->height * 4) {
      if (id == 0) throw std::runtime_error("texture store has no white image");
      return texture(0);
    }
    if (static_cast<size_t>(id) >= textures.size()) textures.resize(id + 1);
    TexSlot& t = textures[id];
    if (t.image == img && t.version == img->version) return t.tex;
    if (!t.tex) glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.w != img->width || t.h != img->height)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    else
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img->width, img->height, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    GLint filter = img->linearFilter ? GL_LINEAR : GL_NEAREST;
    GLint wrap = img->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.image = img;
    t.version = img->version;
    t.w = img->width;
    t.h = img->height;
    return t.tex;
  }

  void ensureFrameTarget(int w, int h) {
    if (frameFbo && w == frameW && h == frameH) return;
    if (!frameFbo) {
      glGenFramebuffers(1, &frameFbo);
      glGenTextures(1, &frameColor);
      glGenRenderbuffers(1, &frameDepth);
    }
    frameW = w;
    frameH = h;
    glBindTexture(GL_TEXTURE_2D, frameColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("frame buffer is incomplete");
  }

  void ensureShadowTarget(int size) {
    if (shadowFbo && size == shadowSize) return;
    if (!shadowFbo) {
      glGenFramebuffers(1, &shadowFbo);
      glGenTextures(1, &shadowTex);
    }
    shadowSize = size;
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("shadow buffer is incomplete");
  }

  int meshFor(const MeshParams& params) {
    MeshParams key = params.normalised();
    if (auto it = meshIndex.find(key); it != meshIndex.end()) return it->second;
    MeshData d = buildMesh(key);
    GpuMesh g;
    std::vector<float> v;
    v.reserve(d.positions.size() * 8);
    for (size_t i = 0; i < d.positions.size(); ++i) {
      const Vec3 &p = d.positions[i], &n = d.normals[i];
      const Vec2& t = d.uvs[i];
      v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)),
                 d.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    setupInstanceAttribs(g.vao);
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(d.indices.size());
    g.center = (d.boundsMin + d.boundsMax) * 0.5f;
    g.radius = glm::length(d.boundsMax - d.boundsMin) * 0.5f;
    g.doubleSided = key.kind == MeshKind::Disc || key.kind == MeshKind::Plane || key.kind == MeshKind::Quad;
    meshes.push_back(g);
    int id = static_cast<int>(meshes.size()) - 1;
    meshIndex.emplace(key, id);
    return id;
  }

  int meshOf(MeshRenderer& r) {
    MeshParams p = r.params();
    auto& c = r.drawCache;
    if (c.renderer != serial || c.mesh < 0 || !(c.params == p)) {
      c.mesh = meshFor(p);
      c.params = p;
      c.renderer = serial;
    }
    return c.mesh;
  }

  static const Mat4& modelOf(MeshRenderer& r) {
    auto& c = r.drawCache;
    const Transform& t = r.transform();
    if (c.transformVersion != t.version()) {
      c.model = t.localToWorld();
      if (r.center != Vec3(0)) c.model = glm::translate(c.model, r.center);
      c.transformVersion = t.version();
    }
    return c.model;
  }
};

Renderer::Renderer(Platform& platform, const RendererOptions& options) : impl_(std::make_unique<Impl>(platform)) {
  if (!platform.hasWindow()) throw std::runtime_error("the renderer needs an open window with a GL context");
  Impl& m = *impl_;
  m.options = options;
  m.serial = ++g_serial;
  m.litProgram = link(shaders::kLitVertex, shaders::kLitFragment);
  m.shadowProgram = link(shaders::kShadowVertex, shaders::kShadowFragment);
  m.uiProgram = link(shaders::kUiVertex, shaders::kUiFragment);
  GLuint p = m.litProgram;
  auto L = [p](const char* n) { return glGetUniformLocation(p, n); };
  m.u = {L("uViewProj"),     L("uTiling"),     L("uTex"),     L("uShadowMap"),      L("uLightViewProj"),
         L("uLightDir"),     L("uLightColor"), L("uAmbient"), L("uShadowStrength"), L("uShadowTexel"),
         L("uShadowRadius"), L("uShadows"),    L("uUnlit"),   L("uReceiveShadows"), L("uSpecular"),
         L("uShininess"),    L("uCameraPos"),  L("uFog"),     L("uFogColor"),       L("uFogStart"),
         L("uFogEnd")};
  m.shadowLightVP = glGetUniformLocation(m.shadowProgram, "uLightViewProj");
  m.uiScreen = glGetUniformLocation(m.uiProgram, "uScreen");
  m.uiTex = glGetUniformLocation(m.uiProgram, "uTex");
  m.uPaint = glGetUniformLocation(m.litProgram, "uPaint");
  m.uSheenDir = glGetUniformLocation(m.litProgram, "uSheenDir");
  m.um = {L("uMaskOn"),     L("uMask"),         L("uMaskOrigin"),   L("uMaskSize"),
          L("uMaskHeight"), L("uMaskSpecular"), L("uMaskShininess")};
  m.uPaintColors = glGetUniformLocation(m.litProgram, "uPaintColors");
  glUseProgram(m.litProgram);
  glUniform1i(m.uPaint, 0);
  glUniform1i(m.um.on, 0);
  glUniform1i(m.um.mask, 2);
  glUniform1f(m.um.specular, effects::kMudSpecular);
  glUniform1f(m.um.shininess, effects::kMudShininess);
  glUniform1i(m.u.tex, 0);
  glUniform1i(m.u.shadowMap, 1);
  glUseProgram(m.uiProgram);
  glUniform1i(m.uiTex, 0);

  glGenBuffers(1, &m.instanceVbo);
  glGenBuffers(1, &m.shadowInstanceVbo);

  // Geometry batches: vertex colour at 3, instance attributes left at constants.
  glGenVertexArrays(1, &m.dynVao);
  glGenBuffers(1, &m.dynVbo);
  glGenBuffers(1, &m.dynEbo);
  glBindVertexArray(m.dynVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.dynVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.dynEbo);
  const GLsizei ds = sizeof(DynamicVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, color)));

  glGenVertexArrays(1, &m.uiVao);
  glGenBuffers(1, &m.uiVbo);
  glBindVertexArray(m.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
  const GLsizei us = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<const void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  m.ensureShadowTarget(std::max(256, options.shadowMapSize));
  g_current = this;
}

Renderer::~Renderer() {
  uninstall();
  Impl& m = *impl_;
  for (auto& g : m.meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
  }
  for (auto& t : m.textures)
    if (t.tex) glDeleteTextures(1, &t.tex);
  GLuint buffers[] = {m.instanceVbo, m.shadowInstanceVbo, m.dynVbo, m.dynEbo, m.uiVbo};
  glDeleteBuffers(5, buffers);
  GLuint vaos[] = {m.dynVao, m.uiVao};
  glDeleteVertexArrays(2, vaos);
  GLuint fbos[] = {m.shadowFbo, m.frameFbo};
  glDeleteFramebuffers(2, fbos);
  GLuint texs[] = {m.shadowTex, m.frameColor, m.maskTex};
  glDeleteTextures(3, texs);
  glDeleteRenderbuffers(1, &m.frameDepth);
  glDeleteProgram(m.litProgram);
  glDeleteProgram(m.shadowProgram);
  glDeleteProgram(m.uiProgram);
  if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::current() { return g_current; }

void Renderer::install(World& w) {
  uninstall();
  impl_->world = &w;
  impl_->drawHook = w.addHook(Phase::Draw, [this] { drawScene(); });
  impl_->overlayHook = w.addHook(Phase::AfterGUI, [this] { drawOverlay(); });
  FrameCapture::setProvider([this](Image& out) {
    const Impl& m = *impl_;
    if (!m.frameFbo || m.frameW <= 0 || m.frameH <= 0) return false;
    if (out.width != m.frameW || out.height != m.frameH) out.resize(m.frameW, m.frameH);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frameFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m.frameW, m.frameH, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, m.frameFbo);
    return true;
  });
}

void Renderer::uninstall() {
  if (!impl_->world) return;
  impl_->world->removeHook(impl_->drawHook);
  impl_->world->removeHook(impl_->overlayHook);
  impl_->world = nullptr;
  FrameCapture::clearProvider();
}

const TrailLayer& Renderer::trails() const { return impl_->trails; }

int Renderer::addPass(DrawPass pass) {
  impl_->passes.emplace_back(impl_->nextPass, std::move(pass));
  return impl_->nextPass++;
}

void Renderer::removePass(int id) {
  std::erase_if(impl_->passes, [id](const auto& p) { return p.first == id; });
}

int Renderer::meshFor(const MeshParams& params) {
  int id = impl_->meshFor(params);
  stats_.meshesCached = static_cast<int>(impl_->meshes.size());
  return id;
}

namespace {

// Fits an orthographic light box around the part of the main camera's view
// that shadows cover, snapped to whole texels so shadows do not crawl.
Mat4 fitLight(const Camera& cam, const Light& light, int mapSize, float& texelWorld) {
  float far = std::min(cam.farClip, std::max(light.shadowDistance, cam.nearClip + 1));
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  Vec3 corners[8];
  int k = 0;
  for (float d : {cam.nearClip, far})
    for (Vec2 s : {Vec2(0, 0), Vec2(w, 0), Vec2(0, h), Vec2(w, h)})
      corners[k++] = cam.screenToWorldPoint({s.x, s.y, d});
  Vec3 center(0);
  for (auto& c : corners) center += c;
  center /= 8.0f;
  float radius = 0;
  for (auto& c : corners) radius = std::max(radius, glm::length(c - center));
  radius = std::ceil(radius);
  Vec3 dir = math::normalized(light.direction());
  if (glm::length(dir) < 0.5f) dir = Vec3(0, -1, 0);
  Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 rot = glm::lookAtLH(Vec3(0), dir, up);
  Vec3 c = Vec3(rot * Vec4(center, 1));
  texelWorld = 2 * radius / static_cast<float>(mapSize);
  c.x = std::floor(c.x / texelWorld) * texelWorld;
  c.y = std::floor(c.y / texelWorld) * texelWorld;
  const float behind = 80;  // casters between the light and the view box
  Mat4 proj =
      glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - behind, c.z + radius);
  return proj * rot;
}

}  // namespace

void Renderer::drawScene() {
  Impl& m = *impl_;
  stats_ = {};
  const int W = std::max(1, Screen::width()), H = std::max(1, Screen::height());
  m.ensureFrameTarget(W, H);

  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);  // left-handed world: outward faces wind clockwise on screen

  m.trails.update();
  m.uploadMask();
  stats_.trailRebuilds = m.trails.rebuilds() - 1;

  const auto& renderers = MeshRenderer::all();
  const auto& cameras = Camera::all();
  const Camera* mainCam = Camera::main();
  if (!mainCam)
    for (const Camera* c : cameras)
      if (c->isActiveAndEnabled()) {
        mainCam = c;
        break;
      }

  // ---- Shadow map ----
  Light* light = Light::main();
  if (light && !light->isActiveAndEnabled()) light = nullptr;
  m.shadowsOn = light && light->shadows && light->shadowStrength > 0 && mainCam;
  if (m.shadowsOn) {
    m.lightViewProj = fitLight(*mainCam, *light, m.shadowSize, m.shadowTexel);
    Plane planes[6];
    frustumPlanes(m.lightViewProj, planes);
    m.casters.clear();
    for (MeshRenderer* r : renderers) {
      if (!r->castShadows || !r->isActiveAndEnabled()) continue;
      const Material& mat = r->drawnMaterial();
      if (mat.transparent || mat.unlit) continue;
      int mesh = m.meshOf(*r);
      const Mat4& model = Impl::modelOf(*r);
      const GpuMesh& g = m.meshes[mesh];
      if (!sphereVisible(planes, Vec3(model * Vec4(g.center, 1)), g.radius * maxScale(model))) continue;
      m.casters.push_back({mesh, Instance{model, Vec4(1), Vec4(0)}});
    }
    std::sort(m.casters.begin(), m.casters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m.instances.clear();
    for (auto& c : m.casters) m.instances.push_back(c.second);
    Impl::upload(m.shadowInstanceVbo, GL_ARRAY_BUFFER, m.instances.data(), m.instances.size() * sizeof(Instance),
                 m.shadowInstanceCap);
    glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
    glViewport(0, 0, m.shadowSize, m.shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(m.shadowProgram);
    glUniformMatrix4fv(m.shadowLightVP, 1, GL_FALSE, &m.lightViewProj[0][0]);
    for (size_t i = 0; i < m.casters.size();) {
      size_t j = i;
      while (j < m.casters.size() && m.casters[j].first == m.casters[i].first) ++j;
      const GpuMesh& g = m.meshes[m.casters[i].first];
      glBindVertexArray(g.vao);
      m.pointInstances(m.shadowInstanceVbo, i);
      glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats_.drawCalls;
      i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // ---- Cameras ----
  glBindFramebuffer(GL_FRAMEBUFFER, m.frameFbo);
  glViewport(0, 0, W, H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glUseProgram(m.litProgram);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m.shadowTex);
  const bool mudOn = m.trails.hasMask() && m.maskTex;
  if (mudOn) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, m.maskTex);
    const Vec2 o = m.trails.origin();
    glUniform2f(m.um.origin, o.x, o.y);
    glUniform1f(m.um.size, m.trails.size());
    glUniform1f(m.um.height, m.trails.height());
  }
  glActiveTexture(GL_TEXTURE0);
  glUniformMatrix4fv(m.u.lightViewProj, 1, GL_FALSE, &m.lightViewProj[0][0]);
  glUniform1i(m.u.shadows, m.shadowsOn ? 1 : 0);
  glUniform1f(m.u.shadowTexel, m.shadowTexel);
  Vec3 toLight = light ? -math::normalized(light->direction()) : Vec3(0, 1, 0);
  glUniform3fv(m.u.lightDir, 1, &toLight[0]);
  Vec3 lc = light ? rgb(light->color) * light->intensity : Vec3(0);
  glUniform3fv(m.u.lightColor, 1, &lc[0]);
  Vec3 amb = rgb(RenderSettings::ambient);
  glUniform3fv(m.u.ambient, 1, &amb[0]);
  glUniform1f(m.u.shadowStrength, light ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f);
  glUniform1f(m.u.shadowRadius, light ? light->shadowSoftness : 1.0f);
  glUniform1i(m.u.fog, RenderSettings::fog ? 1 : 0);
  Vec3 fc = rgb(RenderSettings::fogColor);
  glUniform3fv(m.u.fogColor, 1, &fc[0]);
  glUniform1f(m.u.fogStart, RenderSettings::fogStart);
  glUniform1f(m.u.fogEnd, RenderSettings::fogEnd);

  const std::vector<Camera*> cams = cameras;  // a pass could enable a camera
  for (const Camera* cam : cams) {
    if (!cam->isActiveAndEnabled()) continue;
    FrameView v;
    v.camera = cam;
    v.view = cam->view();
    v.projection = cam->projection();
    const Transform& ct = cam->transform();
    v.cameraPosition = ct.position();
    v.cameraRight = ct.right();
    v.cameraUp = ct.up();
    v.cameraForward = ct.forward();
    v.cullingMask = cam->cullingMask;
    v.width = W;
    v.height = H;
    const Mat4 viewProj = v.projection * v.view;
    Plane planes[6];
    frustumPlanes(viewProj, planes);

    if (cam->clearColor) {
      const Color& bg = cam->backgroundColor;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Gather mesh renderers.
    m.opaque.clear();
    m.blended.clear();
    m.states.clear();
    for (MeshRenderer* r : renderers) {
      if (!r->isActiveAndEnabled() || !onLayer(v.cullingMask, r->gameObject().layer)) continue;
      int mesh = m.meshOf(*r);
      const Mat4& model = Impl::modelOf(*r);
      const GpuMesh& g = m.meshes[mesh];
      Vec3 c = Vec3(model * Vec4(g.center, 1));
      if (!sphereVisible(planes, c, g.radius * maxScale(model))) {
        ++stats_.culled;
        continue;
      }
      const Material& mat = r->drawnMaterial();
      DrawState s{mat.textureId(), mat.unlit, r->receiveShadows, mat.specular, mat.shininess, mat.tiling};
      int si = m.stateIndex(s);
      Instance inst{model, rgba(mat.color), Vec4(rgb(mat.emission), 0)};
      if (mat.transparent) {
        m.blended.push_back({glm::dot(c - v.cameraPosition, c - v.cameraPosition), mesh, si, -1, inst});
      } else {
        m.opaque.push_back({(static_cast<uint64_t>(si) << 32) | static_cast<uint32_t>(mesh), mesh, inst});
      }
      ++stats_.meshRenderers;
    }

    // Geometry from sprites and draw passes.
    m.sink.reset();
    m.dynVerts.clear();
    m.dynIdx.clear();
    for (SpriteRenderer* s : SpriteRenderer::all()) {
      if (!s->isActiveAndEnabled() || !onLayer(v.cullingMask, s->gameObject().layer)) continue;
      const Transform& t = s->transform();
      Vec3 p = t.position(), sc = t.lossyScale();
      Vec3 ax, ay, n;
      if (s->mode == SpriteMode::Billboard) {
        ax = v.cameraRight * (s->size.x * sc.x * 0.5f);
        ay = v.cameraUp * (s->size.y * sc.y * 0.5f);
        n = -v.cameraForward;
      } else {
        ax = t.right() * (s->size.x * sc.x * 0.5f);
        ay = t.forward() * (s->size.y * sc.z * 0.5f);
        n = t.up();
        p += n * s->lift;
      }
      if (!sphereVisible(planes, p, glm::length(ax) + glm::length(ay))) continue;
      GeometryBatch& b = m.sink.batch(s->textureId(), BlendMode::Alpha, false);
      const Vec3 corners[4] = {p - ax - ay, p + ax - ay, p + ax + ay, p - ax + ay};
      GeometrySink::quad(b, corners, s->uvMin, s->uvMax, s->color, n);
      b.sortPoint = p;
      b.hasSortPoint = true;
    }
    for (auto& [id, pass] : m.passes) {
      try {
        pass(v, m.sink);
      } catch (const std::exception& e) {
        Log::warning(std::string("exception in a draw pass: ") + e.what());
      }
    }
    stats_.particles += effects::addParticles(v, m.sink);
    stats_.liveLineSegments += effects::addLiveLines(v, m.sink, m.trails);

    // Paint targets: over their ground rectangle, or over their own mesh.
    m.paintItems.clear();
    std::vector<Instance> paintInstances;
    for (PaintTarget* t : PaintTarget::active()) {
      if (!t->isActiveAndEnabled() || !t->image() || t->textureId() < 0 ||
          !onLayer(v.cullingMask, t->gameObject().layer))
        continue;
      Impl::PaintItem it{};
      it.texture = t->textureId();
      for (int k = 0; k < 4; ++k) it.colors[k] = rgba(t->channelColors[k]);
      it.mesh = -1;
      if (t->mapping == PaintMapping::GroundXZ) {
        const Vec3 c = t->transform().position() + Vec3(0, 0.01f, 0);
        const Vec2 h = t->areaSize * 0.5f;
        // Wound to face up (the lit shader flips the normal of faces seen from behind).
        const Vec3 corners[4] = {c + Vec3(-h.x, 0, -h.y), c + Vec3(-h.x, 0, h.y), c + Vec3(h.x, 0, h.y),
                                 c + Vec3(h.x, 0, -h.y)};
        const Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int k = 0; k < 4; ++k) it.quad[k] = {corners[k], {0, 1, 0}, uv[k], {1, 1, 1, 1}};
        static const uint32_t kQuadIdx[6] = {0, 1, 2, 0, 2, 3};
        it.range = m.addDynamic(it.quad, 4, kQuadIdx, 6);
      } else {
        auto* mr = t->getComponent<MeshRenderer>();
        if (!mr || !mr->isActiveAndEnabled()) continue;
        it.mesh = m.meshOf(*mr);
        paintInstances.push_back(Instance{Impl::modelOf(*mr), Vec4(1), Vec4(0)});
      }
      m.paintItems.push_back(it);
    }
    m.batchRanges.assign(m.sink.size(), DynRange{});
    for (size_t i = 0; i < m.sink.size(); ++i) {
      GeometryBatch& b = m.sink.at(i);
      if (b.indices.empty()) continue;
      m.batchRanges[i] = m.addDynamic(b.vertices.data(), b.vertices.size(), b.indices.data(), b.indices.size());
      if (!b.hasSortPoint) {
        Vec3 sum(0);
        for (auto& vx : b.vertices) sum += vx.position;
        b.sortPoint = sum / static_cast<float>(std::max<size_t>(1, b.vertices.size()));
      }
      Vec3 d = b.sortPoint - v.cameraPosition;
      m.blended.push_back({b.blend == BlendMode::Opaque ? -1.0f : glm::dot(d, d), -1, -1, static_cast<int>(i), {}});
    }

    std::sort(m.opaque.begin(), m.opaque.end(), [](const OpaqueItem& a, const OpaqueItem& b) { return a.key < b.key; });
    // Opaque batches (distance -1) go first, then blended far to near.
    std::stable_sort(m.blended.begin(), m.blended.end(), [](const BlendItem& a, const BlendItem& b) {
      bool ao = a.distance < 0, bo = b.distance < 0;
      if (ao != bo) return ao;
      return a.distance > b.distance;
    });
    m.instances.clear();
    for (auto& o : m.opaque) m.instances.push_back(o.inst);
    const size_t blendBase = m.instances.size();
    for (auto& b : m.blended) m.instances.push_back(b.inst);
    const size_t paintBase = m.instances.size();
    m.instances.insert(m.instances.end(), paintInstances.begin(), paintInstances.end());
    Impl::upload(m.instanceVbo, GL_ARRAY_BUFFER, m.instances.data(), m.instances.size() * sizeof(Instance),
                 m.instanceCap);
    m.uploadDynamic();

    glUniformMatrix4fv(m.u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(m.u.cameraPos, 1, &v.cameraPosition[0]);
    const Vec3 sheen =
        math::normalized(Vec3(v.cameraForward.x, std::fabs(v.cameraForward.y) + 0.2f, v.cameraForward.z));
    glUniform3fv(m.uSheenDir, 1, &sheen[0]);
    glVertexAttrib4f(3, 1, 1, 1, 1);

    int boundState = -1;
    bool cullOn = false;
    auto setCull = [&](bool on) {
      if (on == cullOn) return;
      cullOn = on;
      on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    };
    glDisable(GL_CULL_FACE);
    auto bindState = [&](int si) {
      if (si == boundState) return;
      boundState = si;
      const DrawState& s = m.states[si];
      glBindTexture(GL_TEXTURE_2D, m.texture(s.texture));
      glUniform1i(m.u.unlit, s.unlit ? 1 : 0);
      glUniform1i(m.u.receive, s.receiveShadows ? 1 : 0);
      glUniform1f(m.u.specular, s.specular);
      glUniform1f(m.u.shininess, std::max(1.0f, s.shininess));
      glUniform2f(m.u.tiling, s.tiling.x, s.tiling.y);
    };

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUniform1i(m.um.on, mudOn ? 1 : 0);  // the baked mud lies on the opaque ground
    for (size_t i = 0; i < m.opaque.size();) {
      size_t j = i;
      while (j < m.opaque.size() && m.opaque[j].key == m.opaque[i].key) ++j;
      const GpuMesh& g = m.meshes[m.opaque[i].mesh];
      bindState(static_cast<int>(m.opaque[i].key >> 32));
      setCull(!g.doubleSided);
      glBindVertexArray(g.vao);
      m.pointInstances(m.instanceVbo, i);
      glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats_.drawCalls;
      stats_.triangles += g.indexCount / 3 * static_cast<int>(j - i);
      i = j;
    }

    glUniform1i(m.um.on, 0);

    // Painted channels, just above their surfaces.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    setCull(false);
    boundState = -1;
    glUniform1i(m.u.unlit, 0);
    glUniform1i(m.u.receive, 1);
    glUniform1f(m.u.specular, effects::kMudSpecular);
    glUniform1f(m.u.shininess, effects::kMudShininess);
    glUniform2f(m.u.tiling, 1, 1);
    size_t paintMesh = 0;
    for (const Impl::PaintItem& it : m.paintItems) {
      glBindTexture(GL_TEXTURE_2D, m.texture(it.texture));
      glUniform1i(m.uPaint, 1);
      glUniform4fv(m.uPaintColors, 4, &it.colors[0][0]);
      if (it.mesh < 0) {
        m.drawDynamic(it.range);
        stats_.triangles += 2;
      } else {
        const GpuMesh& g = m.meshes[it.mesh];
        glBindVertexArray(g.vao);
        m.pointInstances(m.instanceVbo, paintBase + paintMesh++);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        stats_.triangles += g.indexCount / 3;
      }
      ++stats_.drawCalls;
    }
    glUniform1i(m.uPaint, 0);
    glDisable(GL_POLYGON_OFFSET_FILL);

    for (size_t k = 0; k < m.blended.size(); ++k) {
      const BlendItem& b = m.blended[k];
      if (b.mesh >= 0) {
        const GpuMesh& g = m.meshes[b.mesh];
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        bindState(b.state);
        setCull(!g.doubleSided);
        glBindVertexArray(g.vao);
        m.pointInstances(m.instanceVbo, blendBase + k);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        stats_.triangles += g.indexCount / 3;
      } else {
        const GeometryBatch& gb = m.sink.at(b.batch);
        if (gb.blend == BlendMode::Opaque) {
          glDisable(GL_BLEND);
        } else {
          glEnable(GL_BLEND);
          if (gb.blend == BlendMode::Additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
          else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        glDepthMask(gb.depthWrite ? GL_TRUE : GL_FALSE);
        setCull(false);
        boundState = -1;
        glBindTexture(GL_TEXTURE_2D, m.texture(gb.texture));
        glUniform1i(m.u.unlit, gb.lit ? 0 : 1);
        glUniform1i(m.u.receive, gb.lit ? 1 : 0);
        glUniform1f(m.u.specular, gb.lit ? gb.specular : 0.0f);
        glUniform1f(m.u.shininess, std::max(1.0f, gb.shininess));
        glUniform2f(m.u.tiling, 1, 1);
        m.drawDynamic(m.batchRanges[b.batch]);
        stats_.triangles += static_cast<int>(gb.indices.size() / 3);
      }
      ++stats_.drawCalls;
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  glBindVertexArray(0);
  stats_.meshesCached = static_cast<int>(m.meshes.size());
}

void Renderer::drawOverlay() {
  Impl& m = *impl_;
  const int W = std::max(1, Screen::width()), H = std::max(1, Screen::height());
  m.ensureFrameTarget(W, H);
  glBindFramebuffer(GL_FRAMEBUFFER, m.frameFbo);
  glViewport(0, 0, W, H);
  const auto& quads = DrawList2D::quads();
  if (!quads.empty()) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m.uiProgram);
    glUniform2f(m.uiScreen, static_cast<float>(W), static_cast<float>(H));
    glBindVertexArray(m.uiVao);
    m.uiVerts.clear();
    for (const Quad2D& q : quads) {
      Vec2 c = (q.min + q.max) * 0.5f, h = (q.max - q.min) * 0.5f;
      float a = q.rotation * math::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
      const Vec2 local[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
      const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
      Vec2 p[4];
      for (int i = 0; i < 4; ++i) p[i] = c + Vec2(local[i].x * cs - local[i].y * sn, local[i].x * sn + local[i].y * cs);
      for (int i : {0, 1, 2, 0, 2, 3})
        m.uiVerts.insert(m.uiVerts.end(),
                         {p[i].x, p[i].y, uv[i].x, uv[i].y, q.color.r, q.color.g, q.color.b, q.color.a});
    }
    Impl::upload(m.uiVbo, GL_ARRAY_BUFFER, m.uiVerts.data(), m.uiVerts.size() * sizeof(float), m.uiCap);
    // Runs of quads with one texture share a draw call; order is kept.
    for (size_t i = 0; i < quads.size();) {
      size_t j = i;
      while (j < quads.size() && quads[j].texture == quads[i].texture) ++j;
      glBindTexture(GL_TEXTURE_2D, m.texture(quads[i].texture));
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), static_cast<GLsizei>((j - i) * 6));
      ++stats_.drawCalls;
      i = j;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
  }
  // Copy to the window.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frameFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int dw = m.platform.drawableWidth(), dh = m.platform.drawableHeight();
  if (dw <= 0 || dh <= 0) dw = W, dh = H;
  glBlitFramebuffer(0, 0, W, H, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, (dw == W && dh == H) ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, m.frameFbo);
}

void Renderer::present() {
  drawOverlay();
  impl_->platform.swap();
}

Image Renderer::captureFrame() const {
  const Impl& m = *impl_;
  Image img;
  if (!m.frameFbo) return img;
  img.resize(m.frameW, m.frameH);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frameFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m.frameW, m.frameH, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, m.frameFbo);
  ++img.version;
  return img;
}

bool Renderer::saveScreenshot(const std::string& path) const { return writePng(path, captureFrame()); }

}  // namespace engine

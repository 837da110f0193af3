/*
 * Owns the GL objects that drawing needs and fills them from CPU data. Meshes are built on first
 * request and stay cached by id, while textures are sent again when their image or its version
 * changes. Streamed triangles follow a fixed order: clearDynamic, then addDynamic and
 * extendDynamic, then uploadDynamic, and only then drawDynamic. Many methods leave their vertex
 * array, buffer, texture or framebuffer bound, so callers must bind what they need next.
 * Construction, every GL call and destruction need the context current.
 */
#include "engine/render/gl_resources.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/render/ground_decals.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shaders.h"

namespace engine {

namespace {

// Throws with the driver's log when a shader or program did not build.
template <class GetStatus, class GetLog, class Delete>
void expectBuilt(GLuint obj, GLenum status, GetStatus getStatus, GetLog getLog, Delete del, const char* what) {
  GLint ok = 0;
  getStatus(obj, status, &ok);
  if (ok) return;
  char log[2048];
  getLog(obj, sizeof log, nullptr, log);
  // The log is read before this, since deleting the object discards it.
  del(obj);
  throw std::runtime_error(std::string(what) + log);
}

GLuint compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  // The driver joins the strings in order, so the header's text precedes the shader's. Its
  // argument is true on an OpenGL ES context.
  const char* parts[] = {shaders::header(!epoxy_is_desktop_gl()), src};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  expectBuilt(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, "shader does not compile: ");
  return s;
}

GLuint link(const char* vs, const char* fs) {
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // An attached shader is only marked for deletion here and goes away with its program, so the
  // link status can still be read below.
  glDeleteShader(v);
  glDeleteShader(f);
  expectBuilt(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram,
              "shader program does not link: ");
  return p;
}

void setTextureParams(GLint filter, GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

GlResources::GlResources(unsigned serial, int shadowMapSize) : serial_(serial) {
  // makeBuffers has to run before the first meshFor, which records instanceVbo in each mesh's
  // vertex array.
  makePrograms();
  makeBuffers();
  ensureShadowTarget(shadowMapSize);
}

GlResources::~GlResources() {
  for (auto& g : meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
  }
  for (auto& t : textures_)
    if (t.tex) glDeleteTextures(1, &t.tex);
  // Names that are still 0, such as those of a frame target never made, are ignored by the delete
  // calls.
  GLuint buffers[] = {instanceVbo, shadowInstanceVbo, dynVbo_, dynEbo_, bakedVbo_, bakedEbo_, uiVbo};
  glDeleteBuffers(7, buffers);
  GLuint vaos[] = {dynVao_, bakedVao_, uiVao};
  glDeleteVertexArrays(3, vaos);
  GLuint fbos[] = {shadowFbo, frameFbo, resolveFbo};
  // With one sample resolveFbo is the same object as frameFbo, so only the first two names are
  // deleted. That is why resolveFbo must stay last in the array.
  glDeleteFramebuffers(resolveFbo != frameFbo ? 3 : 2, fbos);
  GLuint texs[] = {shadowTex, frameColor, maskTex};
  glDeleteTextures(3, texs);
  GLuint rbs[] = {frameDepth, frameMsColor};
  glDeleteRenderbuffers(2, rbs);
  glDeleteProgram(litProgram);
  glDeleteProgram(shadowProgram);
  glDeleteProgram(uiProgram);
}

void GlResources::makePrograms() {
  litProgram = link(shaders::kLitVertex, shaders::kLitFragment);
  shadowProgram = link(shaders::kShadowVertex, shaders::kShadowFragment);
  uiProgram = link(shaders::kUiVertex, shaders::kUiFragment);
  GLuint p = litProgram;
  auto L = [p](const char* n) { return glGetUniformLocation(p, n); };
  // Filled by position: the names must follow the member order of LitUniforms, or a location lands
  // in the wrong field with no error. A name the linker dropped gives -1, which glUniform calls
  // ignore.
  u = {L("uViewProj"),     L("uTiling"),     L("uTex"),         L("uShadowMap"),      L("uLightViewProj"),
       L("uLightDir"),     L("uLightColor"), L("uAmbient"),     L("uShadowStrength"), L("uShadowTexel"),
       L("uShadowRadius"), L("uShadows"),    L("uUnlit"),       L("uReceiveShadows"), L("uSpecular"),
       L("uShininess"),    L("uCameraPos"),  L("uFog"),         L("uFogColor"),       L("uFogStart"),
       L("uFogEnd"),       L("uPaint"),      L("uPaintColors"), L("uSheenDir")};
  // Also by position, in the member order of DecalUniforms.
  ud = {L("uDecalOn"),        L("uDecalMask"),     L("uDecalOrigin"),    L("uDecalSize"), L("uDecalHeight"),
        L("uDecalTolerance"), L("uDecalSpecular"), L("uDecalShininess"), L("uDecalRamp"), L("uDecalRim"),
        L("uDecalShade"),     L("uDecalGeometry"), L("uDecalClip")};
  shadowLightVP = glGetUniformLocation(shadowProgram, "uLightViewProj");
  uiScreen = glGetUniformLocation(uiProgram, "uScreen");
  uiTex = glGetUniformLocation(uiProgram, "uTex");
  // glUniform1i writes to the program in use, so each program is made current before its defaults
  // are set. The lit samplers keep fixed units: 0 for the surface texture, 1 for the shadow map, 2
  // for the decal mask. Draw code has to bind to those units.
  glUseProgram(litProgram);
  glUniform1i(u.paint, 0);
  glUniform1i(ud.on, 0);
  glUniform1i(ud.geometry, 0);
  glUniform1i(ud.mask, 2);
  glUniform1i(u.tex, 0);
  glUniform1i(u.shadowMap, 1);
  glUseProgram(uiProgram);
  glUniform1i(uiTex, 0);
}

// Geometry in world space (batches, merged meshes): vertex colour at 3, instance
// attributes left at constants.
void GlResources::makeGeometryVao(GLuint& vao, GLuint& vbo, GLuint& ebo) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ebo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // This binding is stored in the vertex array, unlike the array buffer binding, so the vertex
  // array must already be bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  const GLsizei ds = sizeof(DynamicVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<const void*>(offsetof(DynamicVertex, color)));
}

void GlResources::makeBuffers() {
  glGenBuffers(1, &instanceVbo);
  glGenBuffers(1, &shadowInstanceVbo);

  makeGeometryVao(dynVao_, dynVbo_, dynEbo_);
  makeGeometryVao(bakedVao_, bakedVbo_, bakedEbo_);

  // Interface quads: position, uv, colour.
  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  // 2 + 2 + 4 floats make 32 bytes a vertex; data written to uiVbo must keep this layout.
  const GLsizei us = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<const void*>(4 * sizeof(float)));
  // Unbound so that a later element buffer binding cannot change the interface's vertex array.
  glBindVertexArray(0);
}

// ---- Meshes ----

int GlResources::meshFor(const MeshParams& params) {
  // Params that normalise to the same key share one mesh and one id.
  MeshParams key = params.normalised();
  if (auto it = meshIndex_.find(key); it != meshIndex_.end()) return it->second;
  MeshData d = buildMesh(key);
  GpuMesh g;
  std::vector<float> v;
  v.reserve(d.positions.size() * 8);
  for (size_t i = 0; i < d.positions.size(); ++i) {
    const Vec3 &p = d.positions[i], &n = d.normals[i];
    const Vec2& t = d.uvs[i];
    // Eight floats a vertex, matching the stride and the offsets 0, 3 and 6 below.
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
  }
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ebo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
  // This binds instanceVbo as the array buffer. Attributes 0 to 2 are not disturbed, because each
  // recorded g.vbo when its pointer was set.
  setupInstanceAttribs(g.vao);
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(d.indices.size());
  g.center = (d.boundsMin + d.boundsMax) * 0.5f;
  // Half the diagonal of the bounds, so the sphere reaches the box's corners: a 2 x 2 x 1 box has
  // a diagonal of 3 and a radius of 1.5.
  g.radius = glm::length(d.boundsMax - d.boundsMin) * 0.5f;
  // These flat kinds are marked so that they can be drawn from both sides.
  g.doubleSided = key.kind == MeshKind::Disc || key.kind == MeshKind::Plane || key.kind == MeshKind::Quad;
  // meshes and meshData grow together, so one id indexes both. No method here removes an entry,
  // which keeps ids valid for this object's lifetime.
  meshes.push_back(g);
  meshData.push_back(std::move(d));
  int id = static_cast<int>(meshes.size()) - 1;
  meshIndex_.emplace(key, id);
  return id;
}

int GlResources::meshOf(MeshRenderer& r) {
  MeshParams p = r.params();
  auto& c = r.drawCache;
  // A mesh id means something only in the GlResources that issued it, so a cache entry carrying
  // another serial is looked up again even when the params are equal.
  if (c.renderer != serial_ || c.mesh < 0 || !(c.params == p)) {
    c.mesh = meshFor(p);
    c.params = p;
    c.renderer = serial_;
  }
  return c.mesh;
}

const Mat4& GlResources::modelOf(MeshRenderer& r) {
  auto& c = r.drawCache;
  const Transform& t = r.transform();
  // The matrix is rebuilt only when the transform's version differs from the cached one. No serial
  // is checked, since the matrix depends on no GL object.
  if (c.transformVersion != t.version()) {
    c.model = t.localToWorld();
    // translate multiplies on the right, so center is an offset in the object's own space and is
    // rotated and scaled with it.
    if (r.center != Vec3(0)) c.model = glm::translate(c.model, r.center);
    c.transformVersion = t.version();
  }
  return c.model;
}

// ---- Streamed buffers ----

void GlResources::setupInstanceAttribs(GLuint vao) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // Slots 4 to 7 take the model's columns, 8 the colour and 9 the emission. Divisor 1 advances
  // them once per instance instead of once per vertex. The null offsets are placeholders:
  // pointInstances must set the real ones before an instanced draw.
  for (int i = 4; i <= 9; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
    glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), nullptr);
  }
}

// Moving the pointers does the work of a base instance, which OpenGL ES 3.0 draws lack. An
// Instance is 96 bytes, so with first = 10 the model starts at byte 960 and the emission at 1040.
// The mesh's vertex array must be bound.
void GlResources::pointInstances(GLuint buffer, size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const size_t base = first * sizeof(Instance);
  for (int i = 0; i < 6; ++i)
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + static_cast<size_t>(i) * sizeof(Vec4)));
}

// cap returns the size of the new store: 70,000 bytes give 131,072, and an empty upload gives
// 65,536. For an element buffer, bind the vertex array that owns it first.
void GlResources::upload(GLuint buffer, GLenum target, const void* data, size_t bytes, size_t& cap) {
  glBindBuffer(target, buffer);
  // Orphans last frame's data. The new store is sized to this upload (in 64 KiB
  // steps), so one huge frame does not make every later small one pay for it.
  cap = std::max<size_t>(65536, (bytes + 65535) & ~size_t{65535});
  glBufferData(target, static_cast<GLsizeiptr>(cap), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void GlResources::clearDynamic() {
  // Ranges handed out earlier must not be drawn after new triangles are uploaded, as their index
  // positions are reused.
  dynVerts_.clear();
  dynIdx_.clear();
}

DynRange GlResources::addDynamic(const DynamicVertex* v, size_t nv, const uint32_t* idx, size_t ni) {
  // Indices are stored already offset to this range's vertices: OpenGL ES 3.0 has no base-vertex draw.
  DynRange r{dynIdx_.size(), static_cast<GLsizei>(ni)};
  // With 100 vertices already stored, a caller's index 2 is stored as 102.
  const auto base = static_cast<uint32_t>(dynVerts_.size());
  dynVerts_.insert(dynVerts_.end(), v, v + nv);
  for (size_t i = 0; i < ni; ++i) dynIdx_.push_back(idx[i] + base);
  return r;
}

// The indices go to the end of dynIdx_, so r stays one unbroken run only if no other range was
// added after it. The new indices count from this call's own vertices, not from r's first ones.
void GlResources::extendDynamic(DynRange& r, const DynamicVertex* v, size_t nv, const uint32_t* idx, size_t ni) {
  const auto base = static_cast<uint32_t>(dynVerts_.size());
  dynVerts_.insert(dynVerts_.end(), v, v + nv);
  for (size_t i = 0; i < ni; ++i) dynIdx_.push_back(idx[i] + base);
  r.count += static_cast<GLsizei>(ni);
}

void GlResources::uploadDynamic() {
  // The index buffer binding belongs to the bound vertex array: bind the one it is for.
  glBindVertexArray(dynVao_);
  upload(dynVbo_, GL_ARRAY_BUFFER, dynVerts_.data(), dynVerts_.size() * sizeof(DynamicVertex), dynVCap_);
  upload(dynEbo_, GL_ELEMENT_ARRAY_BUFFER, dynIdx_.data(), dynIdx_.size() * sizeof(uint32_t), dynICap_);
}

void GlResources::drawDynamic(const DynRange& r, const Vec4& emission) { drawRange(dynVao_, r, emission); }

// Replaces both stores whole, so ranges into the previous baked geometry no longer apply. The
// vertex array is bound first because it holds the index buffer binding.
void GlResources::uploadBaked(const std::vector<DynamicVertex>& v, const std::vector<uint32_t>& idx) {
  glBindVertexArray(bakedVao_);
  glBindBuffer(GL_ARRAY_BUFFER, bakedVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(DynamicVertex)), v.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bakedEbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
               GL_STATIC_DRAW);
}

void GlResources::drawBaked(const DynRange& r, const Vec4& emission) { drawRange(bakedVao_, r, emission); }

void GlResources::drawRange(GLuint vao, const DynRange& r, const Vec4& emission) {
  glBindVertexArray(vao);
  // Arrays 4 to 9 are disabled in these vertex arrays, so the shader reads these constants for
  // each vertex. They are context state, not part of the vertex array, and are therefore set
  // before each draw.
  glVertexAttrib4f(4, 1, 0, 0, 0);
  glVertexAttrib4f(5, 0, 1, 0, 0);
  glVertexAttrib4f(6, 0, 0, 1, 0);
  glVertexAttrib4f(7, 0, 0, 0, 1);
  glVertexAttrib4f(8, 1, 1, 1, 1);
  glVertexAttrib4fv(9, &emission[0]);
  glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(r.firstIndex * sizeof(uint32_t)));
}

// ---- Textures ----

GLuint GlResources::texture(int id) {
  const Image* img = TextureStore::get(id);
  if (!img || img->width <= 0 || img->height <= 0 || img->rgba.size() < size_t(img->width) * img->height * 4) {
    // Id 0 is itself the fallback, so without this throw the call below would recurse without end.
    if (id == 0) throw std::runtime_error("texture store has no white image");
    return texture(0);
  }
  // Grown before t is taken, because a resize may move the slots and leave the reference dangling.
  if (static_cast<size_t>(id) >= textures_.size()) textures_.resize(id + 1);
  TexSlot& t = textures_[id];
  // The pointer is compared as well as the version, since a different image could carry the same
  // version number. This path binds nothing, so the caller must bind the returned name itself.
  if (t.image == img && t.version == img->version) return t.tex;
  if (!t.tex) glGenTextures(1, &t.tex);
  glBindTexture(GL_TEXTURE_2D, t.tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Storage is allocated only when the size changes; otherwise the pixels are overwritten in
  // place. A new slot has size 0 x 0 and so always allocates.
  if (t.w != img->width || t.h != img->height)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img->width, img->height, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
  setTextureParams(img->linearFilter ? GL_LINEAR : GL_NEAREST, img->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  t.image = img;
  t.version = img->version;
  t.w = img->width;
  t.h = img->height;
  return t.tex;
}

void GlResources::dropReleasedTextures() {
  // The release count serves as a cheap test that skips the scan on calls where nothing was
  // released.
  if (releasesSeen_ == TextureStore::releases()) return;
  releasesSeen_ = TextureStore::releases();
  // Starts at 1 because id 0 is the white image that other ids fall back to.
  for (size_t id = 1; id < textures_.size(); ++id) {
    TexSlot& t = textures_[id];
    if (t.tex && !TextureStore::get(static_cast<int>(id))) {
      glDeleteTextures(1, &t.tex);
      // Resetting the slot also forgets the image pointer and version, so an id used again is
      // uploaded afresh.
      t = TexSlot{};
    }
  }
}

void GlResources::uploadMask(GroundDecalLayer& layer) {
  const Image& mk = layer.mask();
  if (mk.width <= 0) return;
  if (!maskTex) glGenTextures(1, &maskTex);
  glBindTexture(GL_TEXTURE_2D, maskTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A new size sends the whole mask, which already contains any dirty rectangles.
  if (maskSize_ != mk.width) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mk.width, mk.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, mk.rgba.data());
    setTextureParams(GL_LINEAR, GL_CLAMP_TO_EDGE);
    maskSize_ = mk.width;
  } else if (!layer.dirty().empty()) {
    // The row length and skips let GL pick a rectangle out of the full image without a copy.
    // Rectangle edges are inclusive: x0 = 3 and x1 = 5 send 3 columns.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, mk.width);
    for (const GroundDecalLayer::Rect& d : layer.dirty()) {
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, d.x0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, d.y0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, d.x0, d.y0, d.x1 - d.x0 + 1, d.y1 - d.y0 + 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      mk.rgba.data());
    }
    // Unpack settings belong to the context, so left in place they would make the next texture
    // upload read the wrong pixels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  }
  // Cleared after either path, or the same rectangles would be sent again next time.
  layer.clearDirty();
}

// ---- Targets ----

void GlResources::ensureFrameTarget(int w, int h) {
  if (frameFbo && w == frameW && h == frameH) return;
  if (!frameFbo) {
    GLint most = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Settled once, when the objects are first made, because the sample count decides whether a
    // separate resolve target exists.
    frameSamples = std::clamp(frameSamples, 1, std::max(1, most));
    glGenFramebuffers(1, &frameFbo);
    glGenTextures(1, &frameColor);
    glGenRenderbuffers(1, &frameDepth);
    if (frameSamples > 1) {
      glGenRenderbuffers(1, &frameMsColor);
      glGenFramebuffers(1, &resolveFbo);
    } else {
      resolveFbo = frameFbo;
    }
  }
  frameW = w;
  frameH = h;
  // New storage has no defined contents, so an earlier resolve no longer counts.
  frameResolved = false;
  glBindTexture(GL_TEXTURE_2D, frameColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // With one sample this binds frameFbo itself, and it stays bound for the depth attachment below.
  // With more, the branch below switches to frameFbo first.
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
  if (frameSamples > 1) {
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("frame resolve buffer is incomplete");
    glBindRenderbuffer(GL_RENDERBUFFER, frameMsColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, frameSamples, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameMsColor);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
  // Depth must have as many samples as colour, or the framebuffer is incomplete. Zero samples
  // gives plain storage, which matches the texture used when frameSamples is 1.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, frameSamples > 1 ? frameSamples : 0, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("frame buffer is incomplete");
}

GLuint GlResources::resolveFrame() {
  // Code that draws into the frame again has to reset frameResolved, or the older picture is
  // returned.
  if (resolveFbo != frameFbo && !frameResolved) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    // Source and destination rectangles are identical, as a multisample resolve in OpenGL ES
    // requires. Depth is not copied.
    glBlitFramebuffer(0, 0, frameW, frameH, 0, 0, frameW, frameH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Puts both the read and draw bindings back on the frame, so later drawing does not land in
    // the resolve target.
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
  }
  frameResolved = true;
  return resolveFbo;
}

void GlResources::ensureShadowTarget(int size) {
  // Only a change of size allocates again. The texture and framebuffer names are kept, but the old
  // depths are lost.
  if (shadowFbo && size == shadowSize) return;
  if (!shadowFbo) {
    glGenFramebuffers(1, &shadowFbo);
    glGenTextures(1, &shadowTex);
  }
  shadowSize = size;
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  // Both GL profiles take this format (OpenGL ES 3.0 wants unsigned ints for 24-bit depth).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // The lit shader treats points outside the map as lit, so no border colour is needed.
  setTextureParams(GL_LINEAR, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns the result of testing a reference depth against the
  // stored one. LEQUAL passes for points no farther from the light than the stored surface.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  // A depth-only target has no colour attachment, so drawing and reading colour are both switched
  // off; some desktop drivers otherwise report it incomplete. These settings belong to shadowFbo,
  // which stays bound on return.
  const GLenum noColour = GL_NONE;
  glDrawBuffers(1, &noColour);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("shadow buffer is incomplete");
}

}  // namespace engine

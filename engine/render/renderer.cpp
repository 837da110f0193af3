// The renderer: its life on a world and the order of a frame's stages. The
// stages themselves are in shadow_pass.cpp, scene_pass.cpp and overlay_pass.cpp;
// what they draw with is in gl_resources.cpp.
#include "engine/render/renderer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/camera.h"
#include "engine/core/draw2d.h"
#include "engine/core/frame_capture.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer_impl.h"

namespace engine {

namespace {

Renderer* g_current = nullptr;
// Raised before each renderer is built, so the first gets 1 and a later one does not take over its
// number.
unsigned g_serial = 0;

// Reads the resolved frame into out (resized to fit); false when nothing was drawn yet.
bool readFrame(GlResources& gl, Image& out) {
  if (!gl.frameFbo || gl.frameW <= 0 || gl.frameH <= 0) return false;
  // An image that already has the frame's size keeps its storage, so repeated captures need not
  // reallocate.
  if (out.width != gl.frameW || out.height != gl.frameH) out.resize(gl.frameW, gl.frameH);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.resolveFrame());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // OpenGL returns the bottom row first, which is also how Image stores its rows, so nothing is
  // flipped here.
  glReadPixels(0, 0, gl.frameW, gl.frameH, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // Restores the frame as the target for both reading and drawing, since the read binding was
  // changed above.
  glBindFramebuffer(GL_FRAMEBUFFER, gl.frameFbo);
  return true;
}

// The camera the shadows fit: the main camera, else the first enabled one.
const Camera* shadowCamera() {
  if (const Camera* c = Camera::main()) return c;
  for (const Camera* c : Camera::all())
    if (c->isActiveAndEnabled()) return c;
  // With no enabled camera the result is null, and drawScene() then leaves shadows off.
  return nullptr;
}

}  // namespace

Renderer::Impl::Impl(Platform& p, const RendererOptions& o, unsigned serial)
    : platform(p), options(o), gl(serial, std::max(256, o.shadowMapSize)) {
  gl.frameSamples = std::max(1, o.samples);
}

Renderer::Renderer(Platform& platform, const RendererOptions& options) {
  // Thrown before any GL object is made and before g_current changes, so a failed construction
  // leaves the current renderer in place.
  if (!platform.hasWindow()) throw std::runtime_error("the renderer needs an open window with a GL context");
  impl_ = std::make_unique<Impl>(platform, options, ++g_serial);
  g_current = this;
}

Renderer::~Renderer() {
  // Must come before impl_ is released: uninstall() reads the world and hook ids from it, and the
  // hooks call back into this renderer.
  uninstall();
  impl_.reset();
  // A newer renderer may have taken over, and destroying an older one must not clear it.
  // Destroying the newest does not bring the older one back.
  if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::current() { return g_current; }

void Renderer::install(World& w) {
  // A renderer serves one world at a time, so installing again moves it and leaves no duplicate
  // hooks behind.
  uninstall();
  impl_->world = &w;
  DrawList2D::setDrawn(w, true);
  impl_->drawHook = w.addHook(Phase::Draw, [this] { drawScene(); });
  impl_->overlayHook = w.addHook(Phase::AfterGUI, [this] { drawOverlay(); });
  FrameCapture::setProvider([this](Image& out) { return readFrame(impl_->gl, out); });
}

void Renderer::uninstall() {
  // Without a world this does nothing, so install() and the destructor can call it
  // unconditionally. An installed world must still be alive here, because its hooks are removed
  // through it.
  if (!impl_->world) return;
  impl_->world->removeHook(impl_->drawHook);
  impl_->world->removeHook(impl_->overlayHook);
  DrawList2D::setDrawn(*impl_->world, false);
  impl_->world = nullptr;
  FrameCapture::clearProvider();
}

const RenderStats& Renderer::stats() const { return impl_->stats; }

const GroundDecalLayer& Renderer::groundDecals() const { return impl_->decals; }

void Renderer::setGroundDecalLook(const GroundDecalLook& look) { impl_->decals.setLook(look); }

int Renderer::addPass(DrawPass pass) {
  impl_->passes.emplace_back(impl_->nextPass, std::move(pass));
  // Ids count upwards and are not handed out again after removePass(), so an old id cannot remove
  // a newer pass.
  return impl_->nextPass++;
}

void Renderer::removePass(int id) {
  std::erase_if(impl_->passes, [id](const auto& p) { return p.first == id; });
}

int Renderer::meshFor(const MeshParams& params) {
  int id = impl_->gl.meshFor(params);
  impl_->stats.meshesCached = static_cast<int>(impl_->gl.meshes.size());
  return id;
}

void Renderer::drawScene() { impl_->drawScene(); }

void Renderer::drawOverlay() { impl_->drawOverlay(); }

void Renderer::setFrameHook(std::function<void()> hook) { impl_->frameHook = std::move(hook); }

void Renderer::present() {
  impl_->copyToWindow();
  impl_->platform.swap();
}

Image Renderer::captureFrame() const {
  Image img;
  // The version rises only when pixels were read; before the first frame the image is returned as
  // constructed.
  if (readFrame(impl_->gl, img)) ++img.version;
  return img;
}

bool Renderer::saveScreenshot(const std::string& path) const { return writePng(path, captureFrame()); }

// One frame of 3D: the ground decals catch up, the shadow map, then every enabled camera by depth.
void Renderer::Impl::drawScene() {
  // Clears the counts for the new frame. drawOverlay() adds its draw calls afterwards, so it has
  // to run after this.
  stats = {};
  const int W = std::max(1, Screen::width()), H = std::max(1, Screen::height());
  gl.ensureFrameTarget(W, H);

  // State is set afresh because the overlay, a pass or a frame hook may have changed it. The clear
  // below also depends on it: a scissor would limit it, and a closed depth mask would stop it
  // clearing depth.
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);  // left-handed world: outward faces wind clockwise on screen

  decals.update();
  gl.uploadMask(decals);
  stats.decalRebuilds = decals.rebuilds() - 1;

  baked.update(gl, gl.serial());
  stats.staticBakes = baked.bakes();

  Light* l = Light::main();
  // Only the front light is considered; if it is inactive, the frame has no directional light even
  // when others are listed.
  if (l && !l->isActiveAndEnabled()) l = nullptr;
  const Camera* mainCam = shadowCamera();
  // The light and camera are dereferenced for the shadow pass, so both must exist before shadowsOn
  // can be true.
  shadowsOn = l && l->shadows && l->shadowStrength > 0 && mainCam;
  if (shadowsOn) drawShadows(*mainCam, *l);

  // Bound again here because the shadow map is drawn in between, and the clear must reach the
  // frame.
  glBindFramebuffer(GL_FRAMEBUFFER, gl.frameFbo);
  gl.frameResolved = false;
  glViewport(0, 0, W, H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const bool maskOn = decals.hasMask() && gl.maskTex;
  setFrameUniforms(l, maskOn);

  cameras.assign(Camera::all().begin(), Camera::all().end());  // a pass could enable a camera
  // Each camera is checked at its turn, so one disabled by an earlier camera's pass is skipped.
  // The copied list holds plain pointers, so a pass must not destroy a camera still waiting in it.
  for (const Camera* cam : cameras)
    if (cam->isActiveAndEnabled()) drawCamera(*cam, W, H, maskOn);
  glBindVertexArray(0);
  // Counted again at the end, since drawing may have added meshes to the cache.
  stats.meshesCached = static_cast<int>(gl.meshes.size());
}

}  // namespace engine

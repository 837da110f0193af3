// The overlay pass: the 2D draw list (the interface and immediate-mode labels)
// over the 3D frame, in list order, then the copy of the frame to the window.
#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/draw2d.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer_impl.h"

namespace engine {

namespace {

// Six vertices (two triangles) of a rotated quad: position, uv, colour.
void appendQuad(std::vector<float>& out, const Quad2D& q) {
  Vec2 c = (q.min + q.max) * 0.5f, h = (q.max - q.min) * 0.5f;
  float a = q.rotation * math::kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
  const Vec2 local[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
  Vec2 p[4];
  for (int i = 0; i < 4; ++i) p[i] = c + Vec2(local[i].x * cs - local[i].y * sn, local[i].x * sn + local[i].y * cs);
  for (int i : {0, 1, 2, 0, 2, 3})
    out.insert(out.end(), {p[i].x, p[i].y, uv[i].x, uv[i].y, q.color.r, q.color.g, q.color.b, q.color.a});
}

}  // namespace

void Renderer::Impl::drawOverlay() {
  const int W = std::max(1, Screen::width()), H = std::max(1, Screen::height());
  gl.ensureFrameTarget(W, H);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.frameFbo);
  gl.frameResolved = false;
  glViewport(0, 0, W, H);
  const auto& quads = DrawList2D::quads();
  if (!quads.empty()) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gl.uiProgram);
    glUniform2f(gl.uiScreen, static_cast<float>(W), static_cast<float>(H));
    glBindVertexArray(gl.uiVao);
    uiVerts.clear();
    for (const Quad2D& q : quads) appendQuad(uiVerts, q);
    GlResources::upload(gl.uiVbo, GL_ARRAY_BUFFER, uiVerts.data(), uiVerts.size() * sizeof(float), gl.uiCap);
    // Runs of quads with one texture share a draw call; order is kept.
    for (size_t i = 0; i < quads.size();) {
      size_t j = i;
      while (j < quads.size() && quads[j].texture == quads[i].texture) ++j;
      glBindTexture(GL_TEXTURE_2D, gl.texture(quads[i].texture));
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), static_cast<GLsizei>((j - i) * 6));
      ++stats.drawCalls;
      i = j;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
  }
  // A tool's own drawing (a debug overlay) goes over the interface, so screenshots show it.
  if (frameHook) {
    frameHook();
    glBindFramebuffer(GL_FRAMEBUFFER, gl.frameFbo);
    glViewport(0, 0, W, H);
  }
  copyToWindow();
}

// The frame as drawn, resolved, onto the window.
void Renderer::Impl::copyToWindow() {
  if (!gl.frameFbo) return;
  const int W = gl.frameW, H = gl.frameH;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.resolveFrame());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int dw = platform.drawableWidth(), dh = platform.drawableHeight();
  if (dw <= 0 || dh <= 0) dw = W, dh = H;
  glBlitFramebuffer(0, 0, W, H, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, (dw == W && dh == H) ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.frameFbo);
}

}  // namespace engine

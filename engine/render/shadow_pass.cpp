// The shadow pass: the depth of every shadow caster inside the light's box into
// the shadow map: long runs of one mesh instanced, the rest as one merged batch.
#include <algorithm>

#include "engine/core/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer_impl.h"

namespace engine {

// Gathers and groups the casters and uploads their data first, then draws up to three kinds of
// geometry into one depth map: instanced runs, the merged batch and the baked casters.
void Renderer::Impl::drawShadows(const Camera& mainCam, const Light& l) {
  light = fitLight(mainCam, l, gl.shadowSize);
  Plane planes[6];
  frustumPlanes(light.viewProj, planes);
  casters.clear();
  for (MeshRenderer* r : MeshRenderer::all()) {
    // A renderer held by a baked batch is left out because drawBaked at the end covers it, so the
    // static batches must be updated before this pass.
    if (!r->castShadows || !r->isActiveAndEnabled() || baked.holds(*r)) continue;
    const Material& mat = r->drawnMaterial();
    if (mat.transparent || mat.unlit) continue;
    int mesh = gl.meshOf(*r);
    const Mat4& model = GlResources::modelOf(*r);
    const GpuMesh& g = gl.meshes[mesh];
    if (!sphereVisible(planes, Vec3(model * Vec4(g.center, 1)), g.radius * maxScale(model))) continue;
    casters.push_back({mesh, Instance{model, Vec4(1), Vec4(0)}});
  }
  // The run scan below needs equal meshes side by side; the order within one mesh does not matter
  // to depth.
  std::sort(casters.begin(), casters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  instances.clear();
  merger.clear();
  runs.clear();
  // With instancedRunMin 3, meshes 2 2 2 5 give the run {2, 0, 3}, and the lone caster of mesh 5
  // goes to the merger.
  for (size_t i = 0; i < casters.size();) {
    size_t j = i;
    while (j < casters.size() && casters[j].first == casters[i].first) ++j;
    if (j - i >= static_cast<size_t>(options.instancedRunMin)) {
      runs.push_back({casters[i].first, instances.size(), j - i});
      for (size_t k = i; k < j; ++k) instances.push_back(casters[k].second);
    } else {
      // Every caster is added with the same state, so batch 0 is the one that is uploaded and
      // drawn below.
      for (size_t k = i; k < j; ++k) merger.add(0, false, casters[k].second, gl.meshData[casters[k].first]);
    }
    i = j;
  }
  GlResources::upload(gl.shadowInstanceVbo, GL_ARRAY_BUFFER, instances.data(), instances.size() * sizeof(Instance),
                      gl.shadowInstanceCap);
  gl.clearDynamic();
  if (merger.size()) {
    MergedBatch& m = merger.at(0);
    m.range = gl.addDynamic(m.vertices.data(), m.vertices.size(), m.indices.data(), m.indices.size());
  }
  gl.uploadDynamic();

  glBindFramebuffer(GL_FRAMEBUFFER, gl.shadowFbo);
  glViewport(0, 0, gl.shadowSize, gl.shadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the light, which keeps lit surfaces from shadowing
  // themselves.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(gl.shadowProgram);
  glUniformMatrix4fv(gl.shadowLightVP, 1, GL_FALSE, &light.viewProj[0][0]);
  for (const CasterRun& run : runs) {
    const GpuMesh& g = gl.meshes[run.mesh];
    glBindVertexArray(g.vao);
    // OpenGL ES 3.0 has no base-instance draw, so the instance attributes are pointed at the run's
    // first instance instead.
    gl.pointInstances(gl.shadowInstanceVbo, run.first);
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.count));
    ++stats.drawCalls;
  }
  if (merger.size()) {
    gl.drawDynamic(merger.at(0).range);
    ++stats.drawCalls;
  }
  if (baked.shadowCasters().count > 0) {
    gl.drawBaked(baked.shadowCasters());
    ++stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace engine

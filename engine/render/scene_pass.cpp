// The scene pass of one camera: gathers what the camera sees (mesh renderers,
// sprites, draw passes, effects, paint targets), sorts it, sends it in one
// upload, and draws opaque meshes by state, then painted channels, then
// geometry batches and blended meshes far to near.
#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/log.h"
#include "engine/fx/texture_paint.h"
#include "engine/render/effects.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer_impl.h"

namespace engine {

namespace {

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
Vec4 rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Copies the camera's matrices, axes and mask once, so each gathering step of this pass works from
// the same values. The view also keeps a pointer to the camera and must not outlive it.
FrameView viewOf(const Camera& cam, int width, int height) {
  FrameView v;
  v.camera = &cam;
  v.view = cam.view();
  v.projection = cam.projection();
  const Transform& ct = cam.transform();
  v.cameraPosition = ct.position();
  v.cameraRight = ct.right();
  v.cameraUp = ct.up();
  v.cameraForward = ct.forward();
  v.cullingMask = cam.cullingMask;
  v.width = width;
  v.height = height;
  return v;
}

// Alpha has its own factors. Additive leaves the target's alpha as it was, while alpha blending
// builds up coverage: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
void setBlend(BlendMode mode) {
  if (mode == BlendMode::Opaque) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  if (mode == BlendMode::Additive)
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

// Light, fog, the shadow map and the ground decals: the same for every camera of a frame.
void Renderer::Impl::setFrameUniforms(const Light* l, bool maskOn) {
  // glUniform calls write to the program in use, so the lit program is bound before any of them.
  // drawCamera does not bind it again and relies on this call having come first.
  const LitUniforms& u = gl.u;
  glUseProgram(gl.litProgram);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gl.shadowTex);
  if (maskOn) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, gl.maskTex);
    const Vec2 o = decals.origin();
    const GroundDecalLook& look = decals.look();
    glUniform2f(gl.ud.origin, o.x, o.y);
    glUniform1f(gl.ud.size, decals.size());
    glUniform1f(gl.ud.height, decals.height());
    glUniform1f(gl.ud.tolerance, look.heightTolerance);
    glUniform1f(gl.ud.specular, look.specular);
    glUniform1f(gl.ud.shininess, look.shininess);
    glUniform1f(gl.ud.ramp, decals.rampPixels());
  } else {
    glUniform1f(gl.ud.size, 0);  // flat strips drawn as geometry find no mask under them
  }
  // Set with or without a mask, because strips drawn as geometry are shaded with the same rim and
  // wet look.
  const GroundDecalLook& look = decals.look();
  glUniform1f(gl.ud.rim, look.rimWidth);
  glUniform3f(gl.ud.shade, look.wetCore, look.rimLight, look.noise);
  // Back to unit 0: the later texture binds of this pass go to the active unit and would otherwise
  // replace the shadow map or the mask.
  glActiveTexture(GL_TEXTURE0);
  glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, &light.viewProj[0][0]);
  glUniform1i(u.shadows, shadowsOn ? 1 : 0);
  glUniform1f(u.shadowTexel, light.texelWorld);
  // The shader wants the direction towards the light, hence the minus. Without a light it gets
  // straight up and a black colour, which leaves a valid unit vector and only ambient light.
  Vec3 toLight = l ? -math::normalized(l->direction()) : Vec3(0, 1, 0);
  glUniform3fv(u.lightDir, 1, &toLight[0]);
  Vec3 lc = l ? rgb(l->color) * l->intensity : Vec3(0);
  glUniform3fv(u.lightColor, 1, &lc[0]);
  Vec3 amb = rgb(RenderSettings::ambient);
  glUniform3fv(u.ambient, 1, &amb[0]);
  // The shader scales direct light by 1 - strength * (1 - lit). A strength of 1.5 in full shadow
  // would give -0.5, so it is held between 0 and 1.
  glUniform1f(u.shadowStrength, l ? std::clamp(l->shadowStrength, 0.0f, 1.0f) : 0.0f);
  glUniform1f(u.shadowRadius, l ? l->shadowSoftness : 1.0f);
  glUniform1i(u.fog, RenderSettings::fog ? 1 : 0);
  Vec3 fc = rgb(RenderSettings::fogColor);
  glUniform3fv(u.fogColor, 1, &fc[0]);
  glUniform1f(u.fogStart, RenderSettings::fogStart);
  glUniform1f(u.fogEnd, RenderSettings::fogEnd);
}

// Everything is gathered and sorted before the single upload, and drawing starts after it, because
// the positions of instances and streamed ranges are settled only by the sort. setFrameUniforms
// has to run before this for the frame.
void Renderer::Impl::drawCamera(const Camera& cam, int width, int height, bool maskOn) {
  const FrameView v = viewOf(cam, width, height);
  const Mat4 viewProj = v.projection * v.view;
  Plane planes[6];
  frustumPlanes(viewProj, planes);

  // A camera that does not clear colour still clears depth, so it draws on top of what is already
  // in the target instead of being hidden by it.
  if (cam.clearColor) {
    const Color& bg = cam.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  gatherMeshes(v, planes);
  // The sink and the streamed data are emptied before anything is added for this camera.
  // gatherPaint already adds its quads, and sortAndUpload adds merged meshes and batches behind
  // them, so a later clear would lose ranges that are still to be drawn.
  sink.reset();
  gl.dropReleasedTextures();
  gl.clearDynamic();
  gatherGeometry(v, planes);
  gatherPaint(v);
  addBatches(v);
  const InstanceBases bases = sortAndUpload();

  glUniformMatrix4fv(gl.u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3fv(gl.u.cameraPos, 1, &v.cameraPosition[0]);
  // Mirrors a downward gaze up to the sky: forward (0, -0.6, 0.8) becomes (0, 0.8, 0.8), about (0,
  // 0.71, 0.71) once normalized. The added 0.2 keeps the vector pointing upward for a level view
  // too.
  const Vec3 sheen = math::normalized(Vec3(v.cameraForward.x, std::fabs(v.cameraForward.y) + 0.2f, v.cameraForward.z));
  glUniform3fv(gl.u.sheenDir, 1, &sheen[0]);
  // A vertex array that leaves attribute 3 disabled reads this constant as its vertex colour.
  // White leaves the instance colour unchanged in the shader's product.
  glVertexAttrib4f(3, 1, 1, 1, 1);

  // The list of states was rebuilt for this camera, so an index kept from the last one could match
  // a different look. cullOn has to agree with the real GL state, hence the glDisable beside it.
  boundState = -1;
  cullOn = false;
  glDisable(GL_CULL_FACE);
  drawOpaque(maskOn, v.cullingMask);
  drawPaint(bases.paint);
  drawBlended(bases.blend);
  glDisable(GL_BLEND);
  // glClear obeys the depth mask, so leaving it off would stop the next depth clear from working.
  glDepthMask(GL_TRUE);
}

// ---- Gathering ----

int Renderer::Impl::stateIndex(const DrawState& s) {
  // Equal states share one index, which lets renderers with different materials of the same look
  // be sorted together. States are only appended until gatherMeshes clears the list, so an index
  // stays valid for the whole pass, even when drawOpaque adds more.
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i] == s) return static_cast<int>(i);
  states.push_back(s);
  return static_cast<int>(states.size()) - 1;
}

void Renderer::Impl::gatherMeshes(const FrameView& v, const Plane planes[6]) {
  opaque.clear();
  blended.clear();
  states.clear();
  for (MeshRenderer* r : MeshRenderer::all()) {
    // Renderers held by the baked batches are skipped here because drawOpaque draws those batches
    // itself; they would otherwise appear twice.
    if (!r->isActiveAndEnabled() || !onLayer(v.cullingMask, r->gameObject().layer) || baked.holds(*r)) continue;
    int mesh = gl.meshOf(*r);
    const Mat4& model = GlResources::modelOf(*r);
    const GpuMesh& g = gl.meshes[mesh];
    // The bounding sphere is tested in world space, its radius multiplied by the model's scale: a
    // radius of 0.5 with a maxScale of 3 is tested as 1.5.
    Vec3 c = Vec3(model * Vec4(g.center, 1));
    if (!sphereVisible(planes, c, g.radius * maxScale(model))) {
      ++stats.culled;
      continue;
    }
    const Material& mat = r->drawnMaterial();
    DrawState s{mat.textureId(), mat.unlit, r->receiveShadows, mat.specular, mat.shininess, mat.tiling};
    int si = stateIndex(s);
    Instance inst{model, rgba(mat.color), Vec4(rgb(mat.emission), 0)};
    if (mat.transparent) {
      // The squared distance orders items just as the real one does and needs no root. It is never
      // negative, which keeps it apart from the -1 of opaque batches.
      blended.push_back({glm::dot(c - v.cameraPosition, c - v.cameraPosition), mesh, si, -1, inst});
    } else {
      // State 2 with mesh 5 gives the key 0x0000000200000005. Sorting therefore groups by state
      // first, which saves state changes, and by mesh within a state.
      opaque.push_back({(static_cast<uint64_t>(si) << 32) | static_cast<uint32_t>(mesh), mesh, inst});
    }
    ++stats.meshRenderers;
  }
}

// Sprites, draw passes and the effect components, as geometry batches.
void Renderer::Impl::gatherGeometry(const FrameView& v, const Plane planes[6]) {
  for (SpriteRenderer* s : SpriteRenderer::all()) {
    if (!s->isActiveAndEnabled() || !onLayer(v.cullingMask, s->gameObject().layer)) continue;
    const Transform& t = s->transform();
    Vec3 p = t.position(), sc = t.lossyScale();
    Vec3 ax, ay, n;
    if (s->mode == SpriteMode::Billboard) {
      // The axes are half extents, since the corners lie at plus and minus each of them: size 2 at
      // scale 1.5 gives an axis 1.5 long and a sprite 3 wide.
      ax = v.cameraRight * (s->size.x * sc.x * 0.5f);
      ay = v.cameraUp * (s->size.y * sc.y * 0.5f);
      n = -v.cameraForward;
    } else {
      // A flat sprite lies in its transform's right and forward plane, so its height takes the z
      // scale and its normal is the up axis. The lift moves it along that normal, off the surface
      // beneath.
      ax = t.right() * (s->size.x * sc.x * 0.5f);
      ay = t.forward() * (s->size.y * sc.z * 0.5f);
      n = t.up();
      p += n * s->lift;
    }
    // The sum of the two half axes is at least the half diagonal, so no corner sticks out of the
    // sphere: axes of 3 and 4 give radius 7, while the corners are 5 away.
    if (!sphereVisible(planes, p, glm::length(ax) + glm::length(ay))) continue;
    GeometryBatch& b = sink.batch(s->textureId(), BlendMode::Alpha, false);
    const Vec3 corners[4] = {p - ax - ay, p + ax - ay, p + ax + ay, p - ax + ay};
    GeometrySink::quad(b, corners, s->uvMin, s->uvMax, s->color, n);
    // With its own sort point the batch is ordered by the sprite's centre, and addBatches does not
    // average its vertices.
    b.sortPoint = p;
    b.hasSortPoint = true;
  }
  for (auto& [id, pass] : passes) {
    // A pass that throws is logged and the passes after it still run. Whatever it had put into the
    // sink by then stays there.
    try {
      pass(v, sink);
    } catch (const std::exception& e) {
      Log::warning(std::string("exception in a draw pass: ") + e.what());
    }
  }
  stats.particles += effects::addParticles(v, sink);
  stats.liveLineSegments += effects::addLiveLines(v, sink, decals);
}

// Paint targets: over their ground rectangle, or over their own mesh.
void Renderer::Impl::gatherPaint(const FrameView& v) {
  paintItems.clear();
  paintInstances.clear();
  for (PaintTarget* t : PaintTarget::active()) {
    if (!t->isActiveAndEnabled() || !t->image() || t->textureId() < 0 || !onLayer(v.cullingMask, t->gameObject().layer))
      continue;
    PaintItem it{};
    it.texture = t->textureId();
    for (int k = 0; k < 4; ++k) it.colors[k] = rgba(t->channelColors[k]);
    it.specular = t->specular;
    it.shininess = t->shininess;
    it.mesh = -1;
    if (t->mapping == PaintMapping::GroundXZ) {
      // Raised by 0.01 so the quad does not share the depth of the ground at the target's height.
      const Vec3 c = t->transform().position() + Vec3(0, 0.01f, 0);
      const Vec2 h = t->areaSize * 0.5f;
      // Wound to face up (the lit shader flips the normal of faces seen from behind).
      const Vec3 corners[4] = {c + Vec3(-h.x, 0, -h.y), c + Vec3(-h.x, 0, h.y), c + Vec3(h.x, 0, h.y),
                               c + Vec3(h.x, 0, -h.y)};
      // u runs along x and v along z, so the corner with the smallest x and z shows the texture's
      // (0, 0).
      const Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      DynamicVertex quad[4];
      for (int k = 0; k < 4; ++k) quad[k] = {corners[k], {0, 1, 0}, uv[k], {1, 1, 1, 1}};
      static const uint32_t kQuadIdx[6] = {0, 1, 2, 0, 2, 3};
      it.range = gl.addDynamic(quad, 4, kQuadIdx, 6);
    } else {
      auto* mr = t->getComponent<MeshRenderer>();
      if (!mr || !mr->isActiveAndEnabled()) continue;
      it.mesh = gl.meshOf(*mr);
      // Only mesh items add an instance, and only once their renderer is known to be usable. Both
      // lists thus keep the same order, and drawPaint finds each instance by counting the mesh
      // items.
      paintInstances.push_back(Instance{GlResources::modelOf(*mr), Vec4(1), Vec4(0)});
    }
    paintItems.push_back(it);
  }
}

// The sink's batches go into the far-to-near list (and into the streamed buffers once sorted).
void Renderer::Impl::addBatches(const FrameView& v) {
  // One range for each sink batch, under the same index. A batch that is empty or joins another's
  // draw call keeps the default range, and drawBlended skips ranges with a count of zero.
  batchRanges.assign(sink.size(), DynRange{});
  for (size_t i = 0; i < sink.size(); ++i) {
    GeometryBatch& b = sink.at(i);
    if (b.indices.empty()) continue;
    // Without a sort point of its own a batch is placed by the average of its vertices. The max
    // keeps the division valid when there are none.
    if (!b.hasSortPoint) {
      Vec3 sum(0);
      for (auto& vx : b.vertices) sum += vx.position;
      b.sortPoint = sum / static_cast<float>(std::max<size_t>(1, b.vertices.size()));
    }
    Vec3 d = b.sortPoint - v.cameraPosition;
    blended.push_back({b.blend == BlendMode::Opaque ? -1.0f : glm::dot(d, d), -1, -1, static_cast<int>(i), {}});
  }
}

// Runs of one state and mesh shorter than the options ask for leave the instanced
// list for the merged batch of their state.
void Renderer::Impl::mergeShortRuns() {
  // Needs the opaque list sorted by key, so that equal keys are neighbours. With instancedRunMin
  // at 3, runs of 5, 2 and 4 items leave 9 in the list, and the 2 go to the merger.
  merger.clear();
  size_t kept = 0;
  for (size_t i = 0; i < opaque.size();) {
    size_t j = i;
    while (j < opaque.size() && opaque[j].key == opaque[i].key) ++j;
    if (j - i >= static_cast<size_t>(options.instancedRunMin)) {
      std::move(opaque.begin() + static_cast<std::ptrdiff_t>(i), opaque.begin() + static_cast<std::ptrdiff_t>(j),
                opaque.begin() + static_cast<std::ptrdiff_t>(kept));
      kept += j - i;
    } else {
      for (size_t k = i; k < j; ++k) {
        const OpaqueItem& o = opaque[k];
        merger.add(static_cast<int>(o.key >> 32), gl.meshes[o.mesh].doubleSided, o.inst, gl.meshData[o.mesh]);
      }
    }
    i = j;
  }
  opaque.resize(kept);
  // Streamed only after the last run has been added, because a merged batch can still grow until
  // then.
  for (size_t b = 0; b < merger.size(); ++b) {
    MergedBatch& m = merger.at(b);
    m.range = gl.addDynamic(m.vertices.data(), m.vertices.size(), m.indices.data(), m.indices.size());
  }
}

// Batches go into the streamed buffers in the order they are drawn; a batch that
// looks like the one drawn just before it joins that one's draw call (triangles of
// one call are drawn in order, so blending comes out the same).
void Renderer::Impl::sendBatchesInDrawingOrder() {
  auto sameLook = [](const GeometryBatch& a, const GeometryBatch& b) {
    return a.texture == b.texture && a.blend == b.blend && a.lit == b.lit && a.depthWrite == b.depthWrite &&
           a.specular == b.specular && a.shininess == b.shininess && a.groundDecal == b.groundDecal && a.clip == b.clip;
  };
  // A mesh between two batches ends the joining, since a batch after it would otherwise be drawn
  // before it. For like batches A, B, a mesh, then C, A and B share one call and C starts another.
  // Nothing is streamed between a lead and those that join it, so its range stays in one piece.
  int lead = -1;  // the batch whose draw call the next one may join
  for (const BlendItem& item : blended) {
    if (item.mesh >= 0) {
      lead = -1;
      continue;
    }
    const GeometryBatch& b = sink.at(item.batch);
    if (lead >= 0 && sameLook(sink.at(lead), b)) {
      gl.extendDynamic(batchRanges[lead], b.vertices.data(), b.vertices.size(), b.indices.data(), b.indices.size());
    } else {
      batchRanges[item.batch] = gl.addDynamic(b.vertices.data(), b.vertices.size(), b.indices.data(), b.indices.size());
      lead = item.batch;
    }
  }
}

Renderer::Impl::InstanceBases Renderer::Impl::sortAndUpload() {
  // Comes before mergeShortRuns, which finds its runs by comparing neighbouring keys.
  std::sort(opaque.begin(), opaque.end(), [](const OpaqueItem& a, const OpaqueItem& b) { return a.key < b.key; });
  mergeShortRuns();
  // Opaque batches (distance -1) go first, then blended far to near; equals keep their
  // order (a stable sort would, but it takes a buffer from the heap on every call).
  for (size_t i = 0; i < blended.size(); ++i) {
    blended[i].order = i;
    // NaN compares false with everything, which breaks the strict ordering std::sort requires and
    // makes its behaviour undefined.
    if (std::isnan(blended[i].distance)) blended[i].distance = 0;  // sorts like any other
  }
  std::sort(blended.begin(), blended.end(), [](const BlendItem& a, const BlendItem& b) {
    // Distances 4, -1, 9, 4 come out as -1, 9, 4, 4, the two fours in the order they were
    // gathered.
    bool ao = a.distance < 0, bo = b.distance < 0;
    if (ao != bo) return ao;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.order < b.order;
  });
  sendBatchesInDrawingOrder();
  instances.clear();
  for (auto& o : opaque) instances.push_back(o.inst);
  // The buffer holds opaque, then blended, then paint instances. With 10 opaque and 4 blended
  // items the bases are 10 and 14.
  InstanceBases bases{instances.size(), 0};
  // Batch items put in their unused instance as well, so item k of the blended list is always at
  // the blend base plus k.
  for (auto& b : blended) instances.push_back(b.inst);
  bases.paint = instances.size();
  instances.insert(instances.end(), paintInstances.begin(), paintInstances.end());
  GlResources::upload(gl.instanceVbo, GL_ARRAY_BUFFER, instances.data(), instances.size() * sizeof(Instance),
                      gl.instanceCap);
  // The streamed data goes up once, after the paint quads, merged meshes and sorted batches have
  // all been added.
  gl.uploadDynamic();
  return bases;
}

// ---- Drawing ----

void Renderer::Impl::setCull(bool on) {
  if (on == cullOn) return;
  cullOn = on;
  on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}

void Renderer::Impl::bindState(int si) {
  // Skipping is right only while the uniforms still hold this state. Code that sets them by hand
  // therefore puts boundState back to -1.
  if (si == boundState) return;
  boundState = si;
  const DrawState& s = states[si];
  glBindTexture(GL_TEXTURE_2D, gl.texture(s.texture));
  glUniform1i(gl.u.unlit, s.unlit ? 1 : 0);
  glUniform1i(gl.u.receive, s.receiveShadows ? 1 : 0);
  glUniform1f(gl.u.specular, s.specular);
  // An exponent of 0 would spread the highlight over the whole surface, and pow(0, 0) is undefined
  // in GLSL.
  glUniform1f(gl.u.shininess, std::max(1.0f, s.shininess));
  glUniform2f(gl.u.tiling, s.tiling.x, s.tiling.y);
}

// Runs of one state and mesh are one instanced draw call, merged batches one each;
// the ground decals lie on them.
void Renderer::Impl::drawOpaque(bool maskOn, int cullingMask) {
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glUniform1i(gl.ud.on, maskOn ? 1 : 0);
  for (size_t i = 0; i < opaque.size();) {
    size_t j = i;
    while (j < opaque.size() && opaque[j].key == opaque[i].key) ++j;
    const GpuMesh& g = gl.meshes[opaque[i].mesh];
    bindState(static_cast<int>(opaque[i].key >> 32));
    setCull(!g.doubleSided);
    glBindVertexArray(g.vao);
    // Opaque instances come first in the buffer, so an item's index is also its place there. The
    // attributes are moved to the run's start because OpenGL ES 3.0 has no draw call with a base
    // instance.
    gl.pointInstances(gl.instanceVbo, i);
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
    ++stats.drawCalls;
    stats.triangles += g.indexCount / 3 * static_cast<int>(j - i);
    i = j;
  }
  for (size_t b = 0; b < merger.size(); ++b) {
    const MergedBatch& m = merger.at(b);
    bindState(m.state);
    setCull(!m.doubleSided);
    gl.drawDynamic(m.range, m.emission);
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(m.indices.size() / 3);
  }
  // Baked batches carry one layer each and are tested against the camera's mask here. Their states
  // join the list on the way, so bindState can compare them with those of the gathered meshes.
  for (const BakedBatch& b : baked.scene()) {
    if (!onLayer(cullingMask, b.layer)) continue;
    bindState(stateIndex(b.state));
    setCull(!b.doubleSided);
    gl.drawBaked(b.range, b.emission);
    ++stats.drawCalls;
    stats.triangles += b.range.count / 3;
    stats.meshRenderers += b.renderers;
  }
  // Off again so that painted and blended surfaces do not get the mud of the mask as well.
  glUniform1i(gl.ud.on, 0);
}

// Painted channels, just above their surfaces.
void Renderer::Impl::drawPaint(size_t paintBase) {
  setBlend(BlendMode::Alpha);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Negative values pull the paint towards the viewer in depth. A painted mesh is drawn again with
  // the same triangles and would otherwise compete with its own surface at equal depth.
  glPolygonOffset(-1.0f, -2.0f);
  setCull(false);
  // The uniforms are set by hand from here on, so a later bindState must not take its state as
  // still bound.
  boundState = -1;
  glUniform1i(gl.u.unlit, 0);
  glUniform1i(gl.u.receive, 1);
  glUniform2f(gl.u.tiling, 1, 1);
  // Counts mesh items only, as ground rectangles have no instance in the buffer.
  size_t paintMesh = 0;
  for (const PaintItem& it : paintItems) {
    glBindTexture(GL_TEXTURE_2D, gl.texture(it.texture));
    glUniform1i(gl.u.paint, 1);
    glUniform4fv(gl.u.paintColors, 4, &it.colors[0][0]);
    glUniform1f(gl.u.specular, it.specular);
    glUniform1f(gl.u.shininess, std::max(1.0f, it.shininess));
    if (it.mesh < 0) {
      gl.drawDynamic(it.range);
      stats.triangles += 2;
    } else {
      const GpuMesh& g = gl.meshes[it.mesh];
      glBindVertexArray(g.vao);
      gl.pointInstances(gl.instanceVbo, paintBase + paintMesh++);
      glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, 1);
      stats.triangles += g.indexCount / 3;
    }
    ++stats.drawCalls;
  }
  // The switch stays in the program; left on, blended draws would read their textures as four
  // painted channels.
  glUniform1i(gl.u.paint, 0);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Opaque geometry batches first, then blended meshes and batches far to near.
void Renderer::Impl::drawBlended(size_t blendBase) {
  for (size_t k = 0; k < blended.size(); ++k) {
    const BlendItem& b = blended[k];
    if (b.mesh >= 0) {
      const GpuMesh& g = gl.meshes[b.mesh];
      setBlend(BlendMode::Alpha);
      glDepthMask(GL_FALSE);
      bindState(b.state);
      setCull(!g.doubleSided);
      glBindVertexArray(g.vao);
      gl.pointInstances(gl.instanceVbo, blendBase + k);
      glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, 1);
      stats.triangles += g.indexCount / 3;
    } else {
      const DynRange& range = batchRanges[b.batch];
      if (range.count == 0) continue;  // drawn with the batch before it
      const GeometryBatch& gb = sink.at(b.batch);
      setBlend(gb.blend);
      glDepthMask(gb.depthWrite ? GL_TRUE : GL_FALSE);
      setCull(false);
      boundState = -1;
      glBindTexture(GL_TEXTURE_2D, gl.texture(gb.texture));
      // An unlit batch also receives no shadows and gets no specular. Each value is written for
      // each batch, as nothing is remembered between them.
      glUniform1i(gl.u.unlit, gb.lit ? 0 : 1);
      glUniform1i(gl.u.receive, gb.lit ? 1 : 0);
      glUniform1f(gl.u.specular, gb.lit ? gb.specular : 0.0f);
      glUniform1f(gl.u.shininess, std::max(1.0f, gb.shininess));
      glUniform2f(gl.u.tiling, 1, 1);
      // Turned on only around this draw, because the flag makes the shader read uv.x as depth into
      // a strip. The clip is read under the same flag, so other batches need not set it.
      glUniform1i(gl.ud.geometry, gb.groundDecal ? 1 : 0);
      if (gb.groundDecal) glUniform4fv(gl.ud.clip, 1, &gb.clip[0]);
      gl.drawDynamic(range);
      glUniform1i(gl.ud.geometry, 0);
      stats.triangles += range.count / 3;
    }
    // Batches that joined an earlier call have left the loop body by now, so the count matches the
    // draw calls made.
    ++stats.drawCalls;
  }
}

}  // namespace engine

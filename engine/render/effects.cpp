#include "engine/render/effects.h"

#include <cmath>

#include "engine/fx/line_renderer.h"
#include "engine/fx/particles.h"
#include "engine/render/culling.h"

namespace engine::effects {

namespace {

constexpr int kJoinSides = 16;  // triangles in a round join
// A flat strip's middle stands this much above its edges, so where strips overlap
// the depth test keeps whichever point lies deeper inside a strip: they read as one.
constexpr float kRidge = 0.008f;

// A flat disc on the ground: rounds the joins and ends of a flat strip. Its uv.x
// is the depth into the strip: r at the centre, 0 at the rim.
void disc(GeometryBatch& b, Vec3 c, float r, const Color& col) {
  const uint32_t base = static_cast<uint32_t>(b.vertices.size());
  const Vec3 up(0, 1, 0);
  b.vertices.push_back({c + Vec3(0, kRidge, 0), up, {r, 0.5f}, col});
  for (int i = 0; i < kJoinSides; ++i) {
    float a = static_cast<float>(i) / kJoinSides * 6.2831853f;
    b.vertices.push_back({c + Vec3(std::cos(a) * r, 0, std::sin(a) * r), up, {0, 0.5f}, col});
  }
  for (uint32_t i = 0; i < kJoinSides; ++i)
    b.indices.insert(b.indices.end(), {base, base + 1 + (i + 1) % kJoinSides, base + 1 + i});  // facing up
}

}  // namespace

int softDotTexture() {
  static int id = -1;
  if (id >= 0 && TextureStore::get(id)) return id;
  auto img = std::make_shared<Image>();
  const int n = 64;
  img->resize(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      float d = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp((1 - d) / 0.45f, 0.0f, 1.0f);  // solid middle, soft rim
      uint8_t* p = &img->rgba[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(a * a * (3 - 2 * a) * 255));
    }
  id = TextureStore::add("fx/soft_dot", img);
  return id;
}

int addParticles(const FrameView& v, GeometrySink& sink) {
  int added = 0;
  for (ParticleSystem* ps : ParticleSystem::active()) {
    if (ps->particleCount() == 0 || !ps->isActiveAndEnabled() || !onLayer(v.cullingMask, ps->gameObject().layer))
      continue;
    int tex = ps->texture.empty() ? -1 : TextureStore::find(ps->texture.name);
    if (tex < 0) tex = softDotTexture();
    GeometryBatch& b =
        sink.batch(tex, ps->blend == ParticleBlend::Additive ? BlendMode::Additive : BlendMode::Alpha, false);
    b.sortPoint = ps->transform().position();
    b.hasSortPoint = true;
    const Vec3 n = -v.cameraForward;
    for (const Particle& p : ps->particles()) {
      if (p.size <= 0 || p.color.a <= 0) continue;
      const Vec3 c = ps->worldPosition(p);
      const float h = p.size * 0.5f, a = p.rotation * math::kDeg2Rad;
      const float cs = std::cos(a), sn = std::sin(a);
      const Vec3 ax = (v.cameraRight * cs + v.cameraUp * sn) * h, ay = (v.cameraUp * cs - v.cameraRight * sn) * h;
      const Vec3 corners[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
      GeometrySink::quad(b, corners, {0, 0}, {1, 1}, p.color, n);
      ++added;
    }
  }
  return added;
}

int addLiveLines(const FrameView& v, GeometrySink& sink, const GroundDecalLayer& layer) {
  int segments = 0;
  const GroundDecalLook& look = layer.look();
  // Flat strips share a lit batch per blend (opaque, see-through) and clip.
  constexpr int kFlatBatches = 8;
  GeometryBatch* flat[kFlatBatches] = {};
  auto flatBatch = [&](bool seeThrough, Vec4 clip) -> GeometryBatch& {
    int i = 0;
    for (; i < kFlatBatches && flat[i]; ++i)
      if ((flat[i]->blend == BlendMode::Alpha) == seeThrough && flat[i]->clip == clip) return *flat[i];
    if (i == kFlatBatches) return *flat[kFlatBatches - 1];  // more clips than that in one frame: share the last
    GeometryBatch& b = sink.batch(0, seeThrough ? BlendMode::Alpha : BlendMode::Opaque, true);
    b.specular = look.specular;
    b.shininess = look.shininess;
    b.groundDecal = true;
    b.clip = clip;
    return *(flat[i] = &b);
  };
  for (const GroundDecalLayer::Span& s : layer.live()) {
    LineRenderer* r = s.line;
    const int n = r->positionCount();
    if (n - s.first < 2 || r->widthMultiplier <= 0 || !onLayer(v.cullingMask, r->gameObject().layer)) continue;
    const float hw = r->widthMultiplier * 0.5f;
    if (r->alignment == LineAlignment::Flat) {
      const Color col = look.colorOf(r->color);
      GeometryBatch& b = flatBatch(col.a < 1, r->clipShape());
      Vec3 a = r->worldPosition(s.first);
      disc(b, a, hw, col);
      for (int i = s.first + 1; i < n; ++i) {
        const Vec3 c = r->worldPosition(i);
        Vec3 d(c.x - a.x, 0, c.z - a.z);
        const float len = glm::length(d);
        if (len > 1e-5f) {
          d /= len;
          const Vec3 side = Vec3(-d.z, 0, d.x) * hw;
          // Two halves meeting on the centre line, so the depth runs 0 .. hw .. 0 across.
          const Vec3 ra = a + Vec3(0, kRidge, 0), rc = c + Vec3(0, kRidge, 0);
          const Vec3 left[4] = {a - side, ra, rc, c - side}, right[4] = {ra, a + side, c + side, rc};
          GeometrySink::quad(b, left, {0, 0}, {hw, 1}, col, {0, 1, 0});
          GeometrySink::quad(b, right, {hw, 0}, {0, 1}, col, {0, 1, 0});
        }
        disc(b, c, hw, col);
        a = c;
        ++segments;
      }
      continue;
    }
    // Facing the camera: a strip whose width runs across the view at every point.
    int tex = r->texture.empty() ? 0 : std::max(0, TextureStore::find(r->texture.name));
    GeometryBatch& b = sink.batch(tex, BlendMode::Alpha, false);
    const uint32_t base = static_cast<uint32_t>(b.vertices.size());
    for (int i = s.first; i < n; ++i) {
      const Vec3 p = r->worldPosition(i);
      const Vec3 prev = r->worldPosition(std::max(s.first, i - 1)), next = r->worldPosition(std::min(n - 1, i + 1));
      Vec3 t = next - prev;
      if (glm::length(t) < 1e-6f) t = v.cameraRight;
      Vec3 side = glm::cross(math::normalized(t), math::normalized(v.cameraPosition - p));
      side = glm::length(side) < 1e-6f ? v.cameraUp * hw : math::normalized(side) * hw;
      const float u = static_cast<float>(i - s.first) / static_cast<float>(n - 1 - s.first);
      b.vertices.push_back({p - side, -v.cameraForward, {u, 0}, r->color});
      b.vertices.push_back({p + side, -v.cameraForward, {u, 1}, r->color});
    }
    for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(n - s.first); ++i) {
      const uint32_t k = base + i * 2;
      b.indices.insert(b.indices.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
      ++segments;
    }
  }
  return segments;
}

}  // namespace engine::effects

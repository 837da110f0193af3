/*
 * Stamps brushes into an image that each paint target creates and registers in the texture store.
 * A world point becomes a UV, either from the ground rectangle or from the installed lookup, and
 * the UV becomes a pixel box whose pixels are blended one by one. Painter is a thin front that
 * first gets the point from a ray cast hook. Changes to the pixels raise the image's version, and
 * the image is rebuilt when the target's size no longer matches.
 */
#include "engine/fx/texture_paint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/enabled_list.h"
#include "engine/core/registry.h"

namespace engine {
HW_COMPONENT(PaintTarget);
HW_ASSET(PaintBrush);

namespace {
Painter::RaycastHook& raycastHook() {
  // Created on first use and never deleted, so it stays valid while other static objects are being
  // destroyed.
  static auto* h = new Painter::RaycastHook;
  return *h;
}

float smoothstep(float e0, float e1, float x) {
  // Equal edges would divide by zero. A brush of hardness 1 gets here, and gives full alpha right
  // up to its rim.
  if (e1 <= e0) return x < e0 ? 0.0f : 1.0f;
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Alpha of the splat image at (u, v) in [0, 1], bilinear.
float splatAlpha(const Image& img, float u, float v) {
  if (img.width <= 0 || img.height <= 0) return 0;
  // Pixel centres sit at half positions: with width 4, u=0.5 gives x=1.5, an even mix of pixels 1
  // and 2. At the borders the clamp below repeats the edge pixel.
  float x = u * img.width - 0.5f, y = v * img.height - 0.5f;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  auto at = [&](int px, int py) {
    px = std::clamp(px, 0, img.width - 1);
    py = std::clamp(py, 0, img.height - 1);
    return img.rgba[(static_cast<size_t>(py) * img.width + px) * 4 + 3] / 255.0f;
  };
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return a + (b - a) * fy;
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
}  // namespace

void PaintTarget::Awake() { ensureImage(); }

const std::vector<PaintTarget*>& PaintTarget::active() { return EnabledList<PaintTarget>::current(); }
void PaintTarget::OnEnable() { EnabledList<PaintTarget>::add(this); }
void PaintTarget::OnDisable() { EnabledList<PaintTarget>::remove(this); }
// The picture goes with the target: each scene's targets paint pictures of their own.
PaintTarget::~PaintTarget() {
  // Repeated here so that the list keeps no pointer to a destroyed target, even if OnDisable did
  // not run.
  EnabledList<PaintTarget>::remove(this);
  releaseImage();
}

void PaintTarget::releaseImage() {
  if (image_ && TextureStore::get(textureId_) == image_.get()) TextureStore::release(textureId_);
}

void PaintTarget::ensureImage() {
  // A changed width or height falls through to a new, cleared image, so earlier paint is lost.
  if (image_ && image_->width == width && image_->height == height) return;
  releaseImage();
  image_ = std::make_shared<Image>();
  image_->resize(std::max(1, width), std::max(1, height));
  clear();
  std::string name =
      textureName.empty() ? "paint:" + gameObject().name + "#" + std::to_string(id().index) : textureName;
  textureId_ = TextureStore::add(name, image_);
}

void PaintTarget::clear() {
  if (!image_) return;
  const uint8_t c[4] = {toByte(clearColor.r), toByte(clearColor.g), toByte(clearColor.b), toByte(clearColor.a)};
  for (size_t i = 0; i < image_->rgba.size(); i += 4)
    for (int k = 0; k < 4; ++k) image_->rgba[i + k] = c[k];
  ++image_->version;
}

bool PaintTarget::groundUV(const Vec3& p, Vec2& uv) const {
  Vec3 c = transform().position();
  if (areaSize.x <= 0 || areaSize.y <= 0) return false;
  // The object's position maps to 0.5: with an area of 10, a point 2.5 to its right gets u=0.75.
  // Only position counts; the object's rotation, its scale and the point's height are ignored.
  uv = {(p.x - c.x) / areaSize.x + 0.5f, (p.z - c.z) / areaSize.y + 0.5f};
  return uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1;
}

bool PaintTarget::paint(const Vec3& worldPoint, const Vec3& normal, const PaintBrush& brush) {
  Vec2 uv;
  bool ok =
      mapping == PaintMapping::GroundXZ ? groundUV(worldPoint, uv) : (uvLookup && uvLookup(worldPoint, normal, uv));
  if (!ok) return false;
  // Success means that the point mapped, not that a pixel changed: the stamp may still do nothing,
  // for instance when its splat image is not found.
  paintUV(uv, brush);
  return true;
}

void PaintTarget::paintUV(const Vec2& uv, const PaintBrush& brush) {
  ensureImage();
  Image& img = *image_;
  // Brush radius in pixels along each axis.
  Vec2 world = mapping == PaintMapping::GroundXZ ? areaSize : Vec2(uvWorldSize);
  // A scale of 0.5 on a 10 unit area with 256 pixels gives a radius of 12.8 pixels. The axes
  // differ when the area and the image have different proportions, so the stamp stays round in the
  // world.
  float rx = brush.scale / world.x * img.width, ry = brush.scale / world.y * img.height;
  // Negated comparisons also turn away NaN, which a plain <= 0 test would let through.
  if (!(rx > 0) || !(ry > 0)) return;
  const Image* splat = nullptr;
  if (brush.shape == BrushShape::Texture) {
    splat = TextureStore::get(TextureStore::find(brush.splat.name));
    if (!splat) return;
  }
  float cx = uv.x * img.width, cy = uv.y * img.height;
  float reach = brush.shape == BrushShape::Texture ? 1.4143f : 1.0f;  // a turned square reaches its corners
  int x0 = std::max(0, static_cast<int>(std::floor(cx - rx * reach)));
  int x1 = std::min(img.width - 1, static_cast<int>(std::ceil(cx + rx * reach)));
  int y0 = std::max(0, static_cast<int>(std::floor(cy - ry * reach)));
  int y1 = std::min(img.height - 1, static_cast<int>(std::ceil(cy + ry * reach)));
  // The angle is negated because each pixel is turned back into the brush's frame, rather than the
  // stamp being turned onto the image.
  float cs = std::cos(-brush.rotation * math::kDeg2Rad), sn = std::sin(-brush.rotation * math::kDeg2Rad);
  float strength = std::clamp(brush.strength, 0.0f, 1.0f);
  bool touched = false;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Pixel centre in brush space, [-1, 1] across the stamp.
      float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      float u = dx * cs - dy * sn, v = dx * sn + dy * cs;
      float a;
      if (splat) {
        if (std::fabs(u) > 1 || std::fabs(v) > 1) continue;
        a = splatAlpha(*splat, u * 0.5f + 0.5f, v * 0.5f + 0.5f);
      } else {
        float d = std::sqrt(u * u + v * v);
        if (d >= 1) continue;
        // At hardness 0.5, a pixel at 0.75 of the radius gets alpha 0.5.
        a = 1 - smoothstep(std::clamp(brush.hardness, 0.0f, 1.0f), 1, d);
      }
      a *= strength;
      if (a <= 0) continue;
      uint8_t* px = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      if (brush.channel >= 0 && brush.channel <= 3) {
        float cur = px[brush.channel] / 255.0f;
        // Moves by a share of what is left, so repeated stamps approach full without passing it:
        // at a=0.5, from 0 to about 0.5, then about 0.75.
        px[brush.channel] = toByte(cur + (1 - cur) * a);
      } else {
        a *= brush.color.a;
        // The target alpha is 1 because the colour's own alpha has already scaled the blend
        // amount.
        const float col[4] = {brush.color.r, brush.color.g, brush.color.b, 1};
        for (int k = 0; k < 4; ++k) {
          float cur = px[k] / 255.0f;
          px[k] = toByte(cur + (col[k] - cur) * a);
        }
      }
      touched = true;
    }
  }
  if (touched) ++img.version;
}

float PaintTarget::coverage(int channel, float threshold) const {
  if (!image_ || channel < 0 || channel > 3 || image_->rgba.empty()) return 0;
  const auto& p = image_->rgba;
  // Compared in byte units: a threshold of 0.5 becomes 127.5, so 128 counts and 127 does not.
  const float limit = threshold * 255;
  size_t n = 0;
  for (size_t i = static_cast<size_t>(channel); i < p.size(); i += 4)
    if (p[i] > limit) ++n;
  return static_cast<float>(n) / static_cast<float>(p.size() / 4);
}

void Painter::setRaycast(RaycastHook hook) { raycastHook() = std::move(hook); }
bool Painter::hasRaycast() { return static_cast<bool>(raycastHook()); }

bool Painter::paintAt(const Ray& ray, float maxDistance, const PaintBrush& brush) {
  auto& hook = raycastHook();
  if (!hook) return false;
  // The normal points up unless the hook sets another.
  Vec3 point(0), normal(0, 1, 0);
  PaintTarget* target = nullptr;
  if (!hook(ray, maxDistance, point, normal, target) || !target) return false;
  return target->paint(point, normal, brush);
}

bool Painter::paint(const Vec3& worldPoint, const Vec3& normal, const PaintBrush& brush, PaintTarget* target) {
  return target && target->paint(worldPoint, normal, brush);
}

}  // namespace engine

#pragma once
// View tests and the light's view (private to engine/render): frustum planes of
// a view-projection, bounding-sphere culling, layer masks, and the orthographic
// box the shadow map covers.
#include "engine/core/math.h"

namespace engine {

class Camera;
class Light;

struct Plane {
  Vec3 n;  // towards the inside
  float d;
};

// The six planes of a view-projection matrix (left, right, bottom, top, near, far).
void frustumPlanes(const Mat4& viewProj, Plane out[6]);
bool sphereVisible(const Plane planes[6], Vec3 center, float radius);
// The largest axis scale of a model matrix (a bounding sphere's radius grows by it).
float maxScale(const Mat4& m);
// Whether a camera's culling mask draws this layer; layers outside 0..31 are always drawn.
bool onLayer(int mask, int layer);

// The light's view-projection for this frame's shadow map.
struct LightFit {
  Mat4 viewProj{1};
  float texelWorld = 0.05f;  // one shadow-map texel in world units
};
// Fits an orthographic light box around the part of the camera's view that
// shadows cover, snapped to whole texels so shadows do not crawl.
LightFit fitLight(const Camera& cam, const Light& light, int mapSize);

}  // namespace engine

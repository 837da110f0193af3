/*
 * Holds the GLSL text of three programs: the lit scene, the depth-only shadow pass and the
 * interface. The lit and shadow vertex stages take the model matrix from the same instance
 * attributes, so one instance layout feeds both. A single lit fragment stage serves meshes, baked
 * ground decals, strips drawn as geometry and painted channels, chosen by integer uniforms. Those
 * keep their value until set again, so a draw that turns one on has to turn it off afterwards.
 * Varyings link the two stages of a program by name and type, and must be changed on both sides
 * together.
 */
#pragma once
// GLSL sources of the renderer (private to engine/render), in the subset that GLSL 3.30
// core and GLSL ES 3.00 share. Each source is compiled after header(), which names the
// language version of the context and, for OpenGL ES, the precisions.

namespace engine::shaders {

// GLSL wants #version ahead of everything but white space and comments, so this text has to come
// first; the sources begin with a line break and carry no version. In GLSL ES 3.00 a fragment
// stage has no default precision for float, and sampler2DShadow has none in any stage, so the lit
// fragment source would not compile without those lines. Both results are string literals that
// nobody has to free.
inline const char* header(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
                "precision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

// Shared attribute layout: 0 position, 1 normal, 2 uv, 3 vertex colour,
// 4-7 instance model matrix, 8 instance colour, 9 instance emission.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aVColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iEmission;
uniform mat4 uViewProj;
uniform vec2 uTiling;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
void main() {
  vec4 world = iModel * vec4(aPos, 1.0);
  mat3 m = mat3(iModel);
  // Inverse-transpose for rotation times scale, without a matrix inverse.
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(s2, vec3(1e-8)));
  vWorld = world.xyz;
  vUv = aUv * uTiling;
  vColor = iColor * aVColor;
  vEmission = iEmission.rgb;
  gl_Position = uViewProj * world;
}
)";

// Surface colour is settled first (texture or paint, baked mask, strip geometry), then light, then
// fog. The mask's alpha is a depth, not coverage: with a ramp of 4, alpha 0.1 covers 0.4 and
// anything from 0.25 covers fully. Painted colour is divided by its coverage because blending
// multiplies by alpha again. At shadow strength 0.6 and a quarter lit, 1 - 0.6 * 0.75 = 0.55 of
// the direct light remains, while the highlight drops to the quarter itself. With fog from 10 to
// 50, a point 40 away keeps 0.25 of its colour.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform vec3 uLightDir;     // towards the light
uniform vec3 uLightColor;   // colour times intensity
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform float uShadowTexel;   // one shadow-map texel in world units
uniform float uShadowRadius;  // filter radius in texels
uniform int uShadows;
uniform int uUnlit;
uniform int uReceiveShadows;
uniform float uSpecular;
uniform float uShininess;
uniform vec3 uCameraPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
uniform vec3 uSheenDir;        // towards the bright sky mirrored in wet surfaces at the view's centre
// Ground decals: an RGB colour and coverage mask over an XZ square, laid onto
// upward-facing surfaces near the decals' height (the ground) while drawing them.
uniform int uDecalOn;
uniform sampler2D uDecalMask;
uniform vec2 uDecalOrigin;
uniform float uDecalSize;
uniform float uDecalHeight;
uniform float uDecalTolerance;
uniform float uDecalSpecular;
uniform float uDecalShininess;
uniform float uDecalRamp;      // mask pixels from a strip's edge to where its alpha reaches 1
uniform float uDecalRim;       // world units of that ramp
uniform vec3 uDecalShade;      // wet core darkening, rim lightening, noise
uniform int uDecalGeometry;    // 1: drawing flat strips as geometry (uv.x = depth into the strip)
uniform vec4 uDecalClip;       // and only inside this: centre x, z, extent, shape (1 disc, 2 square)
uniform int uPaint;            // 1: the texture holds four painted channels
uniform vec4 uPaintColors[4];  // how each channel shows; alpha scales it
out vec4 fragColor;

const vec2 kDisc[12] = vec2[](
  vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
  vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
  vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float shadowLight(vec3 n) {
  float slope = 1.0 - abs(dot(n, uLightDir));
  vec3 p = vWorld + n * uShadowTexel * (1.0 + 2.0 * slope);
  vec4 c = uLightViewProj * vec4(p, 1.0);
  vec3 s = c.xyz / c.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  float texel = 1.0 / float(textureSize(uShadowMap, 0).x);
  // A rotated disc per pixel turns banding into fine noise.
  float a = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
  mat2 rot = mat2(cos(a), sin(a), -sin(a), cos(a));
  float lit = 0.0;
  for (int i = 0; i < 4; ++i)
    lit += texture(uShadowMap, vec3(s.xy + rot * kDisc[i * 3] * uShadowRadius * texel, s.z - 0.0005));
  // Well inside or well outside a shadow the first four taps agree: skip the rest.
  if (lit == 0.0 || lit == 4.0) return lit / 4.0;
  for (int i = 0; i < 12; ++i)
    if (i % 3 != 0) lit += texture(uShadowMap, vec3(s.xy + rot * kDisc[i] * uShadowRadius * texel, s.z - 0.0005));
  return lit / 12.0;
}

float hash12(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

float valueNoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash12(i), hash12(i + vec2(1.0, 0.0)), f.x),
             mix(hash12(i + vec2(0.0, 1.0)), hash12(i + vec2(1.0, 1.0)), f.x), f.y);
}

// Mud: depth runs from 0 at a strip's edge to 1 a rim's width inside. A lighter
// rim, a darker and glossier wet middle, and a little blotchy variation.
vec3 decalShade(vec3 base, float depth, vec2 xz, inout float specular) {
  float n = valueNoise(xz * 1.3) * 0.65 + valueNoise(xz * 4.1) * 0.35;
  float core = smoothstep(0.5, 1.0, depth) * (0.55 + 0.45 * n);
  float rim = 1.0 - smoothstep(0.0, 0.8, depth);
  vec3 c = base * (1.0 + uDecalShade.z * (n - 0.5) * 2.0);
  c *= 1.0 - uDecalShade.x * core;
  c = mix(c, min(base * 1.6 + 0.04, vec3(1.0)), rim * uDecalShade.y);
  specular *= mix(0.3, 1.2, core);
  return c;
}

// How far (world units) p lies inside the decal clip; large when there is none.
float insideDecalClip(vec2 p) {
  if (uDecalClip.w < 0.5) return 1e9;
  vec2 d = abs(p - uDecalClip.xy);
  return uDecalClip.w < 1.5 ? uDecalClip.z - length(p - uDecalClip.xy) : uDecalClip.z - max(d.x, d.y);
}

// The four channels laid over each other in order, as a colour with coverage.
vec4 paintedChannels(vec4 ch) {
  vec3 c = vec3(0.0);
  float a = 0.0;
  for (int i = 0; i < 4; ++i) {
    float w = ch[i] * uPaintColors[i].a;
    c = uPaintColors[i].rgb * w + c * (1.0 - w);
    a = w + a * (1.0 - w);
  }
  return vec4(a > 0.0 ? c / a : c, a);
}

void main() {
  vec4 tex = texture(uTex, vUv);
  vec4 albedo = vColor * (uPaint != 0 ? paintedChannels(tex) : tex);
  float specular = uSpecular, shininess = uShininess;
  if (uDecalOn != 0 && abs(vWorld.y - uDecalHeight) < uDecalTolerance && normalize(vNormal).y > 0.9) {
    vec2 duv = (vWorld.xz - uDecalOrigin) / uDecalSize;
    if (duv.x >= 0.0 && duv.y >= 0.0 && duv.x < 1.0 && duv.y < 1.0) {
      vec4 decal = texture(uDecalMask, duv);
      float cover = clamp(decal.a * uDecalRamp, 0.0, 1.0);
      if (cover > 0.0) {
        float sp = uDecalSpecular;
        vec3 mud = decalShade(decal.rgb, decal.a, vWorld.xz, sp);
        albedo.rgb = mix(albedo.rgb, mud, cover);
        specular = mix(specular, sp, cover);
        shininess = mix(shininess, uDecalShininess, cover);
      }
    }
  }
  if (uDecalGeometry != 0) {
    float inside = min(vUv.x, insideDecalClip(vWorld.xz));
    if (inside < 0.0) discard;
    float depth = clamp(inside / max(uDecalRim, 1e-4), 0.0, 1.0);
    // Strips that overlap read as one: on baked mud the deeper of the two shows (among
    // strips the depth test does it: their middles stand a little higher).
    vec2 duv = (vWorld.xz - uDecalOrigin) / max(uDecalSize, 1e-4);
    if (uDecalSize > 0.0 && duv.x >= 0.0 && duv.y >= 0.0 && duv.x < 1.0 && duv.y < 1.0)
      depth = max(depth, texture(uDecalMask, duv).a);
    albedo.rgb = decalShade(albedo.rgb, depth, vWorld.xz, specular);
  }
  vec3 color;
  if (uUnlit != 0) {
    color = albedo.rgb + vEmission;
  } else {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, uLightDir), 0.0);
    float sh = 1.0;
    if (uShadows != 0 && uReceiveShadows != 0 && ndl > 0.0) sh = shadowLight(n);
    float direct = ndl * (1.0 - uShadowStrength * (1.0 - sh));
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 h = normalize(uLightDir + v);
    float shine = specular * pow(max(dot(n, h), 0.0), shininess) * sh * step(0.0, dot(n, uLightDir));
    // Glossy surfaces also mirror the sky, brightest toward the middle of the view.
    vec3 hs = normalize(uSheenDir + v);
    float sheen = specular * 0.5 * pow(max(dot(n, hs), 0.0), shininess * 6.0);
    color = albedo.rgb * (uAmbient + uLightColor * direct) + uLightColor * shine +
            mix(uFogColor, vec3(1.0), 0.5) * sheen + vEmission;
  }
  if (uFog != 0) {
    float d = distance(uCameraPos, vWorld);
    float f = clamp((uFogEnd - d) / max(uFogEnd - uFogStart, 1e-4), 0.0, 1.0);
    color = mix(uFogColor, color, f);
  }
  fragColor = vec4(min(color, vec3(1.0)), albedo.a);
}
)";

// The matrix takes four attribute locations, 4 to 7, just as in the lit vertex stage.
// uLightViewProj has to be the matrix the lit fragment stage projects with, or shadows shift away
// from their casters. No depth bias is added here: the lit stage moves its lookup point along the
// normal and subtracts a small depth instead.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * iModel * vec4(aPos, 1.0); }
)";

// Depth is written without any help from the shader, so the body is empty, but OpenGL ES needs a
// fragment stage to link a program. No texture is read, so a caster's see-through texels still
// cast the shadow of the whole triangle.
inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Positions are in the units of uScreen, with the origin at the bottom left and y upward: on a
// screen of 800 by 600, (400, 150) becomes (0, -0.5). uScreen must not be zero in either part.
// Locations 1 and 2 mean uv and colour here, not normal and uv as in the lit program, so the two
// need different vertex arrays.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The vertex colour tints the texel, alpha included: 0.5 times 0.5 gives 0.25. Colour is not
// multiplied by alpha here, which suits blending that uses the source alpha as its factor. Plain
// coloured shapes need a white texture bound, since one is sampled for every pixel.
inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

}  // namespace engine::shaders

#pragma once
// Cameras and the scene-wide look (fog, ambient, background). Pure data and
// projection maths: the renderer draws from it, headless runs still use it.
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {

// The drawable surface in pixels, and the part of it that nothing of the device covers
// (a phone's notch, rounded corners or home bar): the safe area, given as margins that are
// fractions of the screen's width (left, right) and height (top, bottom).
struct SafeMargins {
  float left = 0, right = 0, top = 0, bottom = 0;
  template <class V>
  void reflect(V& v) {
    v("left", left);
    v("right", right);
    v("top", top);
    v("bottom", bottom);
  }
};

class Screen {
 public:
  static int width() { return w_; }
  static int height() { return h_; }
  static void setSize(int w, int h) {
    w_ = w;
    h_ = h;
  }
  static void setSafeMargins(const SafeMargins& m) { safe_ = m; }
  static const SafeMargins& safeMargins() { return safe_; }
  // The safe area's corners in pixels, origin bottom-left.
  static Vec2 safeMin() { return {safe_.left * w_, safe_.bottom * h_}; }
  static Vec2 safeMax() { return {(1 - safe_.right) * w_, (1 - safe_.top) * h_}; }

 private:
  static inline int w_ = 540, h_ = 960;
  static inline SafeMargins safe_;
};

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
  Vec3 point(float d) const { return origin + direction * d; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  // The narrowest width / height at which fieldOfView holds (0: always). On a narrower
  // screen (a tall phone) the vertical view widens so the sides see as far as at this shape.
  float keepWidthFromAspect = 0;
  float nearClip = 0.3f;
  float farClip = 1000;
  float depth = 0;         // higher draws later (on top)
  bool clearColor = true;  // false: clear depth only, draw over lower cameras
  Color backgroundColor{0.5f, 0.7f, 0.9f, 1};
  bool isMain = false;   // the scene's main camera
  int cullingMask = -1;  // layers drawn

  template <class V>
  void reflect(V& v) {
    v("fieldOfView", fieldOfView);
    v("keepWidthFromAspect", keepWidthFromAspect);
    v("nearClip", nearClip);
    v("farClip", farClip);
    v("depth", depth);
    v("clearColor", clearColor);
    v("backgroundColor", backgroundColor);
    v("isMain", isMain);
    v("cullingMask", cullingMask);
  }

  void OnEnable() override;
  void OnDisable() override;

  static Camera* main();
  static const std::vector<Camera*>& all();  // enabled cameras, by depth

  float aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }
  // The vertical field of view drawn with: fieldOfView, widened for screens narrower
  // than keepWidthFromAspect.
  float verticalFov() const;
  Mat4 view() const;
  Mat4 projection() const;
  // Screen pixels (origin bottom-left) with z = distance along the forward axis.
  Vec3 worldToScreenPoint(const Vec3& world) const;
  // The point `screen.z` units in front of the camera along its forward axis under that pixel.
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  Ray screenPointToRay(const Vec2& screen) const;
};

struct RenderSettings {
  static inline bool fog = true;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
  static inline float fogStart = 25;
  static inline float fogEnd = 80;
  static inline Color ambient{0.55f, 0.55f, 0.6f, 1};
};

// A scene's own fog and ambient light, set when the scene starts (the look is
// process-wide and would otherwise carry over from the scene before). Fields
// left out are the engine's defaults above.
class SceneLook : public Component {
 public:
  bool fog = true;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogStart = 25;
  float fogEnd = 80;
  Color ambient{0.55f, 0.55f, 0.6f, 1};

  template <class V>
  void reflect(V& v) {
    v("fog", fog);
    v("fogColor", fogColor);
    v("fogStart", fogStart);
    v("fogEnd", fogEnd);
    v("ambient", ambient);
  }
  void Awake() override;
};

}  // namespace engine

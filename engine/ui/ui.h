#pragma once
// The interface toolkit: canvases scaled from a portrait reference resolution,
// anchored rectangles, images, rich-text labels, buttons, touch areas, canvas
// groups for fades, immediate-mode labels and indicator arrows.
//
// Every element is a descendant of a Canvas. Each frame the interface appends
// textured, tinted quads to DrawList2D in draw order (parent before children,
// siblings in order, canvases by sortOrder) and hit-tests the pointer in the
// reverse order, topmost first.
//
// Units: layout numbers (anchoredPosition, sizeDelta, font sizes) are reference
// pixels of the 1080 x 1920 canvas; computed rectangles are screen pixels, origin
// bottom-left. An element's Transform adds to its layout: localPosition x/y is an
// extra offset in reference pixels, localScale x/y scales it about its pivot and
// the z Euler angle turns it counter-clockwise, so clips and tweens of the
// transform move, pop and spin interface elements.
//
// Frame: the pointer is handled right after the world sets this frame's pointer
// state (Phase::PointerReady, before Update): a press taken by the interface is
// consumed (Input::consumed()), button clicks and touch-area callbacks run there.
// The quads are built at Phase::Draw; UiSystem::buildDrawList() builds them at
// once (at most once per frame) for a renderer that wants them earlier.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/tree_check.h"
#include "engine/ui/atlas.h"
#include "engine/ui/text.h"

namespace engine {

class UiButton;
class UiImage;

// 2D affine map from an element's layout space to screen pixels.
struct Affine2 {
  Vec2 x{1, 0}, y{0, 1}, t{0};
  Vec2 apply(Vec2 p) const { return x * p.x + y * p.y + t; }
  Affine2 operator*(const Affine2& o) const;
  Affine2 inverse() const;
};

enum class CanvasScaleMode { Expand, MatchWidthOrHeight, ConstantPixelSize };
constexpr auto enumNames(CanvasScaleMode) {
  return std::array{std::pair{"Expand", CanvasScaleMode::Expand},
                    std::pair{"MatchWidthOrHeight", CanvasScaleMode::MatchWidthOrHeight},
                    std::pair{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize}};
}

// Root of an interface tree. Expand (the default) scales by the smaller of
// width/1080 and height/1920, so the whole reference layout stays on screen for
// 540x960 (scale 0.5) and for wide windows alike; the extra room goes to the
// stretched anchors. MatchWidthOrHeight blends width (0) and height (1) matching.
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
  float matchWidthOrHeight = 0;
  int sortOrder = 0;  // higher draws later, on top, and is hit first

  template <class V>
  void reflect(V& v) {
    v("referenceResolution", referenceResolution);
    v("scaleMode", scaleMode);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("sortOrder", sortOrder);
  }
  ~Canvas() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  float scaleFactor() const;  // screen pixels per reference pixel
  ScreenRect rect() const;    // the screen's safe area (the whole screen unless a device covers its edges)
  bool isRoot() const;        // no canvas above it
  // Appends this canvas's quads in draw order (tests, custom renderers).
  void appendQuads(std::vector<Quad2D>& out) const;

 private:
  // Kept between frames so that drawing allocates nothing once warm.
  mutable std::vector<UiButton*> buttons_;
  mutable std::vector<std::pair<const UiImage*, const UiButton*>> remote_;
};

// Anchored rectangle. Anchors are fractions of the parent rectangle; pivot is a
// fraction of this one. An object under a canvas without a UiRect fills its parent.
class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f}, anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0};  // pivot offset from the anchor reference point, reference pixels
  Vec2 sizeDelta{100};       // size beyond the anchors' span, reference pixels

  template <class V>
  void reflect(V& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
  }

  void setAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  void stretch() {  // fill the parent exactly
    anchorMin = Vec2(0);
    anchorMax = Vec2(1);
    sizeDelta = Vec2(0);
    anchoredPosition = Vec2(0);
  }

  // Layout rectangle in screen pixels, before this element's scale and rotation.
  ScreenRect rect() const;
  // Screen bounds after scale and rotation of this element and its parents.
  ScreenRect screenRect() const;
  Affine2 toScreen() const;
  // The pivot in screen pixels: where the element "is" on the screen.
  Vec2 screenPosition() const;
  bool contains(Vec2 screenPoint) const;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillOrigin { Left, Right };
constexpr auto enumNames(ImageType) {
  return std::array{std::pair{"Simple", ImageType::Simple}, std::pair{"Sliced", ImageType::Sliced},
                    std::pair{"Filled", ImageType::Filled}};
}
constexpr auto enumNames(FillOrigin) {
  return std::array{std::pair{"Left", FillOrigin::Left}, std::pair{"Right", FillOrigin::Right}};
}

class UiImage : public Component {
 public:
  std::string sprite;  // atlas name ("panel", "circle") or TextureStore name; empty: plain colour
  Color color{1, 1, 1, 1};
  ImageType type = ImageType::Simple;
  bool preserveAspect = false;
  float fillAmount = 1;  // Filled: share of the width shown, clamped to 0..1
  FillOrigin fillOrigin = FillOrigin::Left;
  float sliceScale = 1;     // Sliced: reference pixels per sprite border pixel
  bool slicedFill = false;  // Filled: draw the shown part as a 9-slice, so rounded ends stay round
  bool raycastTarget = true;

  template <class V>
  void reflect(V& v) {
    v("sprite", sprite);
    v("color", color);
    v("imageType", type);  // "type" names the component itself in designer data
    v("preserveAspect", preserveAspect);
    v("fillAmount", fillAmount);
    v("fillOrigin", fillOrigin);
    v("sliceScale", sliceScale);
    v("slicedFill", slicedFill);
    v("raycastTarget", raycastTarget);
  }
  void setFillAmount(float f);
  void setColor(const Color& c) { color = c; }
  void setAlpha(float a) { color.a = a; }
  float alpha() const { return color.a; }
  // Quads of this image for a given layout rectangle and map (used by the canvas).
  void appendQuads(std::vector<Quad2D>& out, const ScreenRect& r, const Affine2& m, float canvasScale,
                   const Color& tint) const;
};

class UiText : public Component {
 public:
  std::string text;
  float fontSize = 48;  // reference pixels
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  bool wrap = true;
  bool bold = false;
  float lineSpacing = 1;
  Color outlineColor{0, 0, 0, 0};  // alpha 0: no outline
  float outlineWidth = 4;          // reference pixels
  Color shadowColor{0, 0, 0, 0};   // alpha 0: no shadow
  Vec2 shadowOffset{0, -6};        // reference pixels
  bool raycastTarget = false;

  template <class V>
  void reflect(V& v) {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    v("align", align);
    v("valign", valign);
    v("wrap", wrap);
    v("bold", bold);
    v("lineSpacing", lineSpacing);
    v("outlineColor", outlineColor);
    v("outlineWidth", outlineWidth);
    v("shadowColor", shadowColor);
    v("shadowOffset", shadowOffset);
    v("raycastTarget", raycastTarget);
  }
  void setText(std::string t) { text = std::move(t); }
  void setColor(const Color& c) { color = c; }
  void setAlpha(float a) { color.a = a; }
  float alpha() const { return color.a; }
  TextStyle style() const;
  void appendQuads(std::vector<Quad2D>& out, const ScreenRect& r, const Affine2& m, float canvasScale,
                   float alphaMul) const;
  // The text laid out in a rectangle at a canvas scale. The layout is kept and made
  // again only when the text, a layout field, the scale or the rectangle changes; a
  // new colour only recolours it.
  const TextLayout& layout(const ScreenRect& r, float canvasScale) const;
  int layoutsMade() const { return cache_.made; }  // how often it was laid out (tests)

 private:
  struct LayoutCache {
    bool valid = false;
    std::string text;
    TextStyle style;
    float scale = 0;
    ScreenRect box;
    TextLayout layout;
    int made = 0;
  };
  mutable LayoutCache cache_;
};

// A method of a component, named in the scene data:
//   {"target": {"ref": "Path/To/Object"}, "component": "UILogic", "method": "StartGameplayButton"}
// An empty component name calls the first component of the target that has the method.
// Loading checks that the method is there (tree_check.h).
struct UiCall {
  Handle<GameObject> target;
  std::string component;
  std::string method;
  template <class V>
  void reflect(V& v) {
    v("target", target, kRequired);  // a dangling reference is reported when the tree is built
    v("component", component);
    v("method", method, kRequired);
  }
  void invoke() const;
};
// Checks each call of a list field (`field` is its JSON pointer below the component).
void checkCalls(const std::vector<UiCall>& calls, const std::string& field, TreeCheck& check);

// Tints its image (the one on its object unless targetGraphic says otherwise) and
// fires on a press released inside it while interactable.
class UiButton : public Component {
 public:
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Handle<UiImage> targetGraphic;
  bool tintChildren = false;  // the tint also falls on every image below the button
  std::vector<UiCall> onClick;

  template <class V>
  void reflect(V& v) {
    v("interactable", interactable);
    v("normalColor", normalColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
    v("targetGraphic", targetGraphic);
    v("tintChildren", tintChildren);
    v("onClick", onClick);
  }
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void removeAllListeners() { listeners_.clear(); }
  // Interactable here and in every canvas group above.
  bool isInteractable() const;
  bool isPressed() const { return pressed_ && inside_; }
  Color currentTint() const;
  void click();  // what a completed press does
  // Runs before the calls of every button's click (a tap sound, say).
  static inline std::function<void()> onAnyClick;
  void checkCalls(TreeCheck& check) const { engine::checkCalls(onClick, "/onClick", check); }

 private:
  friend class UiSystem;
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false, inside_ = false;
};

// Takes presses over its rectangle (a stretched UiRect makes it full-screen).
class UiTouchArea : public Component {
 public:
  std::vector<UiCall> onPress, onRelease;
  template <class V>
  void reflect(V& v) {
    v("onPress", onPress);
    v("onRelease", onRelease);
  }
  void addPressListener(std::function<void(Vec2)> fn) { pressFns_.push_back(std::move(fn)); }
  void addReleaseListener(std::function<void(Vec2)> fn) { releaseFns_.push_back(std::move(fn)); }
  bool isPressed() const { return pressed_; }
  void checkCalls(TreeCheck& check) const {
    engine::checkCalls(onPress, "/onPress", check);
    engine::checkCalls(onRelease, "/onRelease", check);
  }

 private:
  friend class UiSystem;
  void press(Vec2 p);
  void release(Vec2 p);
  std::vector<std::function<void(Vec2)>> pressFns_, releaseFns_;
  bool pressed_ = false;
};

// Multiplies the alpha of everything below it; can make the subtree
// non-interactable or let presses fall through it.
class UiCanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  template <class V>
  void reflect(V& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
  }
  void setAlpha(float a) { alpha = a; }
  // A clip player on the same object fades the group with its clips' alpha curves.
  void Awake() override;
};

class UiSystem {
 public:
  // Appends every enabled root canvas's quads to DrawList2D, at most once per frame.
  static void buildDrawList();
  // Hit tests this frame's pointer; runs from the world's PointerReady hook.
  static void processInput();
  // The topmost element taking presses at a screen point, or null.
  static GameObject* hit(Vec2 screenPoint);
  static bool pointerOverUi(Vec2 screenPoint) { return hit(screenPoint) != nullptr; }
  // In draw order. One list, reused: it holds until the next call.
  static const std::vector<Canvas*>& rootCanvases();
};

// Immediate-mode labels for OnGUI. The rectangle is in screen pixels with the
// origin at the TOP-left and y down, as immediate GUIs lay out; size is in screen
// pixels. Labels go straight to DrawList2D, after every canvas of the frame.
struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;
};
class Gui {
 public:
  static void label(const GuiRect& r, const std::string& text, float size = 24, Color color = {1, 1, 1, 1},
                    TextAlign align = TextAlign::Left);
};

// Off-screen indicator arrows: the "arrow_up" sprite turned by angle degrees
// counter-clockwise (0 points up, 90 points left), centred on a screen point.
class UiArrow {
 public:
  static Quad2D quad(Vec2 screenPoint, float angleDegrees, float sizePixels, Color color = {1, 1, 1, 1},
                     const std::string& sprite = "arrow_up");
  static void draw(Vec2 screenPoint, float angleDegrees, float sizePixels, Color color = {1, 1, 1, 1},
                   const std::string& sprite = "arrow_up");
};

}  // namespace engine

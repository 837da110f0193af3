/*
 * Lays out the interface tree, turns it into quads and routes the pointer to its buttons and touch
 * areas. walk goes down from a root canvas and hands each active object a Node: its rectangle, its
 * map to the screen, and the alpha, flags and tint it inherits. Drawing and hit testing share that
 * walk, so what is drawn last is hit first. Each world has its own SystemState, whose hooks call
 * processInput and buildDrawList. Rectangles are worked out anew on each request, while text
 * layouts are cached.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/clip_player.h"
#include "engine/core/camera.h"
#include "engine/core/draw2d.h"
#include "engine/core/guard.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/offscreen_arrows.h"

namespace engine {

HW_COMPONENT(Canvas);
HW_COMPONENT(UiRect);
HW_COMPONENT(UiImage);
HW_COMPONENT(UiText);
HW_COMPONENT(UiButton);
HW_COMPONENT(UiTouchArea);
HW_COMPONENT(UiCanvasGroup);

// The product applies o first and then this map. x and y are the images of the unit axes and t is
// the offset.
Affine2 Affine2::operator*(const Affine2& o) const {
  Affine2 r;
  r.x = x * o.x.x + y * o.x.y;
  r.y = x * o.y.x + y * o.y.y;
  r.t = apply(o.t);
  return r;
}

// A map that scales by 2 and moves by (10, 0) has determinant 4; its inverse halves and moves by
// (-5, 0), taking (14, 6) back to (2, 3). A flattened map, such as one with scale 0, sends each
// point far outside.
Affine2 Affine2::inverse() const {
  float det = x.x * y.y - y.x * x.y;
  if (std::abs(det) < 1e-12f) return Affine2{Vec2(0), Vec2(0), Vec2(-1e30f)};  // maps nothing inside
  Affine2 r;
  r.x = Vec2(y.y, -x.y) / det;
  r.y = Vec2(-y.x, x.x) / det;
  r.t = -(r.x * t.x + r.y * t.y);
  return r;
}

namespace {

Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// What an element inherits from the elements above it.
struct Node {
  ScreenRect rect;  // layout rectangle, in the space the map takes to the screen
  Affine2 m;
  float scale = 1;  // screen pixels per reference pixel
  float alpha = 1;
  bool interactable = true;
  bool blocks = true;
  GameObject* canvasObject = nullptr;
  const UiButton* tintingButton = nullptr;  // the nearest button above that tints its children
};

bool isIdentityTransform(const Vec3& s, float angle) { return s.x == 1 && s.y == 1 && angle == 0; }

// Starts from a copy of the parent, so an object without a UiRect keeps its parent's rectangle.
// Position and anchors move the rectangle itself, while scale and rotation go only into the map;
// descendants are therefore laid out unturned and follow through m.
Node childNode(const Node& parent, GameObject& go) {
  Node n = parent;
  const UiRect* r = go.getComponent<UiRect>();
  const float k = parent.scale;
  if (r) {
    Vec2 ps = parent.rect.size();
    // Along one axis: a parent from 0 to 200, both anchors and the pivot at 0.5, sizeDelta 40,
    // anchoredPosition 10 and scale 2 give a size of 80 around 120, so 80 to 160. Anchors set
    // apart add their distance to the size.
    Vec2 a0 = parent.rect.min + ps * r->anchorMin, a1 = parent.rect.min + ps * r->anchorMax;
    Vec2 size = (a1 - a0) + r->sizeDelta * k;
    Vec2 pivotPos = a0 + (a1 - a0) * r->pivot + r->anchoredPosition * k;
    n.rect.min = pivotPos - size * r->pivot;
    n.rect.max = n.rect.min + size;
  }
  const Transform& t = go.transform();
  Vec2 offset = Vec2(t.localPosition()) * k;
  n.rect.min += offset;
  n.rect.max += offset;
  Vec3 s = t.localScale();
  float angle = t.localEulerAngles().z;
  if (!isIdentityTransform(s, angle)) {
    Vec2 pivot = r ? r->pivot : Vec2(0.5f);
    Vec2 pp = n.rect.min + n.rect.size() * pivot;
    float a = angle * math::kDeg2Rad;
    Affine2 local;
    local.x = Vec2(std::cos(a), std::sin(a)) * s.x;
    local.y = Vec2(-std::sin(a), std::cos(a)) * s.y;
    // Chosen so that pp maps to itself, which makes the object turn and scale about its pivot.
    local.t = pp - local.x * pp.x - local.y * pp.y;
    n.m = parent.m * local;
  }
  // A tinting button nearer to the object replaces one further up; their tints do not multiply.
  if (auto* b = go.getComponent<UiButton>(); b && b->enabled() && b->tintChildren) n.tintingButton = b;
  // Alphas multiply down the tree, 0.5 inside 0.5 giving 0.25, and a group can switch the two
  // flags off but not back on.
  if (auto* g = go.getComponent<UiCanvasGroup>(); g && g->enabled()) {
    n.alpha *= g->alpha;
    n.interactable = n.interactable && g->interactable;
    n.blocks = n.blocks && g->blocksRaycasts;
  }
  return n;
}

Node rootNode(const Canvas& c) {
  Node n;
  n.rect = c.rect();
  n.scale = c.scaleFactor();
  n.canvasObject = &c.gameObject();
  if (auto* g = c.getComponent<UiCanvasGroup>(); g && g->enabled()) {
    n.alpha = g->alpha;
    n.interactable = g->interactable;
    n.blocks = g->blocksRaycasts;
  }
  return n;
}

// The node of any object: walks up to its root canvas (or the bare screen at scale 1).
Node nodeOf(GameObject& go) {
  // Only a root canvas ends the climb here; a nested canvas is laid out like any other element.
  if (auto* c = go.getComponent<Canvas>(); c && c->isRoot()) return rootNode(*c);
  if (Transform* p = go.transform().parent()) return childNode(nodeOf(p->gameObject()), go);
  Node screen;
  screen.rect = {Vec2(0), Vec2(Screen::width(), Screen::height())};
  return childNode(screen, go);
}

// Visits every active object below a root canvas in draw order.
template <class F>
void walk(GameObject& go, const Node& n, F& visit) {
  // Parents come before their children, so children are drawn on top. Skipping an inactive child
  // skips its whole subtree; the starting object is not tested here.
  visit(go, n);
  for (Transform* c : go.transform().children()) {
    GameObject& child = c->gameObject();
    if (!child.activeInHierarchy()) continue;
    walk(child, childNode(n, child), visit);
  }
}

// A layout rectangle drawn through a map: a quad centred on the mapped centre,
// sized by the map's scale and turned by its angle.
void emit(std::vector<Quad2D>& out, const ScreenRect& r, Vec2 uv0, Vec2 uv1, const Color& c, int tex,
          const Affine2& m) {
  Vec2 sz = r.size();
  if (sz.x <= 0 || sz.y <= 0 || c.a <= 0) return;
  Quad2D q;
  Vec2 centre = m.apply(r.center());
  Vec2 half = sz * 0.5f * Vec2(glm::length(m.x), glm::length(m.y));
  q.min = centre - half;
  q.max = centre + half;
  q.uvMin = uv0;
  q.uvMax = uv1;
  q.color = c;
  q.texture = tex;
  // The angle of the mapped x axis, in degrees: an axis pointing to (0, 1) gives 90.
  q.rotation = std::atan2(m.x.y, m.x.x) * math::kRad2Deg;
  if (std::abs(q.rotation) < 1e-4f) q.rotation = 0;
  out.push_back(q);
}

struct HitEntry {
  GameObject* go;
  ScreenRect rect;
  Affine2 inverse;
};

// Each world's interface: its enabled canvases, the press in progress, and the
// hooks that take the pointer and build the quads in that world's frames.
struct SystemState {
  std::vector<Canvas*> canvases;  // enabled ones
  std::vector<Canvas*> roots;     // rootCanvases(), kept for its capacity
  std::vector<HitEntry> hits;     // hitEntries(), likewise
  World& world;
  int inputHook = 0, drawHook = 0;
  bool builtThisFrame = false;
  // Handles rather than pointers, as the pressed object can be destroyed between press and
  // release; they are tested before use.
  Handle<UiButton> pressedButton;
  Handle<UiTouchArea> pressedArea;
  explicit SystemState(World& w) : world(w) {
    inputHook = w.addHook(Phase::PointerReady, [this] {
      builtThisFrame = false;
      UiSystem::processInput();
    });
    drawHook = w.addHook(Phase::Draw, [] { UiSystem::buildDrawList(); });
  }
  // The pointer hook captures this object, so it must not outlive it.
  ~SystemState() {
    world.removeHook(inputHook);
    world.removeHook(drawHook);
  }
};
// The current world's interface, made on first use.
SystemState& sys() { return World::current().system<SystemState>(); }
// The current world's interface, or null when it has none.
SystemState* existing() {
  // Lookups and teardown use this form, so asking about a world without an interface does not
  // create one.
  World* w = World::currentOrNull();
  return w ? w->findSystem<SystemState>() : nullptr;
}

// Images and texts take presses only when marked as targets, buttons and touch areas whenever they
// are enabled, even with nothing visible on the same object.
bool takesPresses(GameObject& go) {
  for (auto& c : go.components()) {
    if (!c->enabled()) continue;
    if (auto* i = dynamic_cast<UiImage*>(c.get()); i && i->raycastTarget) return true;
    if (auto* t = dynamic_cast<UiText*>(c.get()); t && t->raycastTarget) return true;
    if (dynamic_cast<UiButton*>(c.get()) || dynamic_cast<UiTouchArea*>(c.get())) return true;
  }
  return false;
}

// Every element that takes presses, in draw order; the list holds until the next call.
const std::vector<HitEntry>& hitEntries() {
  static const std::vector<HitEntry> none;
  SystemState* s = existing();
  if (!s) return none;
  std::vector<HitEntry>& out = s->hits;
  out.clear();
  for (Canvas* c : UiSystem::rootCanvases()) {
    auto visit = [&](GameObject& go, const Node& n) {
      // An element under a non-blocking group is left out, and the press reaches whatever lies
      // beneath.
      if (n.blocks && takesPresses(go)) out.push_back({&go, n.rect, n.m.inverse()});
    };
    walk(c->gameObject(), rootNode(*c), visit);
  }
  return out;
}

// The nearest button or touch area at or above the object, up to its canvas.
Component* handlerOf(GameObject* go) {
  // Climbing lets a press on a label or icon count for the button around it. On one object an
  // enabled button comes before a touch area; a null go gives null.
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
    GameObject& g = t->gameObject();
    if (auto* b = g.getComponent<UiButton>(); b && b->enabled()) return b;
    if (auto* a = g.getComponent<UiTouchArea>(); a && a->enabled()) return a;
    if (auto* c = g.getComponent<Canvas>(); c && c->isRoot()) break;
  }
  return nullptr;
}

}  // namespace

// ---- Canvas ----

Canvas::~Canvas() {
  if (SystemState* s = existing()) std::erase(s->canvases, this);
}

// Makes sure the world's state exists, and with it the input and draw hooks.
void Canvas::Awake() { sys(); }

void Canvas::OnEnable() {
  auto& s = sys();
  if (std::find(s.canvases.begin(), s.canvases.end(), this) == s.canvases.end()) s.canvases.push_back(this);
}
void Canvas::OnDisable() {
  if (SystemState* s = existing()) std::erase(s->canvases, this);
}

// A 960 x 1080 safe area against a 1920 x 1080 reference gives w 0.5 and h 1. Expand takes 0.5, so
// the whole reference fits; a match of 0.5 averages the logarithms and gives about 0.71.
float Canvas::scaleFactor() const {
  const ScreenRect r = rect();
  float w = (r.max.x - r.min.x) / std::max(referenceResolution.x, 1.0f);
  float h = (r.max.y - r.min.y) / std::max(referenceResolution.y, 1.0f);
  switch (scaleMode) {
    case CanvasScaleMode::Expand:
      return std::min(w, h);
    case CanvasScaleMode::MatchWidthOrHeight: {
      float m = math::clamp01(matchWidthOrHeight);
      return std::exp2(math::lerp(std::log2(w), std::log2(h), m));
    }
    case CanvasScaleMode::ConstantPixelSize:
      return 1;
  }
  return 1;
}

ScreenRect Canvas::rect() const { return {Screen::safeMin(), Screen::safeMax()}; }

bool Canvas::isRoot() const {
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().getComponent<Canvas>()) return false;
  return true;
}

// Both lists are members so that they keep their capacity. They are filled before the walk,
// because an image does not know which button points at it.
void Canvas::appendQuads(std::vector<Quad2D>& out) const {
  // Buttons that tint an image somewhere else than on their own object.
  buttons_.clear();
  remote_.clear();
  gameObject().getComponentsInChildren(buttons_);
  for (UiButton* b : buttons_)
    if (UiImage* img = b->targetGraphic.get()) remote_.push_back({img, b});
  // A button that targets the image decides alone, and if it is disabled the result is null.
  // Otherwise the button on the image's own object counts, provided it has no target set.
  auto buttonFor = [&](const UiImage* img) -> const UiButton* {
    for (auto& [i, b] : remote_)
      if (i == img) return b->enabled() ? b : nullptr;
    auto* b = img->getComponent<UiButton>();
    return b && b->enabled() && !b->targetGraphic ? b : nullptr;
  };
  auto visit = [&](GameObject& go, const Node& n) {
    if (n.alpha <= 0) return;
    for (auto& c : go.components()) {
      if (!c->enabled()) continue;
      if (auto* img = dynamic_cast<UiImage*>(c.get())) {
        Color tint{1, 1, 1, n.alpha};
        // One tint at most applies: the image's own button wins over a tinting button above it.
        if (const UiButton* b = buttonFor(img))
          tint = mul(tint, b->currentTint());
        else if (n.tintingButton)
          tint = mul(tint, n.tintingButton->currentTint());
        img->appendQuads(out, n.rect, n.m, n.scale, tint);
      } else if (auto* txt = dynamic_cast<UiText*>(c.get())) {
        txt->appendQuads(out, n.rect, n.m, n.scale, n.alpha);
      } else if (auto* arrows = dynamic_cast<UiOffscreenArrows*>(c.get())) {
        arrows->appendQuads(out, n.scale, n.alpha);
      }
    }
  };
  walk(gameObject(), rootNode(*this), visit);
}

// ---- UiRect ----

ScreenRect UiRect::rect() const { return nodeOf(gameObject()).rect; }
Affine2 UiRect::toScreen() const { return nodeOf(gameObject()).m; }

// The upright box around the four mapped corners, so it can exceed the element itself: a square of
// side 10 turned 45 degrees gives about 14.1.
ScreenRect UiRect::screenRect() const {
  Node n = nodeOf(gameObject());
  Vec2 c[4] = {n.rect.min, {n.rect.max.x, n.rect.min.y}, n.rect.max, {n.rect.min.x, n.rect.max.y}};
  ScreenRect r{n.m.apply(c[0]), n.m.apply(c[0])};
  for (auto& p : c) {
    Vec2 q = n.m.apply(p);
    r.min = glm::min(r.min, q);
    r.max = glm::max(r.max, q);
  }
  return r;
}

Vec2 UiRect::screenPosition() const {
  Node n = nodeOf(gameObject());
  return n.m.apply(n.rect.min + pivot * n.rect.size());
}

// Brings the point back into layout space, which stays exact for turned elements where screenRect
// would be too large.
bool UiRect::contains(Vec2 screenPoint) const {
  Node n = nodeOf(gameObject());
  return n.rect.contains(n.m.inverse().apply(screenPoint));
}

// ---- UiImage ----

void UiImage::setFillAmount(float f) { fillAmount = math::clamp01(f); }

void UiImage::appendQuads(std::vector<Quad2D>& out, const ScreenRect& rect, const Affine2& m, float canvasScale,
                          const Color& tint) const {
  Sprite sp;
  if (sprite.empty() || !findSprite(sprite, sp)) sp = Sprite{};  // plain white
  const Color c = mul(color, tint);
  ScreenRect r = rect;
  if (preserveAspect && sp.size.x > 0 && sp.size.y > 0) {
    Vec2 sz = r.size();
    float aspect = sp.size.x / sp.size.y;
    // A square sprite in a 200 x 100 rectangle has aspect 1 against 2, so the height limits it and
    // it becomes 100 x 100, centred.
    Vec2 fit = sz.x / sz.y > aspect ? Vec2(sz.y * aspect, sz.y) : Vec2(sz.x, sz.x / aspect);
    Vec2 centre = r.center();
    r = {centre - fit * 0.5f, centre + fit * 0.5f};
  }
  // Borders keep their size; the middle stretches.
  auto sliced = [&](const ScreenRect& r) {
    // Borders shrink together when the rectangle is smaller than both of them.
    Vec4 b = sp.border * sliceScale * canvasScale;
    Vec2 sz = r.size();
    // Borders of 20 and 40 in a width of 30 are scaled by 0.5 to 10 and 20, leaving no middle. The
    // second test avoids dividing by zero.
    if (b.x + b.z > sz.x && b.x + b.z > 0) {
      float k = sz.x / (b.x + b.z);
      b.x *= k;
      b.z *= k;
    }
    if (b.y + b.w > sz.y && b.y + b.w > 0) {
      float k = sz.y / (b.y + b.w);
      b.y *= k;
      b.w *= k;
    }
    Vec2 uvPerPx = (sp.uvMax - sp.uvMin) / glm::max(sp.size, Vec2(1));
    float xs[4] = {r.min.x, r.min.x + b.x, r.max.x - b.z, r.max.x};
    float ys[4] = {r.min.y, r.min.y + b.y, r.max.y - b.w, r.max.y};
    float us[4] = {sp.uvMin.x, sp.uvMin.x + sp.border.x * uvPerPx.x, sp.uvMax.x - sp.border.z * uvPerPx.x, sp.uvMax.x};
    float vs[4] = {sp.uvMin.y, sp.uvMin.y + sp.border.y * uvPerPx.y, sp.uvMax.y - sp.border.w * uvPerPx.y, sp.uvMax.y};
    // Nine patches; those without width or height are dropped by emit, so a sprite without borders
    // ends up as a single quad.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        emit(out, {{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c, sp.texture, m);
  };
  switch (type) {
    case ImageType::Simple:
      emit(out, r, sp.uvMin, sp.uvMax, c, sp.texture, m);
      break;
    case ImageType::Filled: {
      float f = math::clamp01(fillAmount);
      if (f <= 0) break;
      // Crops instead of squeezing: at 0.25 an image 200 wide is drawn 50 wide with a quarter of
      // its u range.
      float w = r.size().x * f, du = (sp.uvMax.x - sp.uvMin.x) * f;
      ScreenRect part = r;
      Vec2 uv0 = sp.uvMin, uv1 = sp.uvMax;
      if (fillOrigin == FillOrigin::Left) {
        part.max.x = r.min.x + w;
        uv1.x = sp.uvMin.x + du;
      } else {
        part.min.x = r.max.x - w;
        uv0.x = sp.uvMax.x - du;
      }
      // A sliced fill shrinks the whole nine-patch, so the moving end keeps its cap; uv0 and uv1
      // are not used for it.
      if (slicedFill)
        sliced(part);
      else
        emit(out, part, uv0, uv1, c, sp.texture, m);
      break;
    }
    case ImageType::Sliced: {
      sliced(r);
      break;
    }
  }
}

// ---- UiCanvasGroup ----

void UiCanvasGroup::Awake() {
  auto* player = gameObject().getComponent<ClipPlayer>();
  if (!player || player->alphaSetter) return;
  // The setter is stored in the player, which may outlast this group, so it checks a handle
  // instead of capturing this.
  Handle<UiCanvasGroup> self(this);
  player->alphaSetter = [self](float a) {
    if (self) self->alpha = a;
  };
}

// ---- UiText ----

TextStyle UiText::style() const {
  TextStyle s;
  s.size = fontSize;
  s.color = color;
  s.align = align;
  s.valign = valign;
  s.wrap = wrap;
  s.bold = bold;
  s.lineSpacing = lineSpacing;
  return s;
}

namespace {
// Styles that lay text out alike (they may differ in colour).
bool sameLayout(const TextStyle& a, const TextStyle& b) {
  return a.size == b.size && a.align == b.align && a.valign == b.valign && a.wrap == b.wrap && a.bold == b.bold &&
         a.lineSpacing == b.lineSpacing;
}
bool sameRect(const ScreenRect& a, const ScreenRect& b) { return a.min == b.min && a.max == b.max; }

// Gives the quads that take the style's colour a new one (inline icons keep theirs but its alpha).
void recolor(TextLayout& lay, const Color& c) {
  for (size_t i = 0; i < lay.quads.size(); ++i) {
    if (lay.ownColor[i]) continue;
    if (lay.isSprite[i])
      lay.quads[i].color.a = c.a;
    else
      lay.quads[i].color = c;
  }
}
}  // namespace

const TextLayout& UiText::layout(const ScreenRect& r, float canvasScale) const {
  LayoutCache& k = cache_;
  const TextStyle st = style();
  // A moved box also forces a new layout, since the quads hold absolute positions. The object's
  // scale and rotation are not compared, because emit applies those later through the map.
  if (!k.valid || k.text != text || !sameLayout(k.style, st) || k.scale != canvasScale || !sameRect(k.box, r)) {
    layoutText(text, st, canvasScale, r, k.layout);
    k.text = text;
    k.style = st;
    k.scale = canvasScale;
    k.box = r;
    k.valid = true;
    ++k.made;
  } else if (k.style.color != st.color) {
    recolor(k.layout, st.color);
    k.style.color = st.color;
  }
  return k.layout;
}

void UiText::appendQuads(std::vector<Quad2D>& out, const ScreenRect& r, const Affine2& m, float canvasScale,
                         float alphaMul) const {
  if (text.empty()) return;
  const TextLayout& lay = layout(r, canvasScale);
  // Emits the text's quads once, shifted. With an override the colour is replaced but the glyph's
  // alpha still counts: a 0.5 shadow on 0.8 text gives 0.4 before alphaMul. Icons get neither
  // shadow nor outline. The shift comes before the map, so a shadow turns with its text.
  auto pass = [&](Vec2 offset, const Color* override) {
    for (size_t i = 0; i < lay.quads.size(); ++i) {
      const Quad2D& q = lay.quads[i];
      if (override && lay.isSprite[i]) continue;
      Color c = override ? Color{override->r, override->g, override->b, override->a * q.color.a} : q.color;
      c.a *= alphaMul;
      emit(out, {q.min + offset, q.max + offset}, q.uvMin, q.uvMax, c, q.texture, m);
    }
  };
  if (shadowColor.a > 0) pass(shadowOffset * canvasScale, &shadowColor);
  if (outlineColor.a > 0 && outlineWidth > 0) {
    float w = outlineWidth * canvasScale;
    // Eight copies, 45 degrees apart, form the outline; together with shadow and text, a glyph can
    // cost ten quads.
    for (int k = 0; k < 8; ++k) {
      float a = k * math::kPi / 4;
      pass(Vec2(std::cos(a), std::sin(a)) * w, &outlineColor);
    }
  }
  pass(Vec2(0), nullptr);
}

// ---- Calls, buttons, touch areas ----

void UiCall::invoke() const {
  GameObject* go = target.get();
  if (!go) {
    Log::warning("interface call '" + method + "': its target is gone");
    return;
  }
  if (!component.empty()) {
    Component* c = go->componentByTypeName(component);
    if (!c) {
      Log::warning("interface call '" + method + "': '" + go->name + "' has no " + component);
      return;
    }
    guarded("onClick", c, [&] {
      if (!c->invokeMethod(method)) Log::warning("interface call: " + component + " has no method '" + method + "'");
    });
    return;
  }
  // With no component named, the first one that accepts the method takes the call and the rest are
  // not asked.
  for (auto& c : go->components()) {
    bool done = false;
    guarded("onClick", c.get(), [&] { done = c->invokeMethod(method); });
    if (done) return;
  }
  Log::warning("interface call: no component of '" + go->name + "' has a method '" + method + "'");
}

void checkCalls(const std::vector<UiCall>& calls, const std::string& field, TreeCheck& check) {
  for (size_t i = 0; i < calls.size(); ++i)
    check.call(calls[i].target, calls[i].component, calls[i].method, jsonIndex(field, i) + "/method");
}

bool UiButton::isInteractable() const {
  if (!interactable || !enabled()) return false;
  // Groups are looked up afresh from this object to the top, so a group made non-interactable
  // during a press also prevents the click.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (auto* g = t->gameObject().getComponent<UiCanvasGroup>(); g && g->enabled() && !g->interactable) return false;
  return true;
}

Color UiButton::currentTint() const {
  if (!isInteractable()) return disabledColor;
  return isPressed() ? pressedColor : normalColor;
}

void UiButton::click() {
  if (onAnyClick) guarded("onAnyClick", this, onAnyClick);
  // The loops run over copies, as a handler may add or remove entries of the very list being
  // called.
  auto calls = onClick;
  for (auto& c : calls) c.invoke();
  auto fns = listeners_;
  for (auto& f : fns) guarded("onClick", this, f);
}

void UiTouchArea::press(Vec2 p) {
  pressed_ = true;
  for (auto& c : std::vector<UiCall>(onPress)) c.invoke();
  for (auto& f : std::vector<std::function<void(Vec2)>>(pressFns_)) guarded("onPress", this, [&] { f(p); });
}

void UiTouchArea::release(Vec2 p) {
  pressed_ = false;
  for (auto& c : std::vector<UiCall>(onRelease)) c.invoke();
  for (auto& f : std::vector<std::function<void(Vec2)>>(releaseFns_)) guarded("onRelease", this, [&] { f(p); });
}

// ---- System ----

const std::vector<Canvas*>& UiSystem::rootCanvases() {
  static const std::vector<Canvas*> none;
  SystemState* s = existing();
  if (!s) return none;
  std::vector<Canvas*>& out = s->roots;
  out.clear();
  // Nested canvases are left out because the walk of their root already draws them.
  for (Canvas* c : s->canvases)
    if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
  // An insertion sort: stable, and unlike std::stable_sort it needs no buffer.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j - 1]->sortOrder > out[j]->sortOrder; --j) std::swap(out[j - 1], out[j]);
  return out;
}

void UiSystem::buildDrawList() {
  if (!DrawList2D::drawn()) return;  // nothing draws it
  if (SystemState* s = existing()) {
    // A direct call and the Draw hook may both arrive in one frame; the flag keeps the quads from
    // being added twice until the pointer hook clears it.
    if (s->builtThisFrame) return;
    s->builtThisFrame = true;
  }
  for (Canvas* c : rootCanvases()) c->appendQuads(DrawList2D::quads());
}

GameObject* UiSystem::hit(Vec2 p) {
  const auto& entries = hitEntries();
  // Goes backwards through draw order, so the topmost element wins.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->rect.contains(it->inverse.apply(p))) return it->go;
  return nullptr;
}

void UiSystem::processInput() {
  auto& s = sys();
  const Vec2 p = Input::position();
  if (Input::down()) {
    // A new press drops one that never saw its release, without a click.
    if (auto* b = s.pressedButton.get()) b->pressed_ = false;
    s.pressedButton.reset();
    s.pressedArea.reset();
    if (GameObject* h = hit(p)) {
      // Consumed even when no handler is found or the button is not interactable, so a plain panel
      // still takes the press.
      Input::consume();
      Component* handler = handlerOf(h);
      if (auto* b = dynamic_cast<UiButton*>(handler)) {
        if (b->isInteractable()) {
          b->pressed_ = b->inside_ = true;
          s.pressedButton = b;
        }
      } else if (auto* a = dynamic_cast<UiTouchArea*>(handler)) {
        s.pressedArea = a;
        a->press(p);
      }
    }
  }
  // Rechecked while held, so sliding off the button disarms it and sliding back arms it again.
  // Comparing the handler, not the hit object, lets a label on the button count.
  if (auto* b = s.pressedButton.get(); b && (Input::held() || Input::released()))
    b->inside_ = b->gameObject().activeInHierarchy() && handlerOf(hit(p)) == b;
  if (Input::released()) {
    if (auto* b = s.pressedButton.get()) {
      // Decided while inside_ still holds. The press is then forgotten before click runs, because
      // its handlers may destroy the button or change the interface.
      bool fire = b->inside_ && b->isInteractable() && b->isActiveAndEnabled();
      b->pressed_ = b->inside_ = false;
      s.pressedButton.reset();
      if (fire) b->click();
    }
    // A touch area gets its release wherever the pointer is by then.
    if (auto* a = s.pressedArea.get()) {
      s.pressedArea.reset();
      a->release(p);
    }
  }
}

// ---- Immediate labels and arrows ----

void Gui::label(const GuiRect& r, const std::string& text, float size, Color color, TextAlign align) {
  if (!DrawList2D::drawn()) return;  // nothing draws it
  const float h = static_cast<float>(Screen::height());
  // GuiRect counts y down from the top: on a screen 1080 high, y 10 and height 30 become 1040 to
  // 1070 from the bottom.
  ScreenRect box{{r.x, h - r.y - r.height}, {r.x + r.width, h - r.y}};
  TextStyle st;
  st.size = size;
  st.color = color;
  st.align = align;
  st.valign = TextVAlign::Top;
  TextLayout lay = layoutText(text, st, 1, box);
  auto& out = DrawList2D::quads();
  // A sixteenth of the size but at least one pixel, right and down: size 32 gives (2, -2).
  const Vec2 shadow(std::max(1.0f, size / 16), -std::max(1.0f, size / 16));
  for (size_t i = 0; i < lay.quads.size(); ++i) {
    if (lay.isSprite[i]) continue;
    Quad2D q = lay.quads[i];
    q.min += shadow;
    q.max += shadow;
    q.color = Color{0, 0, 0, 0.6f * q.color.a};
    out.push_back(q);
  }
  // Added after the shadows, so no shadow of this label covers a neighbouring letter.
  out.insert(out.end(), lay.quads.begin(), lay.quads.end());
}

// p is the centre of the square and angle is in degrees. When the sprite is not found, a default
// Sprite supplies the texture and its coordinates.
Quad2D UiArrow::quad(Vec2 p, float angle, float size, Color color, const std::string& sprite) {
  Sprite sp;
  if (!findSprite(sprite, sp)) sp = Sprite{};
  Quad2D q;
  q.min = p - Vec2(size * 0.5f);
  q.max = p + Vec2(size * 0.5f);
  q.uvMin = sp.uvMin;
  q.uvMax = sp.uvMax;
  q.texture = sp.texture;
  q.color = color;
  q.rotation = angle;
  return q;
}

void UiArrow::draw(Vec2 p, float angle, float size, Color color, const std::string& sprite) {
  DrawList2D::add(quad(p, angle, size, color, sprite));
}

}  // namespace engine

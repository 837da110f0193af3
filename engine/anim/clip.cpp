/*
 * Turns keyframed clips into poses on an object's parts and calls methods at set times. Loading
 * sorts keys and events and settles the clip's length, and sampling and looping then rely on that
 * order. Binding resolves curve paths to parts once; later applies sample each curve at a
 * clip-local time and write it outright or blended over the current pose. Rest poses sit in a list
 * the caller passes in, so relative curves keep measuring from the first recorded pose. Events
 * work on elapsed time instead, so loops passed in one step still count.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
HW_ASSET(AnimationClip);

namespace {

// The slopes m0 and m1 are per unit of s, not per second, so the caller scales them by the
// segment's span.
Vec3 hermite(const Vec3& p0, const Vec3& p1, const Vec3& m0, const Vec3& m1, float s) {
  float s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * m1;
}

// Catmull-Rom style slope at key i, in value per second; flat at the ends.
Vec3 slope(const std::vector<Keyframe>& k, size_t i) {
  // Also keeps i - 1 and i + 1 below within the keys.
  if (i == 0 || i + 1 >= k.size()) return Vec3(0);
  float dt = k[i + 1].time - k[i - 1].time;
  // Neighbours that share one time give a flat slope instead of a division by zero.
  return dt > 0 ? (k[i + 1].value - k[i - 1].value) / dt : Vec3(0);
}

// Depth-first search below root for a part by name.
Transform* findPart(Transform& root, const std::string& name) {
  for (Transform* c : root.children()) {
    if (c->gameObject().name == name) return c;
    if (Transform* t = findPart(*c, name)) return t;
  }
  return nullptr;
}

// Whether the part and everything below it hold only components that read their
// transform to draw, so that a pose written there matters only to a picture.
bool onlyDraws(const Transform& part) {
  // A component without type information counts as more than drawing, so its part is still posed.
  for (const auto& c : part.gameObject().components())
    if (!c->type() || !c->type()->drawOnly) return false;
  for (const Transform* child : part.children())
    if (!onlyDraws(*child)) return false;
  return true;
}

}  // namespace

void ClipCurve::findConstant() {
  constant = !keys.empty() &&
             std::all_of(keys.begin(), keys.end(), [&](const Keyframe& k) { return k.value == keys.front().value; });
  if (constant && property == ClipProperty::Rotation) constantRotation = math::euler(keys.front().value);
}

Vec3 ClipCurve::sample(float t) const {
  if (keys.empty()) return Vec3(0);
  if (constant) return keys.front().value;
  // With both ends handled here and below, the search lands strictly inside the keys, so i and i +
  // 1 are valid.
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  // With keys at 0, 0.25 and 0.5 and t = 0.3, the search finds the key at 0.5, so i = 1 and s =
  // 0.05 / 0.25 = 0.2.
  size_t i = static_cast<size_t>(it - keys.begin()) - 1;
  const Keyframe& a = keys[i];
  const Keyframe& b = keys[i + 1];
  float span = b.time - a.time;
  float s = span > 0 ? (t - a.time) / span : 1;
  switch (interpolation) {
    case Interpolation::Step:
      return a.value;
    case Interpolation::Smooth:
      return hermite(a.value, b.value, slope(keys, i) * span, slope(keys, i + 1) * span, s);
    case Interpolation::Linear:
      break;
  }
  return a.value + (b.value - a.value) * s;
}

float AnimationClip::localTime(float elapsed) const {
  float len = duration();
  if (len <= 0) return 0;
  if (loop) {
    float t = std::fmod(elapsed, len);
    // fmod keeps the sign of elapsed: -0.1 in a clip of 0.5 gives -0.1, which becomes 0.4.
    return t < 0 ? t + len : t;
  }
  return std::clamp(elapsed, 0.0f, len);
}

std::string AnimationClip::stemOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

void AnimationClip::finishLoad(FieldReader& r) {
  float last = 0;
  for (size_t i = 0; i < curves.size(); ++i) {
    auto& k = curves[i].keys;
    if (k.empty()) r.context().error(jsonIndex("/curves", i) + "/keys", "a curve needs at least one key");
    // Stable, so keys at the same time keep their file order, which makes a jump in value
    // possible.
    std::stable_sort(k.begin(), k.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    if (!k.empty()) last = std::max(last, k.back().time);
    curves[i].findConstant();
  }
  // Must come before the events are sorted, because normalized event times scale with the length.
  if (length <= 0) length = last;
  // Recorded before sorting, so that messages can point at the event's place in the file.
  for (size_t i = 0; i < events.size(); ++i) events[i].index = i;
  std::stable_sort(events.begin(), events.end(),
                   [this](const ClipEvent& a, const ClipEvent& b) { return eventTime(a) < eventTime(b); });
  if (length < 0) r.context().error("/length", "expected a length of 0 or more");
}

void ClipBinding::bind(const AnimationClip* clip, GameObject& root, RestPoses& rest) {
  bound_ = true;
  clip_ = clip;
  // Only the address is kept, so the list must outlive this binding.
  poses_ = &rest;
  targets_.clear();
  rest_.clear();
  drawOnly_.clear();
  allDrawOnly_ = false;
  if (!clip) return;
  targets_.reserve(clip->curves.size());
  rest_.reserve(clip->curves.size());
  drawOnly_.reserve(clip->curves.size());
  for (const ClipCurve& c : clip->curves) {
    Transform* t = c.path.empty() ? &root.transform() : root.transform().find(c.path);
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    if (!t && !c.path.empty()) t = findPart(root.transform(), c.path.substr(c.path.rfind('/') + 1));
    GameObject* go = t ? &t->gameObject() : nullptr;
    // Missing parts get an entry too, which keeps the three lists in step with the clip's curves.
    targets_.emplace_back(go);
    // Alpha goes through the caller's setter rather than the transform, so it is never skipped as
    // unseen.
    drawOnly_.push_back(go && c.property != ClipProperty::Alpha && onlyDraws(*t));
    int ri = -1;
    if (go && c.relative) {
      // A part already listed keeps its first rest pose. Recording it again in mid-animation would
      // take the moved pose as rest, and offsets would pile up.
      for (size_t i = 0; i < rest.size() && ri < 0; ++i)
        if (rest[i].part == go) ri = static_cast<int>(i);
      if (ri < 0) {
        rest.push_back({Handle<GameObject>(go), t->localPosition(), t->localRotation(), t->localScale()});
        ri = static_cast<int>(rest.size()) - 1;
      }
    }
    rest_.push_back(ri);
  }
  allDrawOnly_ = std::all_of(drawOnly_.begin(), drawOnly_.end(), [](char d) { return d != 0; });
}

bool ClipBinding::holds(const AnimationClip* clip, const GameObject& root) const {
  if (!bound_ || clip != clip_) return false;
  if (!clip) return true;
  for (size_t i = 0; i < clip->curves.size(); ++i) {
    const GameObject* go = targets_[i].get();
    if (!go) return false;
    const std::string& path = clip->curves[i].path;
    if (path.empty()) {
      if (go != &root) return false;
      continue;
    }
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (go->name != name) return false;
    // Starts at the parent, so the root itself does not pass for a part below it.
    const Transform* t = go->transform().parent();
    while (t && t != &root.transform()) t = t->parent();
    if (!t) return false;
  }
  return true;
}

void ClipBinding::reserve(size_t curves) {
  targets_.reserve(curves);
  rest_.reserve(curves);
  drawOnly_.reserve(curves);
}

void ClipBinding::apply(float t, float weight, const std::function<void(float)>* alphaSetter, bool unseen) const {
  if (!clip_ || (unseen && allDrawOnly_)) return;
  const bool blend = weight < 1;
  for (size_t i = 0; i < clip_->curves.size() && i < targets_.size(); ++i) {
    if (unseen && drawOnly_[i]) continue;
    const ClipCurve& c = clip_->curves[i];
    GameObject* go = targets_[i].get();
    if (!go) continue;
    Transform& tr = go->transform();
    Vec3 v = c.sample(t);
    // Looked up by index on each call, since the shared list may grow and move its elements.
    const RestPose* rest = rest_[i] >= 0 && poses_ ? &(*poses_)[rest_[i]] : nullptr;
    switch (c.property) {
      case ClipProperty::Position:
        // The rest offset is added before blending, so weight fades towards the final position:
        // from 0 to 4 at 0.25 gives 1.
        if (rest) v += rest->position;
        tr.setLocalPosition(blend ? math::lerp(tr.localPosition(), v, weight) : v);
        break;
      case ClipProperty::Scale:
        if (rest) v *= rest->scale;
        tr.setLocalScale(blend ? math::lerp(tr.localScale(), v, weight) : v);
        break;
      case ClipProperty::Rotation: {
        const Quat turn = c.constant ? c.constantRotation : math::euler(v);
        // With the rest rotation on the left, the turn happens about the part's own rest axes.
        Quat q = rest ? rest->rotation * turn : turn;
        tr.setLocalRotation(blend ? math::slerp(tr.localRotation(), q, weight) : q);
        break;
      }
      case ClipProperty::Alpha:
        if (alphaSetter && *alphaSetter) (*alphaSetter)(v.x);
        break;
    }
  }
}

void checkEvents(const AnimationClip& clip, const GameObject& receiver, TreeCheck& check) {
  for (const ClipEvent& e : clip.events)
    if (!check.offers(receiver, e.method))
      check.errorIn(clip.file, jsonIndex("/events", e.index) + "/method",
                    "no method \"" + e.method + "\" on the object that plays it (" + check.entry() + ")");
}

bool sendEvent(GameObject& go, const std::string& method) {
  bool found = false;
  // Copy of the pointers: a handler may add components.
  Handle<GameObject> self(&go);
  // The count is fixed first, so components added by a handler are not called in this pass; the
  // loop also checks the live size in case some were removed.
  size_t n = go.components().size();
  for (size_t i = 0; i < n && self && i < go.components().size(); ++i) {
    Component* c = go.components()[i].get();
    if (!c->type() || !c->type()->methods.count(method)) continue;
    found = true;
    guarded("animation event", c, [&] { c->invokeMethod(method); });
  }
  return found;
}

void fireEvents(const AnimationClip& clip, float from, float to, GameObject& go, std::vector<std::string>* warned) {
  // The span excludes from and includes to, so back-to-back steps fire an event on their shared
  // border once.
  if (clip.events.empty() || to <= from) return;
  const float len = clip.duration();
  Handle<GameObject> self(&go);
  auto fire = [&](const ClipEvent& e) {
    if (!self) return;
    // Each missing method is logged once per list; without a list, nothing is logged.
    if (!sendEvent(go, e.method) && warned && std::find(warned->begin(), warned->end(), e.method) == warned->end()) {
      warned->push_back(e.method);
      Log::warning("animation event '" + e.method + "' of clip '" + clip.name + "' has no receiver on '" + go.name +
                   "'");
    }
  };
  if (!clip.loop || len <= 0) {
    for (const ClipEvent& e : clip.events) {
      float et = clip.eventTime(e);
      if (et > from && et <= to) fire(e);
    }
    return;
  }
  // Walk the loop cycles the span touches, in time order.
  float cycle = std::floor(std::max(from, 0.0f) / len);
  for (; cycle * len <= to; cycle += 1) {
    for (const ClipEvent& e : clip.events) {
      float et = cycle * len + clip.eventTime(e);
      if (et > from && et <= to) fire(e);
    }
    if (!self) return;
  }
}

}  // namespace engine

#pragma once
// Small helpers the game's components call on lists, arrays, interface elements
// and transforms. Every random choice uses the engine's one shared generator.
// The collection helpers take growable lists and fixed arrays alike.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/enum_names.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace Vornel::Extensions {

template <class C>
concept Indexable = requires(C& c) {
  c.size();
  c[0];
};

template <Indexable C>
int GetRandomIndex(const C& _array) {
  return engine::Random::range(0, static_cast<int>(_array.size()));
}

template <Indexable C>
auto GetRandomItem(const C& _array) {
  return _array[GetRandomIndex(_array)];
}

template <Indexable C>
auto GetItemNOrZero(const C& _array, int itemIndex) {
  return itemIndex < static_cast<int>(_array.size()) ? _array[itemIndex] : _array[0];
}

template <Indexable C>
auto GetItemNOrRandom(const C& _array, int itemIndex) {
  return itemIndex < static_cast<int>(_array.size()) ? _array[itemIndex] : _array[GetRandomIndex(_array)];
}

template <Indexable C>
int GetRandomIndexExpectN(const C& _array, int expectedItemIndex) {
  int index = GetRandomIndex(_array);
  if (index != expectedItemIndex) return index;
  return expectedItemIndex == static_cast<int>(_array.size()) - 1 ? expectedItemIndex - 1 : expectedItemIndex + 1;
}

template <Indexable C>
auto GetRandomItemExpectN(const C& _array, int expectedItemIndex) {
  return _array[GetRandomIndexExpectN(_array, expectedItemIndex)];
}

// Swaps each position with any position of the whole collection (not Fisher-Yates).
template <Indexable C>
void Shuffle(C& deck) {
  const int n = static_cast<int>(deck.size());
  for (int i = 0; i < n; ++i) {
    int j = engine::Random::range(0, n);
    auto tmp = deck[i];
    deck[i] = deck[j];
    deck[j] = tmp;
  }
}

// Selection sampling from the back: numRequired distinct elements in source order.
template <Indexable C>
auto GetRandomItemsWithoutRepeats(const C& _array, int numRequired) {
  using T = std::decay_t<decltype(_array[0])>;
  std::vector<T> result(numRequired > 0 ? numRequired : 0);
  int needed = numRequired;
  for (int i = static_cast<int>(_array.size()); i > 0 && needed > 0; --i) {
    if (engine::Random::value() <= static_cast<float>(needed) / static_cast<float>(i)) {
      result[needed - 1] = _array[i - 1];
      --needed;
    }
  }
  return result;
}

// Works on any element with a `color` field (texts, images, sprite renderers).
template <class E>
  requires requires(E& e) { e.color.a; }
void SetAlpha(E& element, float a) {
  auto c = element.color;
  c.a = a;
  element.color = c;
}

void SetXPosition(engine::Transform& t, float v);
void SetYPosition(engine::Transform& t, float v);
void SetZPosition(engine::Transform& t, float v);
void SetXLocalPosition(engine::Transform& t, float v);
void SetYLocalPosition(engine::Transform& t, float v);
void SetZLocalPosition(engine::Transform& t, float v);
void SetXEulerAngles(engine::Transform& t, float v);
void SetYEulerAngles(engine::Transform& t, float v);
void SetZEulerAngles(engine::Transform& t, float v);
void SetXLocalEulerAngles(engine::Transform& t, float v);
void SetYLocalEulerAngles(engine::Transform& t, float v);
void SetZLocalEulerAngles(engine::Transform& t, float v);
void SetXLocalScale(engine::Transform& t, float v);
void SetYLocalScale(engine::Transform& t, float v);
void SetZLocalScale(engine::Transform& t, float v);

void SetTimeScale(float changeValue);
void SetNormalTimeScale();
float RoundToSixDemical(float f);

template <engine::NamedEnum E>
E GetRandomEnum() {
  constexpr auto names = enumNames(E{});
  return names[engine::Random::range(0, static_cast<int>(names.size()))].second;
}

template <engine::NamedEnum E>
E GetRandomEnumExceptFirst() {
  auto names = enumNames(E{});
  std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return names[engine::Random::range(1, static_cast<int>(names.size()))].second;
}

// The world point 1 unit in front of the camera under the interface element's
// screen position (its pivot on the canvas; a plain object's position is read as
// a screen point).
engine::Vec3 GetWorldPointFromUIRect(const engine::Transform& _rectTransform, const engine::Camera& mainCamera);

}  // namespace Vornel::Extensions

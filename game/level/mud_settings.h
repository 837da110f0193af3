#pragma once
// A mud pool: small ones give a short spell of dirt, the big one dirties a crowd until washed.
#include <array>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
}

class MudSettings : public engine::Component {
 public:
  enum class MudType : int { Small = 0, Big = 1 };

  MudType mudType = MudType::Small;

  template <class V>
  void reflect(V& v) {
    v("mudType", mudType);
  }

  engine::Handle<engine::Collider> mudCollider;

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

constexpr auto enumNames(MudSettings::MudType) {
  return std::array{std::pair{"Small", MudSettings::MudType::Small}, std::pair{"Big", MudSettings::MudType::Big}};
}

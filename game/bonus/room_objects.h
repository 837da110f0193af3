#pragma once
// One piece of furniture in the destroy-the-room level. When the leader runs into
// its trigger, some parts vanish and the others are thrown away from the leader.
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

class RoomObjects : public engine::Component {
 public:
  // Designer references
  std::vector<engine::Handle<engine::GameObject>> destroyOnEnter;  // removed on the hit
  std::vector<engine::Handle<engine::Rigidbody>> forceOnEnter;     // kinematic until thrown
  engine::Handle<engine::Collider> trigger;
  engine::Handle<engine::GameObject> particleSystem;  // shown until the hit

  template <class V>
  void reflect(V& v) {
    v("destroyOnEnter", destroyOnEnter);
    v("forceOnEnter", forceOnEnter);
    v("trigger", trigger, engine::kRequired);
    v("particleSystem", particleSystem);
  }

  int id = -1;  // index in the level's list at registration

  void SetId(int newId) { id = newId; }
  bool wasHit() const { return hit_; }

  void Awake() override;
  // The hit, from the leader's trigger; a second call does nothing.
  void PlayerTriggeredObects();

 private:
  bool hit_ = false;
};

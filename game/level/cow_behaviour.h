#pragma once
// A cow at the field's edge: its head follows the player's leader, and the first prop
// that hits its head makes it back away 10 units.
#include <vector>

#include "engine/anim/clip_player.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/collider.h"

class CowBehaviour : public engine::Component {
 public:
  engine::Handle<engine::GameObject> headTransform;  // turned toward the leader every frame
  engine::Handle<engine::Collider> headCollider;     // the head's trigger, on layer 14
  engine::Handle<engine::ClipPlayer> backAnimation;  // plays while the cow backs away

  template <class V>
  void reflect(V& v) {
    v("headTransform", headTransform);
    v("headCollider", headCollider);
    v("backAnimation", backAnimation);
  }

  bool cowWasMovedBack = false;

  struct Cow {
    engine::Handle<CowBehaviour> cowBeh;
    engine::Handle<engine::Collider> _headCollider;
  };
  // Every cow created in this run (records of gone cows match no collider).
  static inline std::vector<Cow> cows;
  // The most recently created cow; cleared when a gameplay scene starts.
  static inline engine::Handle<CowBehaviour> cowHead;

  void Awake() override;
  void Update() override;

  // A prop's trigger touched this head collider: its cow backs away.
  // True when the cow of that head went back (it goes back once).
  static bool CowHeadWasTriggeredByBox(engine::Collider* _triggeredHeadCollider);
  void CowBack();
  engine::Routine _StopAnimation();
};

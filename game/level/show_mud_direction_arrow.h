#pragma once
// The arrow that flies three times from the player's leader toward the mud.
#include "engine/core/object.h"
#include "engine/core/routine.h"

class ShowMudDirectionArrow : public engine::Component {
 public:
  engine::RoutineHandle logicRoutine;

  void Awake() override;
  void OnDestroy() override;
  engine::Routine _Logic();
};

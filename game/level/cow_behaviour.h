#pragma once
// Cows that turn their heads toward passing leaders and back away.
#include "engine/core/object.h"

class CowBehaviour : public engine::Component {
 public:
  // The head being turned; cleared when a gameplay scene starts.
  static inline engine::Transform* cowHead = nullptr;
};

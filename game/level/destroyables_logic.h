#pragma once
// Props that fly, break or spill paint when leaders hit them.
#include <vector>

#include "engine/core/object.h"

class DestroyablesLogic : public engine::Component {
 public:
  // Paint buckets of the current level; cleared when a gameplay scene starts.
  static inline std::vector<engine::Handle<DestroyablesLogic>> allBucketsOnScene;
};

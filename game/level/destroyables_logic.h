#pragma once
// Props that fly, break or spill paint when leaders hit them.
#include <vector>

#include "engine/core/object.h"

class DestroyablesLogic : public engine::Component {
 public:
  // Paint buckets of the current level; cleared when a gameplay scene starts.
  static inline std::vector<engine::Handle<DestroyablesLogic>> allBucketsOnScene;

  // The paint bucket nearest to the player's leader (ties keep the earlier one); none,
  // with a warning, when the level has no bucket.
  static engine::Transform* GetNearestBucket();
};

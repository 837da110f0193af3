#pragma once
// The farmer who washes dirty crowds. His hunt arrives with its own work; the
// level already tells him when it ends.
#include "engine/core/object.h"

class FarmerBehaviour : public engine::Component {
 public:
  void FinalFall() {}
};

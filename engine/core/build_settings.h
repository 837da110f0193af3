#pragma once
// The scenes of the program by build index, and the one it starts with.
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {

struct BuildSettings {
  std::vector<std::string> scenes;  // scene files under assets/, by build index
  int startScene = 0;

  template <class V>
  void reflect(V& v) {
    v("scenes", scenes, kRequired);
    v("startScene", startScene);
  }
};

// Loads another scene when it starts (a launch scene that hands over at once).
class SceneLauncher : public Component {
 public:
  int buildIndex = 1;
  template <class V>
  void reflect(V& v) {
    v("buildIndex", buildIndex);
  }
  void Start() override;
};

}  // namespace engine

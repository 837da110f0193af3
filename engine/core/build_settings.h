#pragma once
// The scenes of the program by build index, the one it starts with, and the
// sprite sheets the program registers before the first scene: for the interface
// (numbered sprites) and for the 3D scene (textures by name), and the screen's safe area.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/sprite_sheet.h"
#include "engine/core/tree_check.h"

namespace engine {

struct BuildSettings {
  std::vector<std::string> scenes;  // scene files under assets/, by build index
  int startScene = 0;
  std::vector<std::shared_ptr<SpriteSheet>> sprites;   // sprite sheet assets, numbered in this order
  std::vector<std::shared_ptr<SpriteSheet>> textures;  // sheets whose pictures become textures by name
  SafeMargins safeArea;  // what a device covers at the screen's edges; the interface keeps inside

  template <class V>
  void reflect(V& v) {
    v("scenes", scenes, kRequired);
    v("startScene", startScene);
    v("sprites", sprites);
    v("textures", textures);
    v("safeArea", safeArea);
    if constexpr (std::is_same_v<V, FieldReader>) validate(v.context());
  }

 private:
  // Every scene exists and parses; the start scene is one of them.
  void validate(LoadContext& ctx) const;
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
  void checkCalls(TreeCheck& check) const;
};

}  // namespace engine

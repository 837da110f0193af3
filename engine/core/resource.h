#pragma once
// Named references to media (textures, sprites, sounds, meshes). Designer data
// names them by path or built-in name; the renderer and mixer resolve them.
#include <string>

namespace engine {

struct TextureRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const TextureRef&) const = default;
};
struct SpriteRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const SpriteRef&) const = default;
};
struct SoundRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const SoundRef&) const = default;
};

}  // namespace engine

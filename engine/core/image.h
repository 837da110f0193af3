#pragma once
// CPU-side RGBA images and the store that names them. The renderer uploads a
// texture when its version changes; headless runs never upload anything.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, row 0 at the bottom
  uint64_t version = 0;       // bump after changing pixels
  bool linearFilter = true;
  bool repeat = false;
  void resize(int w, int h) {
    width = w;
    height = h;
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    ++version;
  }
};

class TextureStore {
 public:
  // Id 0 is always a 1x1 white image. Adding a known name replaces its picture and keeps its id.
  static int add(const std::string& name, std::shared_ptr<Image> img);
  static int find(const std::string& name);  // -1 when unknown
  static Image* get(int id);
  static int count();  // ids handed out so far
  // Forgets every name but "white" (tests, each of which starts from an empty store):
  // find() no longer sees them until they are added again. Ids and their pictures stay,
  // so whoever holds an id goes on drawing it; a name added again takes its old id back
  // with the new picture, as adding a known name always does.
  static void reset();
  // Drops the picture of `id` and forgets its name, for a picture that goes with its owner.
  // The id is not handed out again, so nothing that still holds it draws another picture;
  // get() answers null for it. Id 0 stays.
  static void release(int id);
  // How many ids were released so far: a drawer keeping copies per id frees those it sees gone.
  static int releases();
};

}  // namespace engine

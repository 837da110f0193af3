// PNG writing through stb_image_write, compiled here with private linkage.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/render/renderer.h"

namespace engine {

bool writePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * image.height * 4) return false;
  // Images keep row 0 at the bottom; PNG rows run top down.
  const int stride = image.width * 4;
  const uint8_t* last = image.rgba.data() + static_cast<size_t>(image.height - 1) * stride;
  return stbi_write_png(path.c_str(), image.width, image.height, 4, last, -stride) != 0;
}

}  // namespace engine

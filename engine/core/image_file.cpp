/*
 * Decodes PNG files into images and fills image fields from JSON. readImageField() resolves the
 * path through Assets, hands it to readPng() and reports failures to the reader's context under
 * the field's path.
 */
#include "engine/core/image_file.h"

#include <cstring>
#include <filesystem>

#include "engine/core/assets.h"

// stb_image, compiled here with private linkage and only its PNG decoder.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

std::shared_ptr<Image> readPng(const std::string& filePath, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filePath, ec)) {
    error = "file not found";
    return nullptr;
  }
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, so each row is w * 4 bytes.
  unsigned char* px = stbi_load(filePath.c_str(), &w, &h, &channels, 4);
  if (!px) {
    error = std::string("not a readable PNG file (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto img = std::make_shared<Image>();
  img->resize(w, h);
  const size_t row = static_cast<size_t>(w) * 4;
  // With h = 3, file row 0 goes to image row 2 and row 2 to row 0.
  for (int y = 0; y < h; ++y) std::memcpy(&img->rgba[(h - 1 - y) * row], px + y * row, row);  // flip to y up
  stbi_image_free(px);
  return img;
}

void readImageField(FieldReader& r, const Json& j, ImageFile& f, const std::string& p) {
  if (!r.expect(j.is_string(), p, "a PNG file path under assets/")) return;
  f.path = j.get<std::string>();
  // Dropped before loading, so a failure leaves the new path with no picture rather than with the
  // previous one.
  f.image.reset();
  std::string full, error;
  try {
    full = Assets::resolve(f.path);
  } catch (const AssetError& e) {
    r.context().error(p, e.what());
    return;
  }
  f.image = readPng(full, error);
  if (!f.image) r.context().error(p, "cannot read image '" + f.path + "': " + error);
}

}  // namespace engine

#pragma once
// Pictures read from PNG files under assets/. In designer data an image field
// is the file's path:  { "image": "sprites/star.png" }. Reading the field
// decodes the file; a missing or undecodable file is one load error naming the
// asset file, the field's path and the picture's file.
#include <memory>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/image.h"

namespace engine {

// Decodes a PNG file to RGBA, row 0 at the bottom. On failure returns null and
// says why in error.
std::shared_ptr<Image> readPng(const std::string& filePath, std::string& error);

struct ImageFile {
  std::string path;              // under assets/
  std::shared_ptr<Image> image;  // decoded pixels; null when the file could not be read
};

void readImageField(FieldReader& r, const Json& j, ImageFile& f, const std::string& p);

template <>
struct ReadValue<ImageFile> {
  static void apply(FieldReader& r, const Json& j, ImageFile& f, const std::string& p) { readImageField(r, j, f, p); }
};

}  // namespace engine

#pragma once
// Writes small asset files into a fresh folder and points the asset loader at it
// for the life of the object; the loader's earlier folder comes back afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/assets.h"

namespace testing_support {

class TempAssets {
 public:
  TempAssets() : previousRoot_(engine::Assets::root()) {
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("hw_anim_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    engine::Assets::setRoot(dir_.string());
  }
  ~TempAssets() {
    engine::Assets::setRoot(previousRoot_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& rel, const std::string& text) {
    auto p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

 private:
  std::string previousRoot_;
  std::filesystem::path dir_;
};

}  // namespace testing_support

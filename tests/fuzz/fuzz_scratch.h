#pragma once
// A scratch folder for one fuzzing process, removed when it ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::filesystem::path& fuzzScratch(const char* what) {
  static const std::filesystem::path dir = [&] {
    auto d =
        std::filesystem::temp_directory_path() / ("hogwash-" + std::string(what) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    std::atexit([] { std::filesystem::remove_all(fuzzScratch(nullptr)); });
    return d;
  }();
  return dir;
}

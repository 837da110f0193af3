#pragma once
// Collects every log line written while it lives, and keeps standard error quiet.
#include <string>
#include <vector>

#include "engine/core/log.h"

struct LogCapture {
  std::vector<std::string> lines;
  int id;
  LogCapture() {
    engine::Log::setQuiet(true);
    id = engine::Log::addListener([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() {
    engine::Log::removeListener(id);
    engine::Log::setQuiet(false);
  }
};

#pragma once
// Reads one designer JSON file into a document, or says in one line what is wrong
// and where: "file: /children/2/position/0: number out of range". Comments are
// allowed; duplicate keys, numbers beyond double and nesting deeper than
// kMaxJsonDepth are faults. The reader keeps no recursion, so no input can
// exhaust the stack.
#include <optional>
#include <string>

#include "engine/core/fields.h"

namespace engine {

// Deep enough for any template (the deepest shipped one nests 14 levels).
constexpr int kMaxJsonDepth = 128;

// The document, or nullopt with the fault in `error`.
std::optional<Json> readDesignJson(const std::string& text, const std::string& file, std::string& error);

}  // namespace engine

/*
 * Turns path macros into static string literals, which callers must not free.
 */
#include "tests/support/source_paths.h"

#ifndef HW_PROGRAM
#define HW_PROGRAM ""
#endif

namespace source_paths {
// HW_SOURCE_DIR has no fallback and must be a quoted literal, or this joining won't compile.
const char* fixtures() { return HW_SOURCE_DIR "/tests/fixtures"; }
const char* assets() { return HW_SOURCE_DIR "/assets"; }
const char* benchFixtures() { return HW_SOURCE_DIR "/bench/fixtures"; }
const char* program() { return HW_PROGRAM; }
}  // namespace source_paths

#pragma once
// Where the checkout's data and the built program are, for tests, benchmarks and fuzz
// targets. Only source_paths.cpp is compiled with the checkout's absolute paths, so every
// other object compiles the same in any clone and the compiler cache serves it.

namespace source_paths {
const char* fixtures();       // tests/fixtures
const char* assets();         // the shipped assets
const char* benchFixtures();  // bench/fixtures
const char* program();        // the built game program ("" where the game is not built)
}  // namespace source_paths

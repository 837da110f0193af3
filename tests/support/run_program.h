#pragma once
// Runs the real program (source_paths::program()) with arguments and collects what it prints.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/source_paths.h"

struct ProgramResult {
  int status;
  std::string out;  // standard output and error together
};

inline ProgramResult runProgram(const std::string& args, const std::string& env = "") {
  std::string cmd = env + " " + source_paths::program() + " " + args + " 2>&1";
  ProgramResult r{0, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A whole file as text (empty when missing).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

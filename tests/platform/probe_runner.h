// Starts the platform probe program with a scenario and its arguments.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace vop_test {

// The probe is built beside this test program; the test environment names
// it as well.
inline std::string platform_probe() {
  if (const char* named = std::getenv("VOP_PLATFORM_PROBE"); named != nullptr && *named != '\0') return named;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_probe").string();
}

inline run_request probe_request(const std::vector<std::string>& args) {
  run_request request;
  request.program = platform_probe();
  request.args = args;
  return request;
}

inline run_result run_probe(const std::vector<std::string>& args) { return run_program(probe_request(args)); }

}  // namespace vop_test

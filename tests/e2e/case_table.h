// Table-driven end-to-end cases: each case sets up a fresh temporary
// directory, runs the real binary in it and checks standard output byte for
// byte, the exit code, that standard error stays empty, and the files after.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace vop_test {

struct file_spec {
  std::string name;  // relative to the case directory; "/" separates
  std::string bytes;
};

struct e2e_case {
  std::string label;
  std::vector<std::string> args;
  std::string input;                     // standard input bytes
  std::vector<std::string> dirs_before;  // made first
  std::vector<file_spec> files_before;
  std::string expected_out;  // exact standard output
  int exit_code = 0;
  std::vector<file_spec> files_after;     // exact content expected afterwards
  std::vector<std::string> absent_after;  // names that must not exist afterwards
  // When set, the directory afterwards holds exactly files_before, unchanged
  // (plus whatever files_after names), and nothing else.
  bool nothing_else_changed = false;
  bool windows_too = true;  // also run against the Windows build
  // Keep standard input open after the input bytes: a run that reads it
  // before its checks have passed then waits and is killed at the deadline.
  bool stdin_held_open = false;
};

// Lines joined with CR LF, each line ended by CR LF: lines({"", "x"}) is
// "\r\nx\r\n".
std::string lines(const std::vector<std::string>& texts);

// What fatal_error prints for a message.
std::string error_out(const std::string& message);

// Bytes with CR, LF and non-printing bytes spelt out, for readable failures.
std::string printable(const std::string& bytes);

// Runs one case with gtest expectations.
void run_case(const e2e_case& c);

}  // namespace vop_test

// Runs the real vop binary (or vop.exe under a launcher such as wine) with
// given arguments, standard input and working directory, and captures what
// it writes. The binary comes from VOP_EXE, the optional launcher from
// VOP_LAUNCHER, the optional emulator of the build's programs from
// VOP_EMULATOR.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vop_test {

struct run_request {
  std::vector<std::string> args;
  std::string input;          // bytes on standard input
  std::string cwd;            // empty: the test's own working directory
  bool close_stdin = false;   // start with descriptor 0 closed
  bool close_stdout = false;  // start with descriptor 1 closed
  // Leave standard input open (after the input bytes) until the program has
  // ended, so a program that reads it too early waits until the deadline.
  bool hold_stdin_open = false;
  // When set, standard input is this file (or directory) instead of the input
  // bytes, and standard output goes to that file instead of being captured.
  std::string stdin_path;
  std::string stdout_path;
  // Called with the program's process id once it has started, before its
  // standard streams are served (so it must not need them meanwhile): to
  // act on the program while it runs, as the fault plan's pause allows.
  std::function<void(int pid)> while_running;
  int deadline_seconds = 120;    // the program is killed after this long
  std::string program;           // empty: VOP_EXE
  std::vector<std::string> env;  // extra NAME=value entries
  // As root, run as the unprivileged account (see unprivileged_account), so
  // that permission bits bind the program; any other user runs as itself.
  bool unprivileged = false;
};

struct run_result {
  std::string out;
  std::string err;
  int exit_code = -1;      // -1 when ended by a signal
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed at the deadline
  // Why the program could not be started (working directory, ids, exec);
  // empty when it ran.
  std::string start_error;
};

run_result run_program(const run_request& request);

// Shorthand: run VOP_EXE with args in cwd, feeding input.
run_result run_vop(const std::vector<std::string>& args, const std::string& cwd = "", const std::string& input = "");

// The path of the binary under test, and its file name as the screens show it.
std::string vop_exe();
std::string vop_program_name();
// True when the binary runs under a launcher (Windows build under Wine).
bool under_launcher();
// True when the programs of the build run under an emulator (VOP_EMULATOR,
// the ARM64 build under qemu-user); they are POSIX programs all the same.
bool under_emulator();
// True when the binary was built on plain POSIX calls alone, without the
// Linux ones (VOP_PORTABLE_POSIX).
bool on_portable_posix_route();

}  // namespace vop_test

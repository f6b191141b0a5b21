// End-to-end cases. Each case sets up a fresh temporary directory, runs the
// real binary in it (the native one, or vop.exe under Wine when VOP_LAUNCHER
// names a launcher) and checks standard output byte for byte, the exit code,
// that standard error stays empty, and the files afterwards.
//
// The usual case is the default: it succeeds, prints nothing, leaves every
// file it was given as it was and makes none. A row states only what differs:
//
//   call("created", {"in.txt", "out.txt", "cat", "dog"}).file("in.txt", "a cat").writes("out.txt", "a dog"),
//   call("missing infile", {"none.txt", "out.txt", "a", "b"}).fails("Can not read the infile: \"none.txt\""),
//
// "@DIR@" in the arguments, the raw command line and the expected output
// stands for the case directory as the program names it (a Z: path under
// Wine), "@ROOTED@" for the same without its drive.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/messages.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace vop_test {

struct file_spec {
  std::string name;  // relative to the case directory; "/" separates
  std::string bytes;
};

enum class platforms { both, posix_only, windows_only };

struct e2e_case {
  std::string label;
  std::vector<std::string> args;
  // With raw set, the exact command line (program name first) is handed to
  // the Windows build unsplit, instead of args.
  bool raw = false;
  std::string raw_line;
  // With raw set: the standard handles the program starts without, as the
  // raw launcher names them ("out:null", "in:invalid,err:null").
  std::string missing_handles;
  // Empty: the binary under test; otherwise the program to start, such as a
  // helper built beside it (see beside_vop).
  std::string program;
  std::string input;  // standard input bytes
  // Keep standard input open after the input bytes: a run that reads it
  // before its checks have passed then waits and is killed at the deadline.
  bool stdin_held_open = false;
  std::vector<std::string> dirs_before;  // made first
  std::vector<file_spec> files_before;
  std::function<void(const temp_dir&)> setup;  // runs after the files are made
  std::string expected_out;                    // exact standard output
  int exit_code = 0;
  std::vector<file_spec> files_after;     // exact content expected afterwards
  std::vector<std::string> absent_after;  // names that must not exist afterwards
  // The directory afterwards holds exactly files_before, unchanged, with
  // files_after on top and absent_after taken away, and nothing else.
  bool nothing_else_changed = true;
  platforms runs_on = platforms::both;

  // Builders for table rows; each returns the case for the next one.
  e2e_case& feed(std::string bytes);  // standard input
  e2e_case& hold_stdin_open();
  e2e_case& with_program(std::string path);
  e2e_case& without_handles(std::string which);
  e2e_case& dir(std::string name);
  e2e_case& file(std::string name, std::string bytes);
  e2e_case& file(file_spec entry);
  e2e_case& prepare(std::function<void(const temp_dir&)> step);
  e2e_case& prints(std::string out);
  e2e_case& exits(int code);
  // Prints what a fatal error prints for the message and exits with 1.
  e2e_case& fails(const std::string& message);
  e2e_case& writes(std::string name, std::string bytes);
  e2e_case& removes(std::string name);
  e2e_case& others_may_change();
  e2e_case& posix_only();
  e2e_case& windows_only();
};

// A case that runs the program with these parameters.
e2e_case call(std::string label, std::vector<std::string> args);
// A case that runs the Windows build with exactly this command line.
e2e_case call_raw(std::string label, std::string line);

// Runs one case with gtest expectations; a case for the other platform is
// passed over and reported as such.
void run_case(const e2e_case& c);
// Runs every case of a table; skips the test when none is for this platform.
void run_cases(std::span<const e2e_case> cases);

// True when the case runs against the binary under test.
bool runs_here(const e2e_case& c);

// Runs a command of the POSIX shell (bash) in the directory, with VOP_EXE
// naming the binary under test.
run_result run_shell(const std::string& command, const temp_dir& dir);

// A helper program the Windows build puts beside vop.exe.
std::string beside_vop(const std::string& name);

// Why runs as an unprivileged user (run_request::unprivileged) cannot show
// permission checks here, or empty when they can: the binary must be
// reachable for that account, and permission bits must be POSIX ones.
// The directory is opened up to everyone for such runs.
std::string unprivileged_runs_unavailable(const temp_dir& dir);

}  // namespace vop_test

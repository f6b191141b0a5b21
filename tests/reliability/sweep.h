// One run of a torture scenario under a fault plan, and the test of what it
// left behind.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/reliability/fault_table.h"
#include "tests/reliability/scenarios.h"
#include "tests/support/run_process.h"

namespace vop_test {

// The program with the fault seam: VOP_SEAM_EXE.
std::string seam_exe();

// A positive number from the environment variable, or the fallback.
std::size_t sweep_setting(const char* name, std::size_t fallback);

struct observed_run {
  run_result run;
  std::string standard_output;                  // from the pipe or the file
  std::map<std::string, std::string> files;     // every regular file, by relative name
  std::map<std::string, unsigned> permissions;  // the permission bits of every entry
  std::vector<std::string> names;               // every entry, relative, sorted
  std::vector<std::string> calls;               // the seam's log, when one was asked for
};

// The scenario's directory as it is before the run.
observed_run state_before(const scenario& s);

// Runs the scenario once in a fresh directory; plan_items go into
// VOP_FAULT_PLAN, after a log item when with_log is set.
observed_run run_scenario(const scenario& s, const std::string& plan_items, bool with_log);

// Where got's directory differs from expected's (names, contents,
// permission bits), or "".
std::string compare_files(const observed_run& expected, const observed_run& got);

// What a run under faults did wrong, or "" when it ended as it must: exit 0
// with the complete result, or exit 1 with one of the tool's messages and
// everything as before; nothing on standard error, no file left behind.
// failed_calls and errors name the calls the plan failed and how.
std::string violation(const scenario& s, const fault_table& table, const observed_run& before,
                      const observed_run& clean, const observed_run& got, const std::vector<std::string>& failed_calls,
                      const std::vector<std::string>& errors);

}  // namespace vop_test

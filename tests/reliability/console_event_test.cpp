// Console events at every moment of a run of the Windows build: for each
// fallible call of a scenario (every VOP_TORTURE_STRIDE-th), Ctrl+C (and for
// every third call the closing of the console window) arrives just before
// that call, on a thread of its
// own as the system delivers it. The run then ends with the system's status
// for the event, with the outfile as it was or complete (an in-place write is
// finished first) and no file left behind; or it completes as a clean run.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/reliability/fault_table.h"
#include "tests/reliability/scenarios.h"
#include "tests/reliability/sweep.h"

namespace vop_test {
namespace {

// What the system's default handling ends the process with, as the exit
// status of the process that ran it under Wine.
constexpr int console_event_exit = 0xC000013A & 0xFF;

std::string event_violation(const scenario& s, const observed_run& before, const observed_run& clean,
                            const observed_run& got) {
  const run_result& r = got.run;
  if (!r.err.empty()) return "standard error: " + r.err;
  if (r.timed_out) return "it did not end";
  if (r.exit_code == 0) {
    if (got.standard_output != clean.standard_output) return "standard output differs";
    return compare_files(clean, got);
  }
  if (r.exit_code != console_event_exit) return "exit code " + std::to_string(r.exit_code);
  if (s.outfile_names.empty()) return compare_files(before, got);
  // Ended by the event: every file as before, or the outfile complete.
  const std::string as_before = compare_files(before, got);
  if (as_before.empty()) return "";
  const std::string complete = compare_files(clean, got);
  return complete.empty() ? "" : as_before;
}

class ConsoleEvents : public testing::TestWithParam<scenario> {};

TEST_P(ConsoleEvents, ArriveBeforeEveryCall) {
  const scenario& s = GetParam();
  if (chosen_fault_table() != &win32_fault_table()) GTEST_SKIP() << "console events belong to the Windows build";
  if (!s.windows_too) GTEST_SKIP() << "a POSIX-only scenario";

  const observed_run before = state_before(s);
  const observed_run clean = run_scenario(s, "", true);
  ASSERT_EQ(clean.run.exit_code, 0);
  const std::size_t calls = clean.calls.size();
  ASSERT_NE(calls, 0u) << "the program under test keeps no fault log: is it the seam build?";

  std::size_t runs = 0;
  std::size_t failures = 0;
  const std::size_t stride = sweep_setting("VOP_TORTURE_STRIDE", 1);
  for (std::size_t n = 1; n <= calls; n += stride) {
    std::vector<std::string> events = {"CTRL_C_EVENT"};
    if (n % 3 == 0) events.push_back("CTRL_CLOSE_EVENT");
    for (const std::string& event : events) {
      const observed_run got = run_scenario(s, "event=" + std::to_string(n) + ":" + event, true);
      ++runs;
      const std::string wrong = event_violation(s, before, clean, got);
      if (!wrong.empty() && ++failures <= 20) {
        ADD_FAILURE() << s.name << ": " << event << " before call " << n << " (" << clean.calls[n - 1]
                      << "): " << wrong;
      }
    }
  }
  EXPECT_EQ(failures, 0u);
  std::cout << "[console events] " << s.name << ": " << calls << " calls, " << runs << " runs, " << failures
            << " runs that broke a promise\n";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ConsoleEvents, testing::ValuesIn(torture_scenarios()),
                         [](const testing::TestParamInfo<scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace vop_test

#include <gtest/gtest.h>

#include "tests/e2e/case_table.h"

namespace vop_test {
namespace {

TEST(OptionWalk, RefusesZeroValues) {
  const e2e_case cases[] = {
      {.label = "trailing -S",
       .args = {"-S"},
       .expected_out = error_out("Invalid number: "),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "-S 0",
       .args = {"-S", "0", "in", "out", "a"},
       .expected_out = error_out("Invalid number: 0"),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "-l x5",
       .args = {"-l", "x5", "in"},
       .expected_out = error_out("Invalid number: x5"),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "S 4294967296",
       .args = {"S", "4294967296"},
       .expected_out = error_out("Invalid number: 4294967296"),
       .exit_code = 1,
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(OptionWalk, OptionListCapacity) {
  const std::vector<std::string> full(33, "-i");
  std::vector<std::string> over = full;
  over.push_back("c");
  const e2e_case cases[] = {
      {.label = "33 options",
       .args = full,
       .expected_out = error_out("No find string selected."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "34 options",
       .args = over,
       .expected_out = error_out("Too many options."),
       .exit_code = 1,
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

// Standard input stays open in these cases: a run that read it before its
// checks failed would wait instead of printing the message.
TEST(StandardInput, NotReadBeforeTheChecksPass) {
  const e2e_case cases[] = {
      {.label = "options only",
       .args = {"-i", "-c"},
       .expected_out = error_out("No find string selected."),
       .exit_code = 1,
       .nothing_else_changed = true,
       .stdin_held_open = true},
      {.label = "no find string",
       .args = {"-s", "-s"},
       .input = "abc",
       .expected_out = error_out("No find string selected."),
       .exit_code = 1,
       .nothing_else_changed = true,
       .stdin_held_open = true},
      {.label = "existing outfile",
       .args = {"-s", "out.txt", "a", "b"},
       .input = "abc",
       .files_before = {{"out.txt", "old"}},
       .expected_out = error_out("The outfile \"out.txt\" already exists."),
       .exit_code = 1,
       .nothing_else_changed = true,
       .stdin_held_open = true},
      {.label = "missing directory",
       .args = {"s", "missing/out.txt", "a", "b"},
       .input = "abc",
       .expected_out = error_out("The output directory \"missing/\" does not exist."),
       .exit_code = 1,
       .nothing_else_changed = true,
       .stdin_held_open = true},
  };
  for (const auto& c : cases) run_case(c);
}

}  // namespace
}  // namespace vop_test

// The option walk: values of the start and length options and the capacity
// of the option list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(OptionWalk, RefusesZeroValues) {
  const e2e_case cases[] = {
      call("trailing -S", {"-S"}).fails("Invalid number: "),
      call("-S 0", {"-S", "0", "in", "out", "a"}).fails("Invalid number: 0"),
      call("-l x5", {"-l", "x5", "in"}).fails("Invalid number: x5"),
      call("S 4294967296", {"S", "4294967296"}).fails("Invalid number: 4294967296"),
  };
  run_cases(cases);
}

TEST(OptionWalk, OptionListCapacity) {
  const std::vector<std::string> full(33, "-i");
  std::vector<std::string> over = full;
  over.push_back("c");
  const e2e_case cases[] = {
      call("33 options", full).fails("No find string selected."),
      call("34 options", over).fails("Too many options."),
  };
  run_cases(cases);
}

TEST(OptionWalk, ValueOptionsAtTheCapacity) {
  const std::vector<std::string> full(33, "-i");
  const file_spec in = {"in.txt", "abc"};
  const e2e_case cases[] = {
      // A zero value is refused before the option would count.
      call("34th is -S 0", joined(full, {"-S", "0"})).fails("Invalid number: 0"),
      call("34th is -S 1", joined(full, {"-S", "1", "in.txt", "-s", "x", "y"})).file(in).fails("Too many options."),
      call("34th is l with a missing value", joined(full, {"l"})).fails("Invalid number: "),
      // A value option is one entry, however many parameters it takes.
      call("33rd is -S 1", joined(std::vector<std::string>(32, "-i"), {"-S", "1", "in.txt", "-s", "x", "y"}))
          .file(in)
          .prints("bc"),
      // The walk ends before any screen is looked at.
      call("-v then 33 more", joined({"-v"}, full)).fails("Too many options."),
  };
  run_cases(cases);
}

}  // namespace
}  // namespace vop_test

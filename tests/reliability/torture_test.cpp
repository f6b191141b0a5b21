// The torture sweep: each scenario runs once to count its fallible calls,
// then once for every call and every error that call can really return,
// failing just that call, then with two calls failed in a sample of pairs.
// Every run must end as the tool promises (see violation()).
//
// VOP_TORTURE_STRIDE=k fails only every k-th call, and VOP_TORTURE_PAIRS=n
// sets the number of two-failure runs per scenario, for slow hosts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/reliability/fault_table.h"
#include "tests/reliability/scenarios.h"
#include "tests/reliability/sweep.h"

namespace vop_test {
namespace {

class TortureSweep : public testing::TestWithParam<scenario> {};

TEST_P(TortureSweep, EveryCallFailsInTurn) {
  const scenario& s = GetParam();
  const fault_table* table = chosen_fault_table();
  if (table == nullptr) GTEST_SKIP() << "no fault table for VOP_FAULT_TABLE=" << std::getenv("VOP_FAULT_TABLE");
  if (under_launcher() && !s.windows_too) GTEST_SKIP() << "a POSIX-only scenario";

  const observed_run before = state_before(s);
  const observed_run clean = run_scenario(s, "", true);
  ASSERT_EQ(violation(s, *table, before, clean, clean, {}, {}), "");
  ASSERT_EQ(clean.run.exit_code, 0);
  for (const std::string& name : s.outfile_names) ASSERT_EQ(clean.files.at(name), s.result) << name;
  const std::vector<std::string>& calls = clean.calls;
  ASSERT_FALSE(calls.empty()) << "the program under test keeps no fault log: is it the seam build?";

  auto errors_of = [&](const std::string& call) -> const std::vector<std::string>& {
    static const std::vector<std::string> none;
    const auto found = table->errors_by_call.find(call);
    if (found != table->errors_by_call.end()) return found->second;
    ADD_FAILURE() << "no errors listed for the call " << call;
    return none;
  };

  std::size_t runs = 0;
  std::size_t failures = 0;
  auto run_and_check = [&](const std::vector<std::size_t>& numbers, const std::vector<std::string>& errors) {
    std::string plan;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (!plan.empty()) plan += ';';
      plan.append("fail=").append(std::to_string(numbers[i])).append(":").append(errors[i]);
    }
    const observed_run got = run_scenario(s, plan, true);
    // A first failure may send the run down another road: the calls failed
    // are named from this run's own log.
    std::vector<std::string> failed_calls;
    std::string description;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const std::string call = numbers[i] <= got.calls.size() ? got.calls[numbers[i] - 1] : "none";
      failed_calls.push_back(call);
      description.append(" call ").append(std::to_string(numbers[i])).append(" (").append(call).append(") with ");
      description.append(errors[i]);
    }
    ++runs;
    const std::string wrong = violation(s, *table, before, clean, got, failed_calls, errors);
    if (!wrong.empty() && ++failures <= 20) ADD_FAILURE() << s.name << ":" << description << ": " << wrong;
  };

  const std::size_t stride = sweep_setting("VOP_TORTURE_STRIDE", 1);
  for (std::size_t n = 1; n <= calls.size(); n += stride) {
    for (const std::string& error : errors_of(calls[n - 1])) run_and_check({n}, {error});
  }

  // Two failures: the first call anywhere, the second after it, each with
  // an error of its own call, from a fixed sequence so a failure repeats.
  const std::size_t pairs = sweep_setting("VOP_TORTURE_PAIRS", 3 * calls.size());
  std::uint32_t state = 2463534242u;
  auto next = [&](std::size_t bound) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<std::size_t>(state % bound);
  };
  for (std::size_t i = 0; i < pairs && calls.size() >= 2; ++i) {
    const std::size_t first = 1 + next(calls.size() - 1);
    const std::size_t second = first + 1 + next(calls.size() - first);
    const auto& first_errors = errors_of(calls[first - 1]);
    const auto& second_errors = errors_of(calls[second - 1]);
    if (first_errors.empty() || second_errors.empty()) continue;
    run_and_check({first, second},
                  {first_errors[next(first_errors.size())], second_errors[next(second_errors.size())]});
  }

  EXPECT_EQ(failures, 0u);
  RecordProperty("calls", static_cast<int>(calls.size()));
  RecordProperty("runs", static_cast<int>(runs));
  std::cout << "[torture] " << s.name << ": " << calls.size() << " calls, " << runs << " runs, " << failures
            << " runs that broke a promise\n";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TortureSweep, testing::ValuesIn(torture_scenarios()),
                         [](const testing::TestParamInfo<scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace vop_test

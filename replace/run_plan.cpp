#include "replace/run_plan.h"

#include "common/sizes.h"
#include "replace/search.h"

namespace vop {

namespace {

// The output must be known to stay within the largest size before it is
// written, which the count decides only where the most occurrences the data
// can hold would pass it.
bool length_needs_count(const run_facts& facts) {
  if (facts.replace_length <= facts.find_length) return false;
  const std::int64_t most = facts.data_size / facts.find_length;
  return output_length_for(facts.data_size, facts.find_length, facts.replace_length, most) > largest_size;
}

// An outfile written where it stands needs the exact length of an output
// that is not as long as the data before its first byte.
bool outfile_needs_count(const run_facts& facts) {
  return !facts.outfile.standard_output && facts.outfile.length_needed_first &&
         facts.replace_length != facts.find_length;
}

// The zero-byte test can wait for the pass only into an outfile that takes
// the output unseen (a temporary file), which is given up without a trace
// when a zero byte turns up. Every pass tests each stretch just before it
// produces the output of it, while the stretch is in the cache, so the
// separate look over the whole data is spared.
bool zero_test_may_wait(const run_facts& facts) {
  return !facts.outfile.standard_output && facts.outfile.would_be_hidden;
}

first_look look_for(const run_facts& facts, bool zero_test_pending) {
  if (facts.settings.report_positions) return first_look::all_positions;
  // Kept, they spare the pass the search.
  if (length_needs_count(facts)) return first_look::packed_positions;
  if (outfile_needs_count(facts)) return first_look::count;
  return zero_test_pending ? first_look::zero_test : first_look::nothing;
}

}  // namespace

input_plan plan_input(const run_settings& settings, const outfile_description& outfile) {
  input_plan plan;
  plan.may_map = outfile.standard_output || outfile.can_be_taken_back;
  plan.zero_test_before_operands = !settings.binary_allowed && settings.byte_lists;
  plan.stream =
      !outfile.standard_output && outfile.would_be_hidden && !settings.report_positions && !settings.byte_lists;
  return plan;
}

run_plan plan_run(const run_facts& facts) {
  run_plan plan;
  plan.input = plan_input(facts.settings, facts.outfile);
  if (facts.streamed) {
    // Only the rebuild can leave the end of one buffer-full for the next,
    // and a byte for a byte needs nothing left.
    plan.pass = facts.find_length == 1 && facts.replace_length == 1 ? stream_pass::translate : stream_pass::rebuild;
    plan.zero_test = facts.settings.binary_allowed ? zero_test_at::not_at_all : zero_test_at::with_pass;
    return plan;
  }
  const bool zero_test_pending = !facts.settings.binary_allowed && !plan.input.zero_test_before_operands;
  plan.look = look_for(facts, zero_test_pending);
  const bool keeps_positions = plan.look == first_look::all_positions || plan.look == first_look::packed_positions;
  plan.pass = pass_for(facts.find_length, facts.replace_length, keeps_positions);
  if (facts.settings.binary_allowed) {
    plan.zero_test = zero_test_at::not_at_all;
  } else if (plan.input.zero_test_before_operands) {
    plan.zero_test = zero_test_at::before_operands;
  } else if (plan.look == first_look::zero_test && zero_test_may_wait(facts)) {
    plan.look = first_look::nothing;
    plan.zero_test = zero_test_at::with_pass;
  } else {
    plan.zero_test = zero_test_at::first_look;
  }
  plan.pieces_written_beside = writes_beside_pass(facts.data_size, facts.usable_cpus) &&
                               !(facts.outfile.standard_output && facts.output_to_pipe);
  return plan;
}

// Below this the thread costs more than it saves: measured on two CPUs, the
// writer loses at 4 MB, breaks even near 8 MB, and gains from 16 MB on.
constexpr std::int64_t shortest_data_written_beside = 16 * 1000 * 1000;

bool writes_beside_pass(std::int64_t data_length, int usable_cpus) {
  return usable_cpus >= 2 && data_length >= shortest_data_written_beside;
}

}  // namespace vop

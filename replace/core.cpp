#include "replace/core.h"

#include "common/sizes.h"
#include "platform/console.h"
#include "platform/input_map.h"
#include "platform/memory.h"
#include "platform/piece_writer.h"
#include "platform/process.h"
#include "replace/fold_table.h"
#include "replace/operands.h"
#include "replace/output.h"
#include "replace/passes.h"
#include "replace/report.h"
#include "replace/run_plan.h"
#include "replace/search.h"

namespace vop {

namespace {

// Without -p the occurrences are kept, packed, only while they take this
// little room (text has about two bytes for each); past that the pass
// searches again instead, which costs less than the memory.
constexpr std::int64_t most_packed_bytes = std::int64_t{8} << 20;
packed_positions packed_occurrences;

[[noreturn]] void out_of_memory() { fatal_error("Memory allocation/write error."); }

struct run_operands {
  operand find;
  operand replace;
  // The find operand lowered, under -i.
  std::uint8_t* folded_find = nullptr;
};

run_operands build_operands(const run_settings& settings, const std::string& find_text,
                            const std::string& replace_text) {
  run_operands operands;
  // The find list is parsed (and refused) before the replace list is looked at.
  operands.find = build_find_operand(find_text, settings.byte_lists);
  operands.replace = build_replace_operand(replace_text, settings.byte_lists);
  if (settings.ignore_case) {
    operands.folded_find = alloc_block(operands.find.length);
    if (operands.folded_find == nullptr) out_of_memory();
  }
  return operands;
}

void release_operands(run_operands& operands) {
  if (operands.folded_find != nullptr) free_block(operands.folded_find);
  release_operand(operands.find);
  release_operand(operands.replace);
}

// Only the find operand is lowered under -i; the data is lowered byte by
// byte as the search compares it, so no folded copy of it is needed.
stream_job job_for(const std::uint8_t* data, std::int32_t data_size, const run_operands& operands) {
  stream_job job;
  job.data = data;
  job.data_length = data_size;
  job.find = operands.find.bytes;
  job.find_length = operands.find.length;
  if (operands.folded_find != nullptr) {
    fold_bytes(operands.find.bytes, operands.folded_find, operands.find.length);
    job.find = operands.folded_find;
    job.fold = fold_table();
  }
  job.replace = operands.replace.bytes;
  job.replace_length = operands.replace.length;
  return job;
}

run_facts facts_for(const run_settings& settings, const outfile_description& outfile, const run_operands& operands) {
  run_facts facts;
  facts.settings = settings;
  facts.outfile = outfile;
  facts.find_length = operands.find.length;
  facts.replace_length = operands.replace.length;
  facts.usable_cpus = usable_cpu_count();
  return facts;
}

// The first look at the data, as the plan asks: that it holds no zero byte,
// the count that sizes an output of another length, and the positions -p
// reports. What it keeps of the positions spares the pass the search.
// Returns the count, or -1 when nothing was counted.
std::int64_t look_before_writing(const run_plan& plan, stream_job& job) {
  if (plan.look == first_look::nothing) return -1;
  const bool counting = plan.look != first_look::zero_test;
  stream_job looked_at = job;
  if (!counting) looked_at.find_length = 0;
  kept_positions kept;
  if (plan.look == first_look::all_positions) kept.all = &occurrence_positions;
  if (plan.look == first_look::packed_positions) {
    kept.packed = &packed_occurrences;
    kept.packed_limit = most_packed_bytes;
  }
  const data_survey survey = survey_data(looked_at, plan.zero_test == zero_test_at::first_look, kept);
  if (survey.zero_byte) refuse_zero_bytes();
  if (!counting) return -1;
  if (survey.positions_complete) {
    job.positions = kept.all;
    job.packed = kept.packed;
  }
  return survey.count;
}

}  // namespace

void refuse_binary_input() { fatal_error("Binary input data. Use the \"-b\" option."); }

void refuse_zero_bytes() {
  // Zero bytes where a mapped file ended early are not data.
  confirm_input_whole();
  refuse_binary_input();
}

void stream_search_and_replace(const run_settings& settings, const outfile_description& outfile, input_stream& input,
                               stream_buffer& buffer, const std::string& find_text, const std::string& replace_text) {
  run_operands operands = build_operands(settings, find_text, replace_text);
  stream_job job = job_for(buffer.data, 0, operands);
  run_facts facts = facts_for(settings, outfile, operands);
  facts.streamed = true;
  const run_plan plan = plan_run(facts);
  job.pass = plan.pass;
  job.test_for_zero = plan.zero_test == zero_test_at::with_pass;

  // Each buffer-full must leave room past what it holds back for the next.
  std::int64_t count = stream_not_taken;
  if (operands.find.length <= buffer.capacity / 2) {
    prepare_reports(settings);
    count = stream_through_pass(job, input, buffer, outfile);
  }
  release_operands(operands);
  if (count == stream_not_taken) return;
  release_input(buffer.data);
  report_results(settings, count);
}

void search_and_replace(const run_settings& settings, const outfile_description& outfile, const std::uint8_t* data,
                        std::int32_t data_size, const std::string& find_text, const std::string& replace_text) {
  run_operands operands = build_operands(settings, find_text, replace_text);
  stream_job job = job_for(data, data_size, operands);
  run_facts facts = facts_for(settings, outfile, operands);
  facts.find_prefilters = plan_can_prefilter(make_search_plan(job.find, job.find_length, job.fold));
  facts.data_size = data_size;
  // Asked only where the answer counts.
  if (outfile.standard_output && writes_beside_pass(data_size, facts.usable_cpus))
    facts.output_to_pipe = output_is_pipe();
  const run_plan plan = plan_run(facts);
  job.pass = plan.pass;
  job.test_for_zero = plan.zero_test == zero_test_at::with_pass;
  job.pieces_written_beside = plan.pieces_written_beside;

  // An output as long as the data needs no count before it is written, and
  // standard output rarely does.
  const std::int64_t count_found = look_before_writing(plan, job);
  const std::int32_t find_length = operands.find.length;
  const std::int32_t replace_length = operands.replace.length;
  std::int64_t output_length = length_unknown;
  if (count_found >= 0) {
    output_length = output_length_for(data_size, find_length, replace_length, count_found);
  } else if (replace_length == find_length) {
    output_length = data_size;
  }
  if (output_length > largest_size) out_of_memory();

  prepare_reports(settings);
  const std::int64_t count = write_result(job, output_length, outfile);
  release_operands(operands);
  release_input(data);
  report_results(settings, count);
}

}  // namespace vop

#include "replace/core.h"

#include <new>

#include "common/option_list.h"
#include "common/sizes.h"
#include "platform/input_map.h"
#include "platform/memory.h"
#include "platform/outfiles.h"
#include "platform/process.h"
#include "replace/fold_table.h"
#include "replace/operands.h"
#include "replace/output.h"
#include "replace/passes.h"
#include "replace/report.h"
#include "replace/search.h"

namespace vop {

std::int32_t data_size = 0;
bool zero_bytes_refused = false;

namespace {

// Without -p the occurrences are kept, packed, only while they take this
// little room (text has about two bytes for each); past that the pass
// searches again instead, which costs less than the memory.
constexpr std::int64_t most_packed_bytes = std::int64_t{8} << 20;
packed_positions packed_occurrences;

[[noreturn]] void out_of_memory() { fatal_error("Memory allocation/write error."); }

// Only the find operand is lowered under -i; the data is lowered byte by
// byte as the search compares it, so no folded copy of it is needed.
stream_job job_for(const std::uint8_t* data, const operand& find, const operand& replace, std::uint8_t* folded_find) {
  stream_job job;
  job.data = data;
  job.data_length = data_size;
  job.find = find.bytes;
  job.find_length = find.length;
  if (folded_find != nullptr) {
    fold_bytes(find.bytes, folded_find, find.length);
    job.find = folded_find;
    job.fold = fold_table();
  }
  job.replace = replace.bytes;
  job.replace_length = replace.length;
  return job;
}

// The output must be known to stay within the largest size before it is
// written, which the count decides only where the most occurrences the data
// can hold would pass it. An outfile that needs its exact length first asks
// for the count when it is opened.
bool length_needs_count(const stream_job& job) {
  if (job.replace_length <= job.find_length) return false;
  const std::int64_t most = job.data_length / job.find_length;
  return output_length_for(job.data_length, job.find_length, job.replace_length, most) > largest_size;
}

// Whether the zero-byte test can wait for the pass: only into an outfile that
// takes the output unseen (a temporary file), which is given up without a
// trace when a zero byte turns up, and where the pass tests as it searches.
// Every other outfile is tested first, once it is open.
bool zero_test_may_wait(const stream_job& job, const std::string& outfile) {
  if (names_standard_output(outfile)) return false;
  return pass_tests_for_zero_as_it_searches(job) && outfile_would_be_hidden(outfile, chosen_mode());
}

// One look at the data before anything is written, for what has to be known
// first: that it holds no zero byte, the count that sizes an output of
// another length, and the positions -p reports. What it keeps of the
// positions spares the pass the search.
std::int64_t survey_before_writing(stream_job& job, const std::string& outfile) {
  const bool positions_wanted = option_given('p');
  const bool count_wanted = positions_wanted || length_needs_count(job);
  if (!count_wanted && !zero_bytes_refused) return -1;
  if (!count_wanted && zero_test_may_wait(job, outfile)) {
    job.test_for_zero = true;
    return -1;
  }
  stream_job looked_at = job;
  if (!count_wanted) looked_at.find_length = 0;
  kept_positions kept;
  if (positions_wanted) {
    kept.all = &occurrence_positions;
  } else {
    kept.packed = &packed_occurrences;
    kept.packed_limit = most_packed_bytes;
  }
  data_survey survey;
  try {
    survey = survey_data(looked_at, zero_bytes_refused, kept);
  } catch (const std::bad_alloc&) {
    // The occurrence list could not grow.
    out_of_memory();
  }
  if (survey.zero_byte) refuse_zero_bytes();
  if (!count_wanted) return -1;
  if (survey.positions_complete) {
    if (positions_wanted) {
      job.positions = &occurrence_positions;
    } else {
      job.packed = &packed_occurrences;
    }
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

void search_and_replace(const std::uint8_t* data, const std::string& find_text, const std::string& replace_text,
                        const std::string& outfile) {
  // The find list is parsed (and refused) before the replace list is looked at.
  operand find = build_find_operand(find_text);
  operand replace = build_replace_operand(replace_text);
  std::uint8_t* folded_find = nullptr;
  if (option_given('i')) {
    folded_find = alloc_block(find.length);
    if (folded_find == nullptr) out_of_memory();
  }
  stream_job job = job_for(data, find, replace, folded_find);

  // An output as long as the data needs no count before it is written, and
  // standard output rarely does.
  const std::int64_t count_found = survey_before_writing(job, outfile);
  std::int64_t output_length = length_unknown;
  if (count_found >= 0) {
    output_length = output_length_for(data_size, find.length, replace.length, count_found);
  } else if (replace.length == find.length) {
    output_length = data_size;
  }
  if (output_length > largest_size) out_of_memory();

  prepare_reports();
  const std::int64_t count = write_result(job, output_length, outfile);
  if (folded_find != nullptr) free_block(folded_find);
  release_operand(find);
  release_operand(replace);
  release_input(data);
  report_results(count);
}

}  // namespace vop

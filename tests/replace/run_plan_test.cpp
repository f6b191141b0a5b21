// The run's plan, route by route: a row states what differs from a run of a
// three-byte find operand replaced by three bytes, read from 1000 bytes of
// data into a new outfile, with no option.
#include "replace/run_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vop {
namespace {

struct plan_row {
  std::string label;
  std::function<void(run_facts&)> differs;
  bool may_map;
  first_look look;
  zero_test_at zero_test;
  stream_pass pass;
};

run_facts usual_run() {
  run_facts facts;
  facts.outfile.name = "out.txt";
  facts.outfile.path = "out.txt";
  facts.outfile.resolved = true;
  facts.outfile.would_be_hidden = true;
  facts.outfile.can_be_taken_back = true;
  facts.find_length = 3;
  facts.replace_length = 3;
  facts.find_prefilters = true;
  facts.data_size = 1000;
  return facts;
}

void replacement_of(run_facts& facts, std::int32_t length) { facts.replace_length = length; }
void to_standard_output(run_facts& facts) {
  facts.outfile = outfile_description{};
  facts.outfile.standard_output = true;
  facts.outfile.name = "-s";
}
void written_in_place(run_facts& facts) {
  facts.outfile.exists = true;
  facts.outfile.would_be_hidden = false;
  facts.outfile.length_needed_first = true;
}
// As many occurrences as the data can hold, each one byte longer, would
// pass 2 GiB.
void output_may_pass_largest_size(run_facts& facts) {
  facts.find_length = 1;
  facts.replace_length = 2;
  facts.data_size = 1500000000;
}

using look = first_look;
using zero = zero_test_at;
using pass = stream_pass;

const plan_row plan_rows[] = {
    // Zero bytes: tested with the first look, with the pass or not at all.
    {"a replacement as long as the find operand overwrites, testing as it copies", [](run_facts&) {}, true,
     look::nothing, zero::with_pass, pass::overwrite},
    {"a byte for a byte translates, testing as it copies", [](run_facts& f) { f.find_length = f.replace_length = 1; },
     true, look::nothing, zero::with_pass, pass::translate},
    {"a longer replacement into a hidden outfile tests as the pass searches",
     [](run_facts& f) { replacement_of(f, 5); }, true, look::nothing, zero::with_pass, pass::rebuild},
    {"deleting into a hidden outfile tests as the pass searches", [](run_facts& f) { replacement_of(f, 0); }, true,
     look::nothing, zero::with_pass, pass::rebuild},
    {"the longest replacement that goes in fixed steps still tests as it searches",
     [](run_facts& f) { replacement_of(f, longest_stepped_replacement); }, true, look::nothing, zero::with_pass,
     pass::rebuild},
    {"a replacement past the fixed steps tests each stretch before copying it",
     [](run_facts& f) { replacement_of(f, longest_stepped_replacement + 1); }, true, look::nothing, zero::with_pass,
     pass::rebuild},
    {"a find operand the prefilter cannot take tests each stretch before copying it",
     [](run_facts& f) {
       replacement_of(f, 5);
       f.find_prefilters = false;
     },
     true, look::nothing, zero::with_pass, pass::rebuild},
    {"an outfile that would not be hidden is tested first",
     [](run_facts& f) {
       replacement_of(f, 5);
       f.outfile.would_be_hidden = false;
     },
     true, look::zero_test, zero::first_look, pass::rebuild},
    {"standard output is tested first",
     [](run_facts& f) {
       replacement_of(f, 5);
       to_standard_output(f);
     },
     true, look::zero_test, zero::first_look, pass::rebuild},
    {"-b looks at nothing first",
     [](run_facts& f) {
       replacement_of(f, 5);
       f.settings.binary_allowed = true;
     },
     true, look::nothing, zero::not_at_all, pass::rebuild},
    {"-A tests before the operands",
     [](run_facts& f) {
       replacement_of(f, 5);
       f.settings.byte_lists = true;
     },
     true, look::nothing, zero::before_operands, pass::rebuild},
    {"-A -b does not test", [](run_facts& f) { f.settings.byte_lists = f.settings.binary_allowed = true; }, true,
     look::nothing, zero::not_at_all, pass::overwrite},

    // The positions -p reports are all kept, and the pass takes them.
    {"-p keeps every position", [](run_facts& f) { f.settings.report_positions = true; }, true, look::all_positions,
     zero::first_look, pass::overwrite},
    {"-p keeps them for a byte for a byte too, which then overwrites",
     [](run_facts& f) {
       f.find_length = f.replace_length = 1;
       f.settings.report_positions = true;
     },
     true, look::all_positions, zero::first_look, pass::overwrite},
    {"-p -A tests before the operands",
     [](run_facts& f) {
       replacement_of(f, 5);
       f.settings.report_positions = f.settings.byte_lists = true;
     },
     true, look::all_positions, zero::before_operands, pass::rebuild},
    {"-p -b", [](run_facts& f) { f.settings.report_positions = f.settings.binary_allowed = true; }, true,
     look::all_positions, zero::not_at_all, pass::overwrite},

    // The count first, where the output's length needs it.
    {"an output that may pass 2 GiB is counted, the positions packed", output_may_pass_largest_size, true,
     look::packed_positions, zero::first_look, pass::rebuild},
    {"counted for standard output as well",
     [](run_facts& f) {
       output_may_pass_largest_size(f);
       to_standard_output(f);
     },
     true, look::packed_positions, zero::first_look, pass::rebuild},
    {"counted under -b as well",
     [](run_facts& f) {
       output_may_pass_largest_size(f);
       f.settings.binary_allowed = true;
     },
     true, look::packed_positions, zero::not_at_all, pass::rebuild},
    {"the most occurrences just within 2 GiB need no count",
     [](run_facts& f) {
       output_may_pass_largest_size(f);
       f.data_size = 1073741823;
     },
     true, look::nothing, zero::with_pass, pass::rebuild},
    {"a shorter replacement never passes 2 GiB",
     [](run_facts& f) {
       output_may_pass_largest_size(f);
       f.replace_length = 0;
       f.data_size = 2147483647;
     },
     true, look::nothing, zero::with_pass, pass::rebuild},
    {"an outfile written where it stands is counted first",
     [](run_facts& f) {
       replacement_of(f, 5);
       written_in_place(f);
     },
     true, look::count, zero::first_look, pass::rebuild},
    {"counted for where it stands under -b as well",
     [](run_facts& f) {
       replacement_of(f, 1);
       written_in_place(f);
       f.settings.binary_allowed = true;
     },
     true, look::count, zero::not_at_all, pass::rebuild},
    {"an output as long as the data is not counted for it", written_in_place, true, look::zero_test, zero::first_look,
     pass::overwrite},
    {"-p keeps all positions there",
     [](run_facts& f) {
       replacement_of(f, 5);
       written_in_place(f);
       f.settings.report_positions = true;
     },
     true, look::all_positions, zero::first_look, pass::rebuild},

    // Mapping the input.
    {"an outfile whose writes cannot be taken back is read, not mapped",
     [](run_facts& f) {
       f.outfile.can_be_taken_back = false;
       f.outfile.would_be_hidden = false;
     },
     false, look::zero_test, zero::first_look, pass::overwrite},
    {"standard output may be mapped for", to_standard_output, true, look::zero_test, zero::first_look, pass::overwrite},
};

TEST(RunPlan, EveryRoute) {
  for (const plan_row& row : plan_rows) {
    run_facts facts = usual_run();
    row.differs(facts);
    const run_plan plan = plan_run(facts);
    EXPECT_EQ(plan.input.may_map, row.may_map) << row.label;
    EXPECT_EQ(plan.input.zero_test_before_operands, row.zero_test == zero::before_operands) << row.label;
    EXPECT_EQ(plan.look, row.look) << row.label;
    EXPECT_EQ(plan.zero_test, row.zero_test) << row.label;
    EXPECT_EQ(plan.pass, row.pass) << row.label;
  }
}

// The part of the plan the input is read by is the same before the
// operands are known.
TEST(RunPlan, TheInputIsPlannedBeforeTheOperands) {
  for (const plan_row& row : plan_rows) {
    run_facts facts = usual_run();
    row.differs(facts);
    const input_plan early = plan_input(facts.settings, facts.outfile);
    const input_plan late = plan_run(facts).input;
    EXPECT_EQ(early.may_map, late.may_map) << row.label;
    EXPECT_EQ(early.zero_test_before_operands, late.zero_test_before_operands) << row.label;
  }
}

// The writer thread goes only where a second CPU may take it, and only for
// data long enough to pay for it.
TEST(RunPlan, PiecesWrittenBesideThePass) {
  const struct {
    const char* label;
    std::int64_t data_length;
    int cpus;
    bool beside;
  } rows[] = {
      {"long data, two CPUs", 64 << 20, 2, true},  {"long data, many CPUs", 64 << 20, 64, true},
      {"long data, one CPU", 64 << 20, 1, false},  {"data of a few pieces, two CPUs", 3 * 1000 * 1000, 2, false},
      {"a small input, two CPUs", 4096, 2, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(writes_beside_pass(row.data_length, row.cpus), row.beside) << row.label;
    run_facts facts = usual_run();
    facts.data_size = static_cast<std::int32_t>(row.data_length);
    facts.usable_cpus = row.cpus;
    EXPECT_EQ(plan_run(facts).pieces_written_beside, row.beside) << row.label;
    // Into a pipe, whoever reads it takes the pieces beside the pass; a file
    // that is standard output gets them as an outfile does.
    run_facts console = facts;
    console.outfile = outfile_description{};
    console.outfile.standard_output = true;
    EXPECT_EQ(plan_run(console).pieces_written_beside, row.beside) << row.label;
    console.output_to_pipe = true;
    EXPECT_FALSE(plan_run(console).pieces_written_beside) << row.label;
    // A streamed input writes its pieces between its reads, on one thread.
    facts.streamed = true;
    EXPECT_FALSE(plan_run(facts).pieces_written_beside) << row.label;
  }
}

// Standard input streamed through the pass: where it may be, and the plan
// of the pass that takes it a buffer-full at a time.
struct stream_row {
  std::string label;
  std::function<void(run_facts&)> differs;
  zero_test_at zero_test;
  stream_pass pass;
};

void streamed(run_facts& facts) {
  facts.streamed = true;
  facts.data_size = 0;
}

const stream_row stream_rows[] = {
    {"a hidden outfile streams, overwriting by the rebuild", streamed, zero::with_pass, pass::rebuild},
    {"a byte for a byte still translates",
     [](run_facts& f) {
       streamed(f);
       f.find_length = f.replace_length = 1;
     },
     zero::with_pass, pass::translate},
    {"a replacement past the fixed steps is tested as the pass goes",
     [](run_facts& f) {
       streamed(f);
       replacement_of(f, longest_stepped_replacement + 1);
       f.find_prefilters = false;
     },
     zero::with_pass, pass::rebuild},
    {"an output that may pass 2 GiB is streamed all the same, and measured as it goes",
     [](run_facts& f) {
       streamed(f);
       f.find_length = 1;
       f.replace_length = 2;
     },
     zero::with_pass, pass::rebuild},
    {"-b streams untested",
     [](run_facts& f) {
       streamed(f);
       f.settings.binary_allowed = true;
     },
     zero::not_at_all, pass::rebuild},
};

TEST(RunPlan, StreamedRoutes) {
  for (const stream_row& row : stream_rows) {
    run_facts facts = usual_run();
    row.differs(facts);
    const run_plan plan = plan_run(facts);
    EXPECT_TRUE(plan.input.stream) << row.label;
    EXPECT_EQ(plan.look, first_look::nothing) << row.label;
    EXPECT_EQ(plan.zero_test, row.zero_test) << row.label;
    EXPECT_EQ(plan.pass, row.pass) << row.label;
  }
}

struct may_stream_row {
  std::string label;
  std::function<void(run_facts&)> differs;
  bool streams;
};

const may_stream_row may_stream_rows[] = {
    {"a new outfile", [](run_facts&) {}, true},
    {"-i and -c", [](run_facts& f) { f.settings.ignore_case = f.settings.report_count = true; }, true},
    {"-b", [](run_facts& f) { f.settings.binary_allowed = true; }, true},
    {"not -p, which needs every position first", [](run_facts& f) { f.settings.report_positions = true; }, false},
    {"not -A, whose operands could fail for data yet to be refused", [](run_facts& f) { f.settings.byte_lists = true; },
     false},
    {"not into an outfile that would not be hidden", [](run_facts& f) { f.outfile.would_be_hidden = false; }, false},
    {"not into an append",
     [](run_facts& f) {
       f.settings.mode = outfile_mode::append;
       f.outfile.mode = outfile_mode::append;
       f.outfile.would_be_hidden = false;
     },
     false},
    {"not to standard output", to_standard_output, false},
};

TEST(RunPlan, WhereStandardInputMayStream) {
  for (const may_stream_row& row : may_stream_rows) {
    run_facts facts = usual_run();
    row.differs(facts);
    EXPECT_EQ(plan_input(facts.settings, facts.outfile).stream, row.streams) << row.label;
  }
}

}  // namespace
}  // namespace vop

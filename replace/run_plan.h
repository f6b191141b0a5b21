// The run's plan: every choice of route a run makes, made in one place from
// what the run is. The job, the core, the output and the pass follow it; a
// new route is added here (and as a row of its table test).
#pragma once

#include <cstdint>

#include "common/run_settings.h"
#include "platform/outfiles.h"
#include "replace/passes.h"

namespace vop {

// What the input may be read as, decided before it is read: all the run
// knows then is its settings and its outfile.
struct input_plan {
  // The input may be used where the system keeps it (platform/input_map.h):
  // only where what the run writes can be taken back.
  bool may_map = false;
  // The data is tested for zero bytes as soon as it is read, before the
  // operands: a byte list can fail, and that must not be reported for data
  // that this test refuses.
  bool zero_test_before_operands = false;
  // Standard input, where it is not a file that can be mapped, may go
  // through the pass a buffer-full at a time instead of held whole: only
  // into an outfile that takes the output unseen, which is given up when
  // the input turns out to be refused after its first pieces were written;
  // not where -p needs every position before the first byte, nor where a
  // byte list could fail on operands whose data is yet to be refused.
  bool stream = false;
};

input_plan plan_input(const run_settings& settings, const outfile_description& outfile);

// What the run looks at before the first output byte.
enum class first_look {
  nothing,
  zero_test,         // the data tested for zero bytes, nothing else
  count,             // the occurrences counted (and the zero test, if any)
  packed_positions,  // counted, and kept packed while they take little room
  all_positions,     // counted, and every one kept as it is
};

// Where the data is tested for zero bytes.
enum class zero_test_at {
  not_at_all,       // -b
  before_operands,  // see input_plan
  first_look,       // along with the first look, before anything is written
  with_pass,        // as the pass searches, into an outfile that is hidden
};

// What the run is, once its operands and data are known.
struct run_facts {
  run_settings settings;
  outfile_description outfile;
  std::int32_t find_length = 0;
  std::int32_t replace_length = 0;
  // The search for the find operand can use the prefilter, which tests for
  // zero bytes as it goes.
  bool find_prefilters = false;
  std::int32_t data_size = 0;
  // The data arrives a buffer-full at a time (input_plan::stream), so
  // data_size is not known and nothing can be looked at before the pass.
  bool streamed = false;
  // How many CPUs the process may run on.
  int usable_cpus = 1;
  // Standard output is a pipe, whose reader takes the pieces as they come.
  bool output_to_pipe = false;
};

struct run_plan {
  input_plan input;
  first_look look = first_look::nothing;
  zero_test_at zero_test = zero_test_at::not_at_all;
  stream_pass pass = stream_pass::rebuild;
  // The output's pieces are written by a second thread (writes_beside_pass).
  bool pieces_written_beside = false;
};

run_plan plan_run(const run_facts& facts);

// Whether the output's pieces of a run over data_length bytes are written by
// a second thread while the pass fills the next one: only where the process
// may run on two CPUs or more (on one the thread would only take turns with
// the pass), and for data long enough that the writes it takes over are
// worth the thread. Not for standard output into a pipe: whoever reads it
// already takes the pieces beside the pass, and a third thread only takes
// turns with the two.
bool writes_beside_pass(std::int64_t data_length, int usable_cpus);

}  // namespace vop

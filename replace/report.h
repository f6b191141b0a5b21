// The -p and -c reports that end a completed run.
#pragma once

#include <cstdint>

#include "common/run_settings.h"

namespace vop {

// Obtains what the reports will need, so that a run never fails for want of
// memory after its output is written. Called before the output.
void prepare_reports(const run_settings& settings);

// Prints the -p positions (kept in occurrence_positions whenever -p is
// given) and the -c count, then ends the process with exit code 0.
[[noreturn]] void report_results(const run_settings& settings, std::int64_t count);

}  // namespace vop

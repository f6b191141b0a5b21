// Writing the output to standard output or the outfile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/outfiles.h"
#include "replace/passes.h"

namespace vop {

// Whether the outfile parameter stands for standard output ("-s" or "s").
bool names_standard_output(const std::string& outfile);

// Runs the streamed pass with its pieces going to standard output or the
// outfile (appended to, created or replaced, as its mode says), for
// an output of exactly output_length bytes (which standard output does
// without: -1 there when it is not known). Returns the number of
// occurrences. A failed write ends the run with its message and no report.
std::int64_t write_result(const stream_job& job, std::int64_t output_length, const outfile_description& outfile);

}  // namespace vop

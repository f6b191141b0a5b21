// The -p and -c reports that end a completed run.
#pragma once

namespace vop {

// Prints the -p positions and the -c count, then ends the process with
// exit code 0.
[[noreturn]] void report_results();

}  // namespace vop

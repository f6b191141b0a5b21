// Standard input streamed through the pass, where the plan lets it
// (input_plan::stream), instead of held whole.
#pragma once

#include <string>

#include "common/run_settings.h"
#include "job/input.h"

namespace vop {

// Reads standard input with the window of settings (the start position and
// the search length) and, where more comes than one buffer holds, streams it
// through the pass into the outfile and ends the run. Returns only where
// the input is held whole after all (it is a mapped file, it fits one
// buffer, or the streamed route is not taken): the input from the start
// position on, as read_standard_input gives it.
input_window stream_standard_input(const run_settings& settings, const input_plan& plan,
                                   const outfile_description& output, const std::string& find_text,
                                   const std::string& replace_text);

}  // namespace vop

// Reading the input into the data buffer with the start position applied.
// Each procedure ends the run itself when the input cannot be had.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/input_map.h"
#include "platform/outfiles.h"
#include "replace/run_plan.h"

namespace vop {

// The input from the start position on: at the front of one block, or in
// the mapped input (see platform/input_map.h), which is only read.
struct input_window {
  const std::uint8_t* data;
  std::int32_t size;
};

// Standard input from the start position on (0 when not given), read to its
// end, or mapped where the plan allows it for that output. A read that fails
// ends the run with "Can not read the input data.".
input_window read_standard_input(std::int32_t start, const input_plan& plan, const outfile_description& output);

// Standard input mapped whole into window, from the start position on,
// where it is a file the plan lets be mapped for that output (as
// read_standard_input would); false where it is to be read, its pipe then
// enlarged where the system allows.
bool map_whole_standard_input(std::int32_t start, const input_plan& plan, const outfile_description& output,
                              input_window& window);

// The open infile (named infile_name on the command line) of file_size bytes
// (1 to 2147483647), read (or mapped, as for standard input) from the start
// position to its end and closed. A read or seek that fails, or a file that
// delivers fewer bytes than its size promised, ends the run with the
// can-not-read message.
input_window read_infile(file_id infile, const std::string& infile_name, std::int32_t file_size, std::int32_t start,
                         const input_plan& plan, const outfile_description& output);

// "Can not read the infile: " and the parameter in quotes; exit code 1.
[[noreturn]] void refuse_unreadable_infile(const std::string& infile_name);

// "Can not seek beyond the data." with the input size and the start
// position start; exit code 1.
[[noreturn]] void report_seek_error(std::int64_t input_size, std::int32_t start);

}  // namespace vop

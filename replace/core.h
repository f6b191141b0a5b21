// The search-and-replace core: from the data window to the output and the
// reports.
#pragma once

#include <cstdint>
#include <string>

#include "common/run_settings.h"
#include "platform/outfiles.h"
#include "replace/streamed_pass.h"

namespace vop {

// Ends the run: data holding a zero byte without -b.
[[noreturn]] void refuse_binary_input();
// The same for zero bytes the data was found to hold, unless the input
// turns out to have ended early, which is reported instead.
[[noreturn]] void refuse_zero_bytes();

// Builds the operands, plans the run (replace/run_plan.h), searches, writes
// the output to the outfile or standard output as it is built, prints the -p
// and -c reports and ends the process. Takes over the data (a block, or the
// mapped input) of data_size bytes (at least 1) and only reads it; the data
// is tested for zero bytes here unless -b or -A is given.
[[noreturn]] void search_and_replace(const run_settings& settings, const outfile_description& outfile,
                                     const std::uint8_t* data, std::int32_t data_size, const std::string& find_text,
                                     const std::string& replace_text);

// The same for an input that arrives a buffer-full at a time (see
// replace/streamed_pass.h), which buffer holds the first of. Returns only
// where that route is not taken after all (the find operand too long for
// the buffer, an outfile that turned out not to take the output unseen):
// nothing is written then and the buffer holds what it held, for the input
// to be read whole.
void stream_search_and_replace(const run_settings& settings, const outfile_description& outfile, input_stream& input,
                               stream_buffer& buffer, const std::string& find_text, const std::string& replace_text);

}  // namespace vop

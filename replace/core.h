// The search-and-replace core: from the data window to the output and the
// reports.
#pragma once

#include <cstdint>
#include <string>

namespace vop {

// The length of the data window handed to search_and_replace; at least 1
// when it is called.
extern std::int32_t data_size;

// Set beside data_size when the data has yet to be tested for zero bytes:
// the core's first look at the data then refuses it, before anything is
// written.
extern bool zero_bytes_refused;

// Ends the run: data holding a zero byte without -b.
[[noreturn]] void refuse_binary_input();
// The same for zero bytes the data was found to hold, unless the input
// turns out to have ended early, which is reported instead.
[[noreturn]] void refuse_zero_bytes();

// Builds the operands, searches, writes the output to the outfile or
// standard output as it is built, prints the -p and -c reports and ends the
// process. Takes over the data (a block, or the mapped input) and only reads
// it.
[[noreturn]] void search_and_replace(const std::uint8_t* data, const std::string& find_text,
                                     const std::string& replace_text, const std::string& outfile);

}  // namespace vop

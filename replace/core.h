#pragma once

#include <cstdint>
#include <string>

namespace vop {

// The length of the data window handed to search_and_replace; at least 1
// when it is called.
extern std::int32_t data_size;

// Builds the operands, searches, runs the pass, writes the output to the
// outfile or standard output, prints the -p and -c reports and ends the
// process. Takes over the data buffer.
[[noreturn]] void search_and_replace(std::uint8_t* data, const std::string& find_text, const std::string& replace_text,
                                     const std::string& outfile);

// Writes the output to standard output ("-s" or "s") or the outfile
// (appended to under -a, else created or replaced), releases both buffers
// and goes on to the reports. A failed write ends the run with its message.
[[noreturn]] void write_result(std::uint8_t* output, std::int32_t output_length, std::uint8_t* data,
                               const std::string& outfile);

// Prints the -p positions and the -c count, then ends the process with
// exit code 0.
[[noreturn]] void report_results();

}  // namespace vop

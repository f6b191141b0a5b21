// Writing the output to standard output or the outfile.
#pragma once

#include <cstdint>
#include <string>

namespace vop {

// Writes the output to standard output ("-s" or "s") or the outfile
// (appended to under -a, else created or replaced), releases both buffers
// and goes on to the reports. A failed write ends the run with its message.
[[noreturn]] void write_result(std::uint8_t* output, std::int32_t output_length, std::uint8_t* data,
                               const std::string& outfile);

}  // namespace vop

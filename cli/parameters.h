// Command-line parameters: splitting the raw line and fetching its words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vop {

// Splits a raw command line into its words (program name first). Only the
// blank separates words; a double quote groups only where it opens a word.
std::vector<std::string> split_command_line(std::string_view line);

// The number of parameters after the program name.
std::int32_t parameter_count();

// Parameter index (0 is the first after the program name); the empty string
// at or beyond the count.
std::string fetch_parameter(std::int32_t index);

}  // namespace vop

// Command-line parameters: splitting, fetching, number parsing and the
// equality test by which options and placeholders are recognised.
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

// Decimal, "$" hexadecimal or "%" binary, an optional sign, 64-bit
// wrap-around; stops at the first byte that is not a digit. Never fails.
std::int64_t parse_number(std::string_view text);

// Byte-exact, case-sensitive equality.
bool strings_equal(std::string_view a, std::string_view b);

}  // namespace vop

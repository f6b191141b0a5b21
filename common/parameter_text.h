// Reading parameter text: the number parser and the equality test by which
// options and placeholders are recognised.
#pragma once

#include <cstdint>
#include <string_view>

namespace vop {

// Decimal, "$" hexadecimal or "%" binary, an optional sign, 64-bit
// wrap-around; stops at the first byte that is not a digit. Never fails.
std::int64_t parse_number(std::string_view text);

// Byte-exact, case-sensitive equality of two texts, each ending at its first
// NUL.
bool strings_equal(std::string_view a, std::string_view b);

}  // namespace vop

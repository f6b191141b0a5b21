// Decimal formatting and byte lower-casing.
#pragma once

#include <cstdint>
#include <string>

namespace vop {

// Decimal digits, a leading "-" for negative numbers, nothing else.
std::string format_decimal(std::int64_t number);

// Lowers one byte as a single character of the ANSI code page.
std::uint8_t lower_byte(std::uint8_t byte);

}  // namespace vop

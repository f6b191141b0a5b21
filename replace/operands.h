// Turning the find and replace parameters into byte strings.
#pragma once

#include <cstdint>
#include <string_view>

namespace vop {

// Writes the values of a comma-separated byte list into target (at least as
// many bytes as the text has characters) and returns their number. The list
// ends at its first empty field. A bad value ends the run with its message.
std::int32_t parse_byte_list(std::string_view text, std::uint8_t* target);

// target[i] = lower_byte(source[i]) for every i below length.
void fold_bytes(const std::uint8_t* source, std::uint8_t* target, std::int32_t length);

}  // namespace vop

#include "platform/text.h"

#include "platform/windows_1252.h"

namespace vop {

// The system has no code page of its own for single bytes; the one Windows
// uses for Western languages stands in for it.
std::uint8_t lower_byte(std::uint8_t byte) { return windows_1252_lower_table[byte]; }

}  // namespace vop

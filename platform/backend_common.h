// What the POSIX and the Win32 backends share. Nothing outside platform/
// includes this header.
#pragma once

#include <cstdint>

namespace vop {

// One read or write request moves at most this many bytes; larger transfers
// are split (both systems cap a single transfer near here anyway, and the
// Win32 calls take a 32-bit count).
inline constexpr std::int64_t largest_transfer = std::int64_t{1} << 30;

inline std::int64_t transfer_size(std::int64_t remaining) {
  return remaining < largest_transfer ? remaining : largest_transfer;
}

// Whether the exception being handled (inside a terminate handler) is memory
// exhaustion: a failed allocation, or one too large to be made at all.
bool uncaught_exception_is_memory_exhaustion();

}  // namespace vop

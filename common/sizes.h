// The job's sizes are signed 32-bit counts.
#pragma once

#include <cstdint>

namespace vop {

// The largest input, window and output the job can hold: 2 GiB less one byte.
inline constexpr std::int64_t largest_size = 2147483647;

}  // namespace vop

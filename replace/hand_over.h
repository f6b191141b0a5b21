// The hand-over rules: where a fast kernel stops and leaves the rest of the
// data to a slower one that is sure to finish, each a small function beside
// the others, with the reason for its numbers.
#pragma once

#include <cstdint>

namespace vop {

// What one failed candidate costs besides the bytes it compared.
inline constexpr std::int64_t failed_candidate_cost = 8;

// The prefilter stays worthwhile while failed verifications cost at most a few
// comparisons per byte scanned; past that (long find operands full of near
// misses) only a linear search keeps the worst case in bounds.
inline bool prefilter_too_costly(std::int64_t failed_work, std::int64_t scanned) {
  return failed_work > 4 * scanned + 65536;
}

}  // namespace vop

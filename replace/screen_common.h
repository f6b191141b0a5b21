// What the two screening kernels share: verification and the cost rule that
// decides when to hand over to the linear search.
#pragma once

#include <cstdint>

#include "replace/search_kernels.h"

namespace vop {

// The offset of the first byte where the data at `at` differs from the find
// operand (under folding when the plan folds), or the find length when all
// agree.
inline std::int64_t first_difference(const search_plan& plan, const std::uint8_t* at) {
  const std::uint8_t* find = plan.find;
  const std::int64_t length = plan.find_length;
  if (plan.fold == nullptr) {
    for (std::int64_t i = 0; i < length; ++i)
      if (at[i] != find[i]) return i;
  } else {
    const std::uint8_t* fold = plan.fold;
    for (std::int64_t i = 0; i < length; ++i)
      if (fold[at[i]] != find[i]) return i;
  }
  return length;
}

// What one failed candidate costs besides the bytes it compared.
inline constexpr std::int64_t failed_candidate_cost = 8;

// Screening stays worthwhile while failed verifications cost at most a few
// comparisons per byte scanned; past that (long find operands full of near
// misses) only a linear search keeps the worst case in bounds.
inline bool screening_too_costly(std::int64_t failed_work, std::int64_t scanned) {
  return failed_work > 4 * scanned + 65536;
}

}  // namespace vop

// What the two prefilter kernels share: verification and the cost rule that
// decides when to hand over to the linear search.
#pragma once

#include <cstdint>

#include "replace/compare_bytes.h"
#include "replace/search_kernels.h"

namespace vop {

// The offset of the first byte where the data at `at` differs from the find
// operand (under folding when the plan folds), or the find length when all
// agree.
inline std::int64_t first_difference(const search_plan& plan, const std::uint8_t* at) {
  return plan.fold == nullptr ? first_mismatch(plan.find, at, plan.find_length)
                              : first_folded_mismatch(plan.find, at, plan.find_length, plan.fold);
}

// What one failed candidate costs besides the bytes it compared.
inline constexpr std::int64_t failed_candidate_cost = 8;

// The prefilter stays worthwhile while failed verifications cost at most a few
// comparisons per byte scanned; past that (long find operands full of near
// misses) only a linear search keeps the worst case in bounds.
inline bool prefilter_too_costly(std::int64_t failed_work, std::int64_t scanned) {
  return failed_work > 4 * scanned + 65536;
}

}  // namespace vop

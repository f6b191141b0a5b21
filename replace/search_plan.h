// What the searches need to know about one find operand, worked out once.
#pragma once

#include <cstdint>

#include "replace/compare_bytes.h"

namespace vop {

// The data bytes that stand for one find byte: the byte itself, or under
// case folding every byte that lowers to it.
struct byte_class {
  std::uint8_t values[4] = {};
  int count = 0;  // above 4: too many to test side by side
};

struct search_plan {
  const std::uint8_t* find = nullptr;
  std::int32_t find_length = 0;
  // nullptr for an exact search; otherwise each data byte is compared as
  // fold[byte] against find, which is lowered already.
  const std::uint8_t* fold = nullptr;
  // Two offsets into the find operand whose bytes are tested first at every
  // position (the same offset twice for a find operand of one byte).
  std::int32_t first_offset = 0;
  std::int32_t second_offset = 0;
  byte_class first_class;
  byte_class second_class;
};

search_plan make_search_plan(const std::uint8_t* find, std::int32_t find_length, const std::uint8_t* fold);

// Whether the operand's two tested bytes can be prefiltered side by side.
bool plan_can_prefilter(const search_plan& plan);

// The offset of the first byte where the data at `at` differs from the find
// operand (under folding when the plan folds), or the find length when all
// agree.
inline std::int64_t first_difference(const search_plan& plan, const std::uint8_t* at) {
  return plan.fold == nullptr ? first_mismatch(plan.find, at, plan.find_length)
                              : first_folded_mismatch(plan.find, at, plan.find_length, plan.fold);
}

}  // namespace vop

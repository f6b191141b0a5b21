#include "replace/search.h"

#include "replace/fold_table.h"
#include "replace/search_kernels.h"

namespace vop {

std::vector<std::int32_t> occurrence_positions;

namespace {

// The prefilter finds the occurrences fast in ordinary data; where its
// candidates keep failing late, the two-way search takes over from the first
// position not yet examined, so the whole search stays linear.
std::int32_t search_with(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length) {
  occurrence_positions.clear();
  const std::int32_t find_length = plan.find_length;
  if (find_length <= 0 || data_length < find_length) return 0;
  // A find byte that no data byte lowers to can never be matched.
  if (plan.first_class.count == 0 || plan.second_class.count == 0) return 0;

  std::int64_t from = 0;
  if (plan_can_prefilter(plan)) from = prefilter_and_verify_wide(plan, data, data_length, 0, occurrence_positions);
  if (from <= static_cast<std::int64_t>(data_length) - find_length)
    two_way_search(plan, data, data_length, from, occurrence_positions);
  return static_cast<std::int32_t>(occurrence_positions.size());
}

}  // namespace

std::int32_t find_occurrences(const std::uint8_t* data, const std::uint8_t* find, std::int32_t data_length,
                              std::int32_t find_length) {
  return search_with(make_search_plan(find, find_length, nullptr), data, data_length);
}

std::int32_t find_folded_occurrences(const std::uint8_t* data, const std::uint8_t* folded_find,
                                     std::int32_t data_length, std::int32_t find_length) {
  return search_with(make_search_plan(folded_find, find_length, fold_table()), data, data_length);
}

}  // namespace vop

// The search that the prefilter hands over to where it costs too much.
#pragma once

#include <cstdint>
#include <vector>

#include "replace/search_plan.h"

namespace vop {

// Appends the occurrences beginning at or after `from` to `positions`,
// leftmost first and non-overlapping. Linear time in every case,
// independent of the data.
void two_way_search(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length, std::int64_t from,
                    std::vector<std::int32_t>& positions);

}  // namespace vop

// The kernels a byte at a time: what the lane kernels do, for processors
// without vector lanes, and the reference that theirs are checked against.
#pragma once

#include <cstdint>
#include <vector>

#include "replace/search_plan.h"

namespace vop {

// Prefilters every position by its two tested bytes and verifies the
// candidates, appending the occurrences beginning at or after `from` to
// `positions`, leftmost first and non-overlapping. Gives up where the
// near-miss rule says so (hand_over.h) and returns where the search has to
// go on; returns a position past the last possible occurrence when it is
// done.
std::int64_t prefilter_and_verify_portable(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                           std::int64_t from, std::vector<std::int32_t>& positions);

// For a find operand of one byte that is replaced by one byte: copies count
// bytes from data to out with each occurrence replaced by `byte`, and
// returns how many there were.
std::int64_t translate_bytes_portable(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                      std::uint8_t* out, std::uint8_t byte);

}  // namespace vop

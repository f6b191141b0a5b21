// The kernels that test many bytes per instruction, written once over a set
// of vector lanes (lane_kernels.inc) and built for each set this processor
// family has; which set runs is chosen once, at first use.
#pragma once

#include <cstdint>
#include <vector>

#include "replace/search_plan.h"

namespace vop {

// Every kernel appends the occurrences beginning at or after `from` to
// `positions`, leftmost first and non-overlapping.

// The wide prefilter: what prefilter_and_verify_portable does, many
// positions at a time. Without vector lanes it is the portable one.
std::int64_t prefilter_and_verify_wide(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                       std::int64_t from, std::vector<std::int32_t>& positions);

// For a find operand of one or two bytes, which the wide prefilter finds
// without verifying candidates: adds the number of occurrences from `from`
// on to count, storing none, and returns where a search after them goes on.
// -1 (nothing counted) for other operands, and without the SSE2
// instructions.
std::int64_t count_without_positions(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length,
                                     std::int64_t from, std::int64_t& count);

// For a find operand of one byte that is replaced by one byte: copies count
// bytes from data to out with each occurrence replaced by `byte`, and
// returns how many there were. No position is ever looked for: every byte
// is one or is not.
std::int64_t translate_bytes_wide(const search_plan& plan, const std::uint8_t* data, std::int64_t count,
                                  std::uint8_t* out, std::uint8_t byte);

// The search and the replace pass in one, for a replacement of at most 32
// bytes, given padded to 32 readable bytes: copies the data from `from` on to
// out with each occurrence replaced, and stops once out holds at least
// out_stop bytes, or near the data's end, or (as the prefilter does) where
// failed candidates cost too much, or where occurrences are so dense that
// finding them all first and copying after costs less. It may write up to
// replace_overrun bytes past out_stop. Says where the data was left off (no
// occurrence begins before it unreplaced), what was written and why it
// stopped; without the SSE2 instructions it does nothing.
struct replaced_stretch {
  std::int64_t next = 0;
  std::int64_t produced = 0;
  std::int64_t count = 0;
  enum stop { out_full, data_end, too_costly, too_dense } why = data_end;
  // Whether the data it went through holds a zero byte (the occurrences
  // aside, which are the find operand's bytes).
  bool zero_byte = false;
};
inline constexpr std::int64_t replace_overrun = 64 * 32 + 4 * 64;
replaced_stretch replace_while_searching_wide(const search_plan& plan, const std::uint8_t* data,
                                              std::int32_t data_length, std::int64_t from, std::uint8_t* out,
                                              std::int64_t out_stop, const std::uint8_t* replacement,
                                              std::int64_t replace_length);

// The wide kernels run on 32 byte lanes where the processor has them (AVX2),
// and on 16 otherwise; the processor is asked once, when a kernel first
// meets a good amount of data. The tests settle the choice themselves, to
// check both: the call returns whether the wider lanes are now in use.
bool use_32_lanes_where_possible(bool wanted);

}  // namespace vop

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
// -1 (nothing counted) for other operands, and without vector lanes.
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
// stopped; without vector lanes it does nothing.
struct replaced_stretch {
  std::int64_t next = 0;
  std::int64_t produced = 0;
  std::int64_t count = 0;
  enum stop { out_full, data_end, too_costly, too_dense } why = data_end;
  // Whether the data it went through holds a zero byte (the occurrences
  // aside, which are the find operand's bytes).
  bool zero_byte = false;
};
// How far it may write past out_stop: it stops only between blocks of 64
// positions, and one block can hold 64 occurrences (of a find operand of one
// byte), each written as a padded replacement of 32 bytes; besides those, its
// copies of 64 data bytes (one past the last occurrence is all it needs, the
// rest is margin).
inline constexpr std::int64_t replace_overrun = 64 * 32 + 4 * 64;
replaced_stretch replace_while_searching_wide(const search_plan& plan, const std::uint8_t* data,
                                              std::int32_t data_length, std::int64_t from, std::uint8_t* out,
                                              std::int64_t out_stop, const std::uint8_t* replacement,
                                              std::int64_t replace_length);

// The wide kernels run on the widest lanes the processor has (32 bytes with
// AVX2, else 16); the processor is asked once, when a kernel first meets a
// good amount of data, and the choice holds for the rest of the run. The
// tests make it themselves, to check every kind: lanes of `width` bytes, or
// the portable kernels for 0. False, and the choice unchanged, where this
// build or this processor has no such lanes.
bool use_lanes(int width);

}  // namespace vop

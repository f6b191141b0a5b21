// The kernels that test many bytes per instruction, written once over a set
// of vector lanes (lane_kernels.inc) and built for each set this processor
// family has; which set runs is chosen once, at first use.
#pragma once

#include <cstdint>
#include <vector>

#include "replace/hand_over.h"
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
  enum stop { out_full, data_end, too_costly, too_dense, too_sparse } why = data_end;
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

// The same for occurrences denser than the kernel above takes (it stops
// too_dense), for a find operand of at most dense_find_longest bytes: it
// writes no more than each occurrence's gap and replacement, and stops
// too_sparse where the occurrences thin out again (hand_over.h), or as the
// kernel above does. It writes no more past out_stop than that one. Does
// nothing for longer find operands, and without vector lanes.
replaced_stretch replace_dense_occurrences_wide(const search_plan& plan, const std::uint8_t* data,
                                                std::int32_t data_length, std::int64_t from, std::uint8_t* out,
                                                std::int64_t out_stop, const std::uint8_t* replacement,
                                                std::int64_t replace_length);

// Which of the two kernels that search as they copy goes on after one of
// them stopped: the same one while the output was only full, the other where
// the occurrences grew too dense or too sparse for it, and neither where the
// data ended, the search cost too much, or no kernel takes occurrences that
// dense (the pass then finds the rest first and copies after).
enum class copying_kernel { combined, dense, neither };

inline copying_kernel kernel_after(replaced_stretch::stop why, copying_kernel ran, std::int64_t find_length) {
  switch (why) {
    case replaced_stretch::out_full:
      return ran;
    case replaced_stretch::too_dense:
      return find_length <= dense_find_longest ? copying_kernel::dense : copying_kernel::neither;
    case replaced_stretch::too_sparse:
      return copying_kernel::combined;
    case replaced_stretch::data_end:
    case replaced_stretch::too_costly:
      break;
  }
  return copying_kernel::neither;
}

// The wide kernels run on the widest lanes the processor has (32 bytes with
// AVX2, else 16); the processor is asked once, when a kernel first meets a
// good amount of data, and the choice holds for the rest of the run. The
// tests make it themselves, to check every kind: lanes of `width` bytes, or
// the portable kernels for 0. False, and the choice unchanged, where this
// build or this processor has no such lanes.
bool use_lanes(int width);

}  // namespace vop

// The hand-over rules: where a fast kernel stops and leaves the rest of the
// data to a slower one that is sure to finish, each a small function beside
// the others, with the reason for its numbers.
#pragma once

#include <cstdint>

namespace vop {

// Near misses. The prefilter stays worthwhile while failed verifications
// cost at most a few comparisons per byte scanned; past that (long find
// operands full of near misses) only the linear search keeps the worst case
// in bounds.
//
// What one failed candidate costs besides the bytes it compared: finding the
// candidate, starting the comparison and the branch it mispredicts.
inline constexpr std::int64_t failed_candidate_cost = 8;
// The comparisons per byte scanned that failed candidates may cost.
inline constexpr std::int64_t failed_work_per_byte = 4;
// Work the failures may cost before the rule applies at all, so that a few
// near misses at the start of the data do not end the prefilter for good:
// about what one 64 KiB stretch of the search costs.
inline constexpr std::int64_t failed_work_allowance = 65536;

inline bool prefilter_too_costly(std::int64_t failed_work, std::int64_t scanned) {
  return failed_work > failed_work_per_byte * scanned + failed_work_allowance;
}

// Density. The combined kernel writes the replacement and 64 bytes after it
// for each occurrence; with more than one occurrence in every
// dense_spacing bytes, finding them all first and copying after costs less.
// It judges only after a good stretch (dense_run_in bytes), so that a
// cluster at the start does not decide for the whole data.
inline constexpr std::int64_t dense_spacing = 8;
inline constexpr std::int64_t dense_run_in = 4096;

inline bool occurrences_too_dense(std::int64_t count, std::int64_t scanned) {
  return count * dense_spacing > scanned + dense_run_in;
}

// Dense occurrences of a short find operand (up to dense_find_longest
// bytes, so a block of 64 positions holds no more than 64 of them) then go
// to the kernel that copies only each gap and replacement. It goes back to
// the combined kernel where, over a window of dense_window bytes, fewer than
// one occurrence in sparse_spacing bytes turns up: twice the spacing that
// sent it there, so that data near the border does not switch to and fro.
inline constexpr std::int64_t dense_find_longest = 4;
inline constexpr std::int64_t dense_window = 4096;
// The kernel judges a window at each multiple of it, block by block.
static_assert((dense_window & (dense_window - 1)) == 0 && dense_window % 64 == 0);
inline constexpr std::int64_t sparse_spacing = 2 * dense_spacing;

inline bool occurrences_too_sparse(std::int64_t count, std::int64_t scanned) {
  return count * sparse_spacing < scanned;
}

// The end of the data. The combined kernel reads, from a block of 64
// positions at p, the block's tested bytes (up to find_length - 1 past each
// position), a verification, and the 64 bytes it copies after an occurrence
// that begins in the block's last byte; it takes a block only while all of
// that lies in the data, and leaves the rest to the ordinary pass.
inline constexpr std::int64_t combined_block = 64;
inline constexpr std::int64_t copied_after_occurrence = 64;

inline bool combined_block_fits(std::int64_t p, std::int64_t data_length, std::int64_t find_length) {
  return p + (combined_block - 1) + find_length + copied_after_occurrence <= data_length;
}

// The packed cap. A packed position takes at most six bytes (a long step and
// the distance in two halves), so a stretch of the data can add at most this
// much to a packed list.
inline std::int64_t most_packed_bytes_for(std::int64_t length, std::int64_t find_length) {
  return (length / find_length + 1) * 6;
}

// The survey keeps the positions packed while the list surely stays within
// its limit, and gives them up (counting alone from there) before a stretch
// could take it past: the list then never has to grow, nor be copied.
inline bool packing_would_outgrow(std::int64_t bytes_kept, std::int64_t stretch_length, std::int64_t find_length,
                                  std::int64_t limit) {
  return bytes_kept + most_packed_bytes_for(stretch_length, find_length) > limit;
}

}  // namespace vop

// Finding the occurrences: the whole data at once into the occurrence list,
// or a stretch at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "replace/search_plan.h"

namespace vop {

// Ascending, non-overlapping 0-based offsets of the occurrences in the data
// window, filled by find_occurrences or find_folded_occurrences, or by a
// survey that keeps them all (passes.h).
extern std::vector<std::int32_t> occurrence_positions;

// Leftmost-first, non-overlapping search. Fills occurrence_positions and
// returns the count.
std::int32_t find_occurrences(const std::uint8_t* data, const std::uint8_t* find, std::int32_t data_length,
                              std::int32_t find_length);

// The same search as find_occurrences over a lower-cased copy of the data,
// for a find operand that is lower-cased already, without making that copy:
// each data byte is lowered as it is compared.
std::int32_t find_folded_occurrences(const std::uint8_t* data, const std::uint8_t* folded_find,
                                     std::int32_t data_length, std::int32_t find_length);

// The same search taken a stretch of the data at a time, so that a pass can
// go through the occurrences without keeping them all.
struct occurrence_scan {
  search_plan plan;
  const std::uint8_t* data = nullptr;
  std::int32_t data_length = 0;
  // The first position not yet examined.
  std::int64_t next = 0;
  // Cleared for good once the prefilter has proved too costly on this data.
  bool prefiltering = true;
};

// fold is nullptr for an exact search, else the lowering table, with the
// find operand lowered already. The find operand must outlive the scan.
occurrence_scan start_scan(const std::uint8_t* data, std::int32_t data_length, const std::uint8_t* find,
                           std::int32_t find_length, const std::uint8_t* fold);

// Appends the occurrences that begin before `until` and were not given yet to
// positions, in order.
void scan_until(occurrence_scan& scan, std::int64_t until, std::vector<std::int32_t>& positions);

// The number of the occurrences that begin before `until` and were not given
// yet, without keeping them where the search can do without; scratch is
// room for them where it cannot.
std::int64_t count_until(occurrence_scan& scan, std::int64_t until, std::vector<std::int32_t>& scratch);

}  // namespace vop

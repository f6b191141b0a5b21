#include "replace/search.h"

#include <algorithm>

#include "replace/fold_table.h"
#include "replace/lane_kernels.h"
#include "replace/two_way.h"

namespace vop {

std::vector<std::int32_t> occurrence_positions;

occurrence_scan start_scan(const std::uint8_t* data, std::int32_t data_length, const std::uint8_t* find,
                           std::int32_t find_length, const std::uint8_t* fold) {
  occurrence_scan scan;
  scan.plan = make_search_plan(find, find_length, fold);
  scan.data = data;
  scan.data_length = data_length;
  scan.prefiltering = plan_can_prefilter(scan.plan);
  return scan;
}

// The prefilter finds the occurrences fast in ordinary data; where its
// candidates keep failing late, the two-way search takes over from the first
// position not yet examined, and keeps the rest of the data, so the whole
// search stays linear.
void scan_until(occurrence_scan& scan, std::int64_t until, std::vector<std::int32_t>& positions) {
  const std::int64_t find_length = scan.plan.find_length;
  if (until > scan.data_length) until = scan.data_length;
  if (scan.next >= until) return;
  // A find byte that no data byte lowers to can never be matched.
  if (find_length <= 0 || scan.plan.first_class.count == 0 || scan.plan.second_class.count == 0) {
    scan.next = until;
    return;
  }
  // The data seen by the kernels ends where an occurrence beginning just
  // before `until` would end.
  const auto visible = static_cast<std::int32_t>(std::min<std::int64_t>(scan.data_length, until + find_length - 1));
  const std::size_t given_before = positions.size();
  std::int64_t from = scan.next;
  if (scan.prefiltering) {
    from = prefilter_and_verify_wide(scan.plan, scan.data, visible, from, positions);
    if (from <= visible - find_length) scan.prefiltering = false;
  }
  if (!scan.prefiltering && from <= visible - find_length)
    two_way_search(scan.plan, scan.data, visible, from, positions);
  scan.next = until;
  if (positions.size() > given_before) scan.next = std::max(until, positions.back() + find_length);
}

std::int64_t count_until(occurrence_scan& scan, std::int64_t until, std::vector<std::int32_t>& scratch) {
  const std::int64_t find_length = scan.plan.find_length;
  const std::int64_t end = std::min<std::int64_t>(until, scan.data_length);
  if (scan.prefiltering && find_length > 0 && scan.next < end) {
    const auto visible = static_cast<std::int32_t>(std::min<std::int64_t>(scan.data_length, end + find_length - 1));
    std::int64_t count = 0;
    const std::int64_t resume = count_without_positions(scan.plan, scan.data, visible, scan.next, count);
    if (resume >= 0) {
      scan.next = std::max(end, resume);
      return count;
    }
  }
  scratch.clear();
  scan_until(scan, until, scratch);
  return static_cast<std::int64_t>(scratch.size());
}

namespace {

std::int32_t search_with(const std::uint8_t* data, std::int32_t data_length, const std::uint8_t* find,
                         std::int32_t find_length, const std::uint8_t* fold) {
  occurrence_positions.clear();
  occurrence_scan scan = start_scan(data, data_length, find, find_length, fold);
  scan_until(scan, data_length, occurrence_positions);
  return static_cast<std::int32_t>(occurrence_positions.size());
}

}  // namespace

std::int32_t find_occurrences(const std::uint8_t* data, const std::uint8_t* find, std::int32_t data_length,
                              std::int32_t find_length) {
  return search_with(data, data_length, find, find_length, nullptr);
}

std::int32_t find_folded_occurrences(const std::uint8_t* data, const std::uint8_t* folded_find,
                                     std::int32_t data_length, std::int32_t find_length) {
  return search_with(data, data_length, folded_find, find_length, fold_table());
}

}  // namespace vop

// The occurrence list of the search, case-sensitive and folded, through the
// whole search, the search a stretch at a time, and each kernel on its own
// (the wide and the portable prefilter with the hand-over to the two-way
// search, and the two-way search alone), against a plain leftmost,
// non-overlapping scan.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "replace/fold_table.h"
#include "replace/search.h"
#include "replace/search_kernels.h"

namespace {

using positions = std::vector<std::int32_t>;

// Compare at every position from `from` on; skip past each occurrence.
positions plain_scan(const std::string& data, const std::string& find, std::size_t from) {
  positions found;
  std::size_t p = from;
  while (p + find.size() <= data.size()) {
    if (std::memcmp(data.data() + p, find.data(), find.size()) == 0) {
      found.push_back(static_cast<std::int32_t>(p));
      p += find.size();
    } else {
      ++p;
    }
  }
  return found;
}

struct search_case {
  std::string data;
  std::string find;  // lowered already when folding, as the search expects
  bool folding = false;
};

void expect_same(const search_case& c, const std::string& path, std::size_t from, const positions& got,
                 const positions& expected) {
  if (got == expected) return;
  fuzz::diverged(path + (c.folding ? " (folded)" : "") + " from " + std::to_string(from) + "\n  data " +
                 fuzz::shown(c.data) + "\n  find " + fuzz::shown(c.find) + "\n  got      " + fuzz::shown(got) +
                 "\n  expected " + fuzz::shown(expected));
}

// A prefilter kernel from `from`, and the two-way search from wherever it
// hands over.
template <class Kernel>
positions prefilter_then_two_way(Kernel kernel, const vop::search_plan& plan, const std::vector<std::uint8_t>& block,
                                 std::size_t from) {
  const auto n = static_cast<std::int32_t>(block.size());
  positions found;
  const std::int64_t stop = kernel(plan, block.data(), n, static_cast<std::int64_t>(from), found);
  if (stop <= static_cast<std::int64_t>(n) - plan.find_length) vop::two_way_search(plan, block.data(), n, stop, found);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  search_case c;
  c.folding = input.ConsumeBool();
  const bool lower_find = input.ConsumeBool() || !c.folding;
  c.data = fuzz::shaped_data(input, 1 << 14);
  c.find = fuzz::shaped_find(input, c.data, 1024);
  // Now and then the find operand stays as it is: under folding its capitals
  // can never match, which the plain scan over lowered data says too.
  if (c.folding && lower_find) c.find = fuzz::lowered(c.find);
  const std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, c.data.size());
  const auto stretch = input.ConsumeIntegralInRange<std::int64_t>(1, static_cast<std::int64_t>(c.data.size()) + 1);

  // The data in a block of exactly its own size, so that a read past its end
  // is caught.
  const std::vector<std::uint8_t> block(c.data.begin(), c.data.end());
  const auto n = static_cast<std::int32_t>(block.size());
  const auto m = static_cast<std::int32_t>(c.find.size());
  const std::uint8_t* find = fuzz::bytes_of(c.find);
  const std::string compared = c.folding ? fuzz::lowered(c.data) : c.data;

  const std::int32_t count = c.folding ? vop::find_folded_occurrences(block.data(), find, n, m)
                                       : vop::find_occurrences(block.data(), find, n, m);
  const positions expected = plain_scan(compared, c.find, 0);
  expect_same(c, "search", 0, vop::occurrence_positions, expected);
  if (count != static_cast<std::int32_t>(expected.size())) fuzz::diverged("the count differs from the list");

  // The same search a stretch at a time, as the pass makes it when it
  // searches as it goes.
  const std::uint8_t* fold = c.folding ? vop::fold_table() : nullptr;
  vop::occurrence_scan scan = vop::start_scan(block.data(), n, find, m, fold);
  positions stretched;
  for (std::int64_t until = 0; until < n;) {
    until = std::min<std::int64_t>(n, until + stretch);
    vop::scan_until(scan, until, stretched);
  }
  expect_same(c, "search in stretches of " + std::to_string(stretch), 0, stretched, expected);

  // The kernels, under the conditions the search calls them in.
  if (n < m) return 0;
  const vop::search_plan plan = vop::make_search_plan(find, m, fold);
  const positions expected_from = plain_scan(compared, c.find, from);
  positions two_way;
  vop::two_way_search(plan, block.data(), n, static_cast<std::int64_t>(from), two_way);
  expect_same(c, "two-way search", from, two_way, expected_from);
  if (plan.first_class.count == 0 || plan.second_class.count == 0) {
    if (!expected.empty()) fuzz::diverged("a find byte no data byte lowers to, yet an occurrence");
    return 0;
  }
  if (!vop::plan_can_prefilter(plan)) return 0;
  expect_same(c, "wide prefilter", from, prefilter_then_two_way(vop::prefilter_and_verify_wide, plan, block, from),
              expected_from);
  expect_same(c, "portable prefilter", from,
              prefilter_then_two_way(vop::prefilter_and_verify_portable, plan, block, from), expected_from);
  return 0;
}

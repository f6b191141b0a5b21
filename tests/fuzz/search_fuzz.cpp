// The occurrence list of the search, case-sensitive and folded, through the
// whole search, the search and the count a stretch at a time, and each kernel
// on its own (the wide and the portable prefilter with the hand-over to the
// two-way search, the two-way search alone, the counting kernel and the
// one-byte translation), against a plain leftmost, non-overlapping scan.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "replace/fold_table.h"
#include "replace/lane_kernels.h"
#include "replace/portable_kernels.h"
#include "replace/search.h"
#include "replace/two_way.h"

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

// The counting kernel for find operands of one or two bytes, where it
// applies: the count from `from` on, and a place to go on from, past the
// last occurrence's start (it may stand inside that occurrence: past the
// last possible one), after which nothing is left to find.
void expect_counted(const search_case& c, const vop::search_plan& plan, const std::vector<std::uint8_t>& block,
                    std::size_t from, const positions& expected) {
  std::int64_t count = 0;
  const std::int64_t resume = vop::count_without_positions(plan, block.data(), static_cast<std::int32_t>(block.size()),
                                                           static_cast<std::int64_t>(from), count);
  if (resume < 0) return;
  const std::string compared = c.folding ? fuzz::lowered(c.data) : c.data;
  const bool past_last = expected.empty() || resume > expected.back();
  const bool rest_empty =
      resume >= static_cast<std::int64_t>(c.data.size()) ||
      plain_scan(compared, c.find, static_cast<std::size_t>(std::max<std::int64_t>(resume, 0))).empty();
  if (count != static_cast<std::int64_t>(expected.size()) || !past_last || !rest_empty)
    fuzz::diverged("counting from " + std::to_string(from) + ": " + std::to_string(count) + ", going on at " +
                   std::to_string(resume) + "; expected " + fuzz::shown(expected) + "\n  data " + fuzz::shown(c.data) +
                   "\n  find " + fuzz::shown(c.find));
}

// A find operand of one byte replaced by one byte, translated from `from`
// on by both kernels, against the same done byte by byte.
void expect_translated(const search_case& c, const vop::search_plan& plan, const std::vector<std::uint8_t>& block,
                       std::size_t from, std::uint8_t byte) {
  const std::string compared = c.folding ? fuzz::lowered(c.data) : c.data;
  std::string expected = c.data.substr(from);
  std::int64_t expected_count = 0;
  for (std::size_t i = from; i < c.data.size(); ++i) {
    if (compared[i] != c.find[0]) continue;
    expected[i - from] = static_cast<char>(byte);
    ++expected_count;
  }
  const auto length = static_cast<std::int64_t>(block.size() - from);
  for (const bool wide : {true, false}) {
    // Exactly as many bytes as are translated, so that a write past them is
    // caught.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    const std::int64_t count = wide
                                   ? vop::translate_bytes_wide(plan, block.data() + from, length, out.data(), byte)
                                   : vop::translate_bytes_portable(plan, block.data() + from, length, out.data(), byte);
    if (count != expected_count || fuzz::as_text(out) != expected)
      fuzz::diverged(std::string(wide ? "wide" : "portable") + " translation from " + std::to_string(from) + ": " +
                     std::to_string(count) + " " + fuzz::shown(fuzz::as_text(out)) + ", expected " +
                     std::to_string(expected_count) + " " + fuzz::shown(expected) + "\n  data " + fuzz::shown(c.data) +
                     "\n  find " + fuzz::shown(c.find));
  }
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
  const auto replacement_byte = input.ConsumeIntegral<std::uint8_t>();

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
  // And counted a stretch at a time, as the look before writing does when it
  // keeps no position.
  vop::occurrence_scan counting = vop::start_scan(block.data(), n, find, m, fold);
  positions scratch;
  std::int64_t counted = 0;
  for (std::int64_t until = 0; until < n;) {
    until = std::min<std::int64_t>(n, until + stretch);
    counted += vop::count_until(counting, until, scratch);
  }
  if (counted != static_cast<std::int64_t>(expected.size()))
    fuzz::diverged("counted " + std::to_string(counted) + " in stretches of " + std::to_string(stretch) + ", not " +
                   std::to_string(expected.size()) + "\n  data " + fuzz::shown(c.data) + "\n  find " +
                   fuzz::shown(c.find));

  // The kernels, under the conditions the search calls them in.
  if (n < m) return 0;
  const vop::search_plan plan = vop::make_search_plan(find, m, fold);
  const positions expected_from = plain_scan(compared, c.find, from);
  positions two_way;
  vop::two_way_search(plan, block.data(), n, static_cast<std::int64_t>(from), two_way);
  expect_same(c, "two-way search", from, two_way, expected_from);
  if (plan.first_class.count == 0 || plan.second_class.count == 0) {
    if (!expected.empty()) fuzz::diverged("a find byte no data byte lowers to, yet an occurrence");
    if (m == 1) expect_translated(c, plan, block, from, replacement_byte);
    return 0;
  }
  const bool prefiltering = vop::plan_can_prefilter(plan);
  if (prefiltering) {
    expect_same(c, "portable prefilter", from,
                prefilter_then_two_way(vop::prefilter_and_verify_portable, plan, block, from), expected_from);
  }
  // The wide kernels on each kind of lanes the processor has.
  for (const int width : {16, 32}) {
    if (!vop::use_lanes(width)) continue;
    const std::string lanes = " (" + std::to_string(width) + " lanes)";
    if (m == 1) expect_translated(c, plan, block, from, replacement_byte);
    if (!prefiltering) continue;
    expect_same(c, "wide prefilter" + lanes, from,
                prefilter_then_two_way(vop::prefilter_and_verify_wide, plan, block, from), expected_from);
    expect_counted(c, plan, block, from, expected_from);
  }
  return 0;
}

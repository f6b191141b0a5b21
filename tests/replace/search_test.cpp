#include "replace/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "replace/fold_table.h"
#include "replace/hand_over.h"
#include "replace/lane_kernels.h"
#include "replace/portable_kernels.h"
#include "replace/two_way.h"
#include "tests/replace/lanes.h"
#include "tests/replace/plain_scan.h"
#include "tests/support/bytes.h"

namespace {

using positions = std::vector<std::int32_t>;

using vop_test::plain_scan;
using vop_test::u8;

std::string folded(const std::string& s) {
  std::string out(s.size(), '\0');
  vop::fold_bytes(u8(s), reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::int32_t>(s.size()));
  return out;
}

// The data in a block of exactly its own size, so that a read past its end
// is caught by the address sanitizer.
positions search(const std::string& data, const std::string& find, bool fold_case = false) {
  std::vector<std::uint8_t> block(data.begin(), data.end());
  const std::int32_t n = static_cast<std::int32_t>(data.size());
  const std::int32_t m = static_cast<std::int32_t>(find.size());
  const std::string f = fold_case ? folded(find) : find;
  const std::int32_t count = fold_case ? vop::find_folded_occurrences(block.data(), u8(f), n, m)
                                       : vop::find_occurrences(block.data(), u8(f), n, m);
  EXPECT_EQ(count, static_cast<std::int32_t>(vop::occurrence_positions.size()));
  return vop::occurrence_positions;
}

TEST(FindOccurrences, LeftmostFirstAndNonOverlapping) {
  const struct {
    std::string data, find;
    bool fold_case;
    positions expected;
  } cases[] = {
      {"aaaa", "aa", false, {0, 2}},
      {"aaa", "aa", false, {0}},
      {"abcab", "ab", false, {0, 3}},
      {"abc", "abc", false, {0}},
      {"xxab", "ab", false, {2}},
      {"ab", "abc", false, {}},
      {"a", "a", false, {0}},
      {"aBc", "b", false, {}},
      {"aBc", "b", true, {1}},
      {"aBc", "B", true, {1}},
      {"HelloHELLOhello", "HELLO", true, {0, 5, 10}},
      {std::string("x\0\0y\0", 5), std::string("\0", 1), false, {1, 2, 4}},
      {std::string("\0\0\0\0\0", 5), std::string("\0\0", 2), false, {0, 2}},
      {"abababab", "abab", false, {0, 4}},
      {"aabaabaab", "aabaab", false, {0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search(c.data, c.find, c.fold_case), c.expected)
        << '"' << c.data << "\" / \"" << c.find << '"' << (c.fold_case ? " folded" : "");
  }
}

TEST(FindOccurrences, FoldsBytesOfTheCodePageToo) {
  // Windows-1252 letters: 0xC0 lowers to 0xE0, 0xD7 (the multiplication
  // sign) stays as it is.
  const std::string data = "\xC0x\xE0x\xD7\xF7";
  EXPECT_EQ(search(data, "\xE0x", true), (positions{0, 2}));
  EXPECT_EQ(search(data, "\xC0X", true), (positions{0, 2}));
  EXPECT_EQ(search(data, "\xF7", true), (positions{5}));
  EXPECT_EQ(search(data, "\xE0x", false), (positions{2}));
}

TEST(FindOccurrences, AFreshSearchForgetsTheLastOne) {
  search("aaaa", "a");
  EXPECT_EQ(search("bbb", "a"), positions{});
}

// Random data over a small alphabet, find strings taken from it or made to
// almost occur, so that near misses and overlaps abound.
struct random_case {
  std::string data;
  std::string find;
};

std::string random_text(std::mt19937& rng, const std::string& alphabet, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string s(length, '\0');
  for (auto& c : s) c = alphabet[pick(rng)];
  return s;
}

random_case make_random_case(std::mt19937& rng, const std::string& alphabet) {
  std::uniform_int_distribution<int> length_of_find(1, 40);
  std::uniform_int_distribution<int> kind(0, 4);
  std::uniform_int_distribution<std::size_t> length_of_data(0, 1500);
  random_case c;
  const int m = length_of_find(rng);
  switch (kind(rng)) {
    case 0: {  // a periodic find string repeated through the data
      const std::string unit = random_text(rng, alphabet, 1 + rng() % 3);
      while (c.find.size() < static_cast<std::size_t>(m)) c.find += unit;
      c.find.resize(static_cast<std::size_t>(m));
      while (c.data.size() < length_of_data(rng)) c.data += rng() % 5 == 0 ? random_text(rng, alphabet, 1) : unit;
      break;
    }
    case 1: {  // a piece of the data, with one byte changed now and then
      c.data = random_text(rng, alphabet, length_of_data(rng) + static_cast<std::size_t>(m));
      c.find = c.data.substr(rng() % (c.data.size() - static_cast<std::size_t>(m) + 1), static_cast<std::size_t>(m));
      if (rng() % 2 == 0) c.find[rng() % c.find.size()] = alphabet[rng() % alphabet.size()];
      break;
    }
    case 2: {  // the find string planted many times, overlapping
      c.find = random_text(rng, alphabet, static_cast<std::size_t>(m));
      while (c.data.size() < length_of_data(rng)) {
        c.data += c.find.substr(0, rng() % (c.find.size() + 1));
        if (rng() % 3 == 0) c.data += c.find;
      }
      break;
    }
    default:
      c.data = random_text(rng, alphabet, length_of_data(rng));
      c.find = random_text(rng, alphabet, static_cast<std::size_t>(m));
  }
  return c;
}

TEST(FindOccurrences, AgreesWithAPlainScanOnRandomData) {
  std::mt19937 rng(20240611);
  const std::string alphabets[] = {"a", "ab", "abc", "ab\n ", std::string("\0\xFF", 2), "abcdefghij"};
  for (const auto& alphabet : alphabets) {
    for (int i = 0; i < 400; ++i) {
      const random_case c = make_random_case(rng, alphabet);
      const positions expected = plain_scan(c.data, c.find);
      ASSERT_EQ(search(c.data, c.find), expected) << "data \"" << c.data << "\" find \"" << c.find << '"';
    }
  }
}

TEST(FindOccurrences, FoldedAgreesWithAPlainScanOfFoldedCopies) {
  std::mt19937 rng(77);
  const std::string alphabets[] = {"aA", "aAbB", "aAbB\xC0\xE0", std::string("xX\0\xD7\xF7", 5)};
  for (const auto& alphabet : alphabets) {
    for (int i = 0; i < 400; ++i) {
      const random_case c = make_random_case(rng, alphabet);
      const positions expected = plain_scan(folded(c.data), folded(c.find));
      ASSERT_EQ(search(c.data, c.find, true), expected) << "data \"" << c.data << "\" find \"" << c.find << '"';
    }
  }
}

// Each kernel on its own, from a position inside the data: whatever the
// prefilter leaves undone, a plain scan from where it stopped must complete
// the same list. The cases are the same for every kernel.
template <class Check>
void for_each_kernel_case(Check check) {
  std::mt19937 rng(5);
  const std::string alphabets[] = {"ab", "abc", "aAbB"};
  for (const auto& alphabet : alphabets) {
    for (int i = 0; i < 300; ++i) {
      const random_case c = make_random_case(rng, alphabet);
      const bool fold_case = alphabet == "aAbB";
      const std::string data = fold_case ? folded(c.data) : c.data;
      const std::string find = fold_case ? folded(c.find) : c.find;
      const std::size_t from = c.data.empty() ? 0 : rng() % c.data.size();
      positions expected;
      for (std::int32_t p : plain_scan(data.substr(from), find))
        expected.push_back(p + static_cast<std::int32_t>(from));

      std::vector<std::uint8_t> block(c.data.begin(), c.data.end());
      const vop::search_plan plan = vop::make_search_plan(u8(find), static_cast<std::int32_t>(find.size()),
                                                          fold_case ? vop::fold_table() : nullptr);
      SCOPED_TRACE("data \"" + c.data + "\" find \"" + c.find + "\" from " + std::to_string(from));
      check(plan, block, static_cast<std::int64_t>(from), data, find, expected);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// What a prefilter found, completed by a plain scan from where it stopped.
positions completed(positions filtered, std::int64_t stop, const std::string& data, const std::string& find) {
  if (stop < static_cast<std::int64_t>(data.size())) {
    for (std::int32_t p : plain_scan(data.substr(static_cast<std::size_t>(stop)), find))
      filtered.push_back(p + static_cast<std::int32_t>(stop));
  }
  return filtered;
}

TEST(SearchKernels, TwoWayAndPortableAgreeWithAPlainScan) {
  for_each_kernel_case([](const vop::search_plan& plan, const std::vector<std::uint8_t>& block, std::int64_t from,
                          const std::string& data, const std::string& find, const positions& expected) {
    const auto n = static_cast<std::int32_t>(block.size());
    positions two_way;
    vop::two_way_search(plan, block.data(), n, from, two_way);
    ASSERT_EQ(two_way, expected) << "two-way";
    positions filtered;
    const std::int64_t stop = vop::prefilter_and_verify_portable(plan, block.data(), n, from, filtered);
    ASSERT_EQ(completed(filtered, stop, data, find), expected) << "portable";
  });
}

class LaneKernels : public vop_test::on_lanes {};
INSTANTIATE_TEST_SUITE_P(Lanes, LaneKernels, testing::Values(16, 32), vop_test::lanes_name);

TEST_P(LaneKernels, PrefilterAgreesWithAPlainScan) {
  for_each_kernel_case([](const vop::search_plan& plan, const std::vector<std::uint8_t>& block, std::int64_t from,
                          const std::string& data, const std::string& find, const positions& expected) {
    positions filtered;
    const std::int64_t stop =
        vop::prefilter_and_verify_wide(plan, block.data(), static_cast<std::int32_t>(block.size()), from, filtered);
    ASSERT_EQ(completed(filtered, stop, data, find), expected);
  });
}

// On the processors the program ships for (x86-64 and 64-bit ARM) the
// build has 16-byte lanes and its kernels do the work they are given;
// without them the program stays right but falls to the portable kernels,
// and the lane kernels' own tests only say they skipped.
TEST(SearchKernels, TheWideKernelsAreBuiltWhereTheProgramShips) {
  if (!VOP_WIDE_KERNELS_EXPECTED) GTEST_SKIP() << "a processor the program does not ship for";
  ASSERT_TRUE(vop::use_lanes(16)) << "this build has no 16-byte lanes";
  const std::string data = std::string(1000, 'x') + "ab" + std::string(1000, 'x');
  const std::vector<std::uint8_t> block(data.begin(), data.end());
  const auto n = static_cast<std::int32_t>(block.size());
  const std::string find = "ab";
  const vop::search_plan plan = vop::make_search_plan(u8(find), 2, nullptr);
  std::int64_t count = 0;
  EXPECT_GE(vop::count_without_positions(plan, block.data(), n, 0, count), n - 1);
  EXPECT_EQ(count, 1);
  std::vector<std::uint8_t> out(block.size() + vop::replace_overrun);
  const std::string replacement(32, 'c');
  const vop::replaced_stretch done =
      vop::replace_while_searching_wide(plan, block.data(), n, 0, out.data(), n, u8(replacement), 2);
  EXPECT_GT(done.next, 1000);
  EXPECT_EQ(done.count, 1);
}

// Runs of every length around the 64-byte blocks the wide kernels test at a
// time, so that occurrences of two equal bytes cross block ends at both
// parities.
TEST(FindOccurrences, TwoByteFindsInRunsAcrossBlocks) {
  std::string data;
  for (int run = 1; run < 140; ++run) data += std::string(static_cast<std::size_t>(run), run % 3 ? 'a' : 'A') + "b";
  for (const std::string find : {"aa", "ab", "ba", "bb"}) {
    EXPECT_EQ(search(data, find), plain_scan(data, find)) << find;
    EXPECT_EQ(search(data, find, true), plain_scan(folded(data), find)) << find << " folded";
  }
}

TEST(FindOccurrences, NearMissesHandOverToTheLinearSearch) {
  // Every position passes the prefilter and fails only at its last byte.
  std::string data;
  for (int i = 0; i < 400; ++i) data += std::string(999, 'a') + "b";
  const std::string find(1000, 'a');
  const vop::search_plan plan = vop::make_search_plan(u8(find), 1000, nullptr);
  std::vector<std::uint8_t> block(data.begin(), data.end());
  positions filtered;
  EXPECT_LT(vop::prefilter_and_verify_wide(plan, block.data(), static_cast<std::int32_t>(data.size()), 0, filtered),
            static_cast<std::int64_t>(data.size()) - 1000)
      << "the prefilter should have given up";
  EXPECT_EQ(search(data, find), positions{});

  data += std::string(1500, 'a');
  EXPECT_EQ(search(data, find), (positions{400000}));
  EXPECT_EQ(search(data, std::string(998, 'a') + "b"), plain_scan(data, std::string(998, 'a') + "b"));
}

// The search and the replace pass in one kernel, the combined one and the
// one for dense occurrences: what it writes up to where it stops is the
// plain replace of the data it went through, where it stops no occurrence is
// cut, and it stops only where a hand-over rule says so.
void expect_replacing_kernel_agrees(vop::copying_kernel kernel) {
  std::mt19937 rng(9);
  const std::string alphabets[] = {"ab", "abc", "aAbB", "abcdefghijklmnop"};
  for (const auto& alphabet : alphabets) {
    for (int i = 0; i < 300; ++i) {
      const bool fold_case = alphabet == "aAbB";
      std::string data(200 + rng() % 3000, 'a');
      for (auto& ch : data) ch = alphabet[rng() % alphabet.size()];
      const std::string find = random_text(rng, alphabet, 1 + rng() % 6);
      for (int k = 0; k < 20; ++k) data.replace(rng() % (data.size() - find.size()), find.size(), find);
      const std::string lowered_find = fold_case ? folded(find) : find;
      std::string replacement(rng() % 33, 'R');
      for (std::size_t k = 0; k < replacement.size(); ++k) replacement[k] = static_cast<char>('A' + k % 26);
      std::string padded = replacement + std::string(32 - replacement.size(), '?');
      const std::size_t from = rng() % 100;
      const std::int64_t out_stop = 1 + static_cast<std::int64_t>(rng() % 4000);
      const vop::search_plan plan = vop::make_search_plan(u8(lowered_find), static_cast<std::int32_t>(find.size()),
                                                          fold_case ? vop::fold_table() : nullptr);
      if (!vop::plan_can_prefilter(plan)) continue;
      std::vector<std::uint8_t> block(data.begin(), data.end());
      std::vector<std::uint8_t> out(static_cast<std::size_t>(out_stop + vop::replace_overrun));
      const auto run = kernel == vop::copying_kernel::dense ? vop::replace_dense_occurrences_wide
                                                            : vop::replace_while_searching_wide;
      const vop::replaced_stretch done =
          run(plan, block.data(), static_cast<std::int32_t>(block.size()), static_cast<std::int64_t>(from), out.data(),
              out_stop, u8(padded), static_cast<std::int64_t>(replacement.size()));
      SCOPED_TRACE("data \"" + data + "\" find \"" + find + "\" from " + std::to_string(from));
      if (kernel == vop::copying_kernel::dense && find.size() > vop::dense_find_longest) {
        EXPECT_EQ(done.next, static_cast<std::int64_t>(from)) << "longer find operands are not its own";
        EXPECT_EQ(done.produced, 0);
        continue;
      }
      ASSERT_GE(done.next, static_cast<std::int64_t>(from));
      // The occurrences from `from` on, as a plain scan finds them.
      const std::string searched = (fold_case ? folded(data) : data).substr(from);
      std::string expected;
      std::int64_t count = 0;
      std::size_t p = 0;
      const std::size_t stop = static_cast<std::size_t>(done.next) - from;
      while (p < stop) {
        if (searched.compare(p, find.size(), lowered_find) == 0) {
          ASSERT_LE(p + find.size(), searched.size());
          expected += replacement;
          p += find.size();
          ++count;
        } else {
          expected += data[from + p++];
        }
      }
      ASSERT_EQ(p, stop) << "stopped inside an occurrence";
      EXPECT_EQ(done.count, count);
      EXPECT_EQ(std::string(out.begin(), out.begin() + done.produced), expected);
      const auto scanned = done.next - static_cast<std::int64_t>(from);
      switch (done.why) {
        case vop::replaced_stretch::out_full:
          EXPECT_GE(done.produced, out_stop);
          break;
        case vop::replaced_stretch::data_end:
          EXPECT_FALSE(vop::combined_block_fits(done.next, static_cast<std::int64_t>(data.size()),
                                                static_cast<std::int64_t>(find.size())));
          break;
        case vop::replaced_stretch::too_dense:
          EXPECT_EQ(kernel, vop::copying_kernel::combined);
          EXPECT_TRUE(vop::occurrences_too_dense(done.count, scanned));
          break;
        case vop::replaced_stretch::too_sparse:
          EXPECT_EQ(kernel, vop::copying_kernel::dense);
          EXPECT_GE(scanned, vop::dense_window);
          break;
        case vop::replaced_stretch::too_costly:
          ADD_FAILURE() << "no near misses here cost that much";
      }
    }
  }
}

TEST_P(LaneKernels, ReplacingWhileSearchingAgreesWithAPlainReplace) {
  for (const vop::copying_kernel kernel : {vop::copying_kernel::combined, vop::copying_kernel::dense}) {
    SCOPED_TRACE(kernel == vop::copying_kernel::dense ? "dense" : "combined");
    expect_replacing_kernel_agrees(kernel);
  }
}

TEST(SearchKernels, ReplacingWhileSearchingGivesUpOnNearMisses) {
  std::string data;
  for (int i = 0; i < 400; ++i) data += std::string(999, 'a') + "b";
  const std::string find(1000, 'a');
  const vop::search_plan plan = vop::make_search_plan(u8(find), 1000, nullptr);
  std::vector<std::uint8_t> block(data.begin(), data.end());
  std::vector<std::uint8_t> out(data.size() + vop::replace_overrun);
  const std::string padded(32, 'x');
  const vop::replaced_stretch done =
      vop::replace_while_searching_wide(plan, block.data(), static_cast<std::int32_t>(block.size()), 0, out.data(),
                                        static_cast<std::int64_t>(data.size()), u8(padded), 1);
  EXPECT_EQ(done.why, vop::replaced_stretch::too_costly);
  EXPECT_LT(done.next, static_cast<std::int64_t>(data.size()) - 1000);
  EXPECT_EQ(done.count, 0);
  EXPECT_EQ(std::string(out.begin(), out.begin() + done.produced), data.substr(0, static_cast<std::size_t>(done.next)));
}

TEST(FindOccurrences, PeriodicFindStringsInLongData) {
  std::string data;
  for (int i = 0; i < 20000; ++i) data += "ab";
  data += "c";
  std::string find;
  for (int i = 0; i < 500; ++i) find += "ab";
  const positions found = search(data, find);
  ASSERT_EQ(found.size(), 40u);
  for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], static_cast<std::int32_t>(i * 1000));
  EXPECT_EQ(search(data, find + "c"), (positions{39000}));
}

// The search taken a stretch at a time, with stretch ends anywhere (inside
// an occurrence too), gives the same list as one search of the whole data.
positions scan_in_stretches(std::mt19937& rng, const std::string& data, const std::string& find, bool fold_case,
                            std::int64_t longest_stretch) {
  std::vector<std::uint8_t> block(data.begin(), data.end());
  const std::string f = fold_case ? folded(find) : find;
  vop::occurrence_scan scan =
      vop::start_scan(block.data(), static_cast<std::int32_t>(block.size()), u8(f), static_cast<std::int32_t>(f.size()),
                      fold_case ? vop::fold_table() : nullptr);
  positions found;
  std::int64_t until = 0;
  while (until < static_cast<std::int64_t>(data.size())) {
    until += 1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(longest_stretch));
    vop::scan_until(scan, until, found);
  }
  return found;
}

TEST(OccurrenceScan, StretchByStretchAgreesWithAPlainScan) {
  std::mt19937 rng(314);
  const std::string alphabets[] = {"a", "ab", "abc", "aAbB"};
  for (const auto& alphabet : alphabets) {
    const bool fold_case = alphabet == "aAbB";
    for (int i = 0; i < 300; ++i) {
      const random_case c = make_random_case(rng, alphabet);
      const positions expected = fold_case ? plain_scan(folded(c.data), folded(c.find)) : plain_scan(c.data, c.find);
      ASSERT_EQ(scan_in_stretches(rng, c.data, c.find, fold_case, 1 + rng() % 60), expected)
          << "data \"" << c.data << "\" find \"" << c.find << '"';
    }
  }
}

TEST(OccurrenceScan, NearMissesStayLinearAcrossStretches) {
  std::mt19937 rng(8);
  std::string data;
  for (int i = 0; i < 300; ++i) data += std::string(999, 'a') + "b";
  data += std::string(2500, 'a');
  for (const std::string& find : {std::string(1000, 'a'), std::string(998, 'a') + "b"}) {
    EXPECT_EQ(scan_in_stretches(rng, data, find, false, 5000), plain_scan(data, find)) << find.size();
  }
}

}  // namespace

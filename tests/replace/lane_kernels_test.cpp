// The lane kernels do the work on ordinary data: each is called on its own
// and must finish the data itself, not leave it to the slower search that
// would produce the same result after it.
#include "replace/lane_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "replace/fold_table.h"
#include "replace/hand_over.h"
#include "tests/replace/lanes.h"
#include "tests/replace/plain_scan.h"
#include "tests/support/bytes.h"

namespace {

using positions = std::vector<std::int32_t>;
using vop_test::plain_scan;
using vop_test::u8;

// Text as people feed the tool: words of prose and code, spaces, line ends.
std::string ordinary_text(std::size_t length) {
  static const char* const words[] = {"the",   "colour", "of",   "a",     "line",   "is", "set",      "by",
                                      "its",   "Style",  "and",  "value", "=",      "if", "(x)",      "{",
                                      "}",     "return", "Vop",  "text",  "in",     "to", "replaces", "files",
                                      "width", "THE",    "with", "print", "height", ";"};
  std::mt19937 rng(17);
  std::string s;
  while (s.size() < length) {
    s += words[rng() % std::size(words)];
    s += rng() % 9 == 0 ? "\n" : " ";
  }
  s.resize(length);
  return s;
}

// A lowering table of the test's own, for classes wider than any real one:
// 'a' stands for four bytes, 'b' for three.
const std::uint8_t* wide_classes_table() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(b);
    t['A'] = t['4'] = t['@'] = 'a';
    t['B'] = t['8'] = 'b';
    return t;
  }();
  return table.data();
}

std::string lowered_by(const std::uint8_t* fold, const std::string& s) {
  if (fold == nullptr) return s;
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(fold[static_cast<std::uint8_t>(c)]);
  return out;
}

// One find operand on one data, exact (fold nullptr) or lowered through fold.
struct kernel_case {
  std::string data;
  std::string find;  // lowered already when fold is set
  const std::uint8_t* fold = nullptr;

  vop::search_plan plan() const {
    return vop::make_search_plan(u8(find), static_cast<std::int32_t>(find.size()), fold);
  }
  auto length() const { return static_cast<std::int32_t>(data.size()); }
  positions expected() const { return plain_scan(lowered_by(fold, data), find); }
  std::string label() const { return "find \"" + find + (fold != nullptr ? "\" lowered" : "\""); }
};

std::vector<kernel_case> ordinary_cases() {
  const std::string text = ordinary_text(300000);
  return {{text, "e"},
          {text, "th"},
          {text, "ee"},
          {text, "the"},
          {text, "colour"},
          {text, "(x) {"},
          {text, "replaces files"},
          {text, "t", vop::fold_table()},
          {text, "the", vop::fold_table()},
          {text, "style", vop::fold_table()}};
}

// Data over bytes of the wide classes, with the find operands that test
// them: one class of four values, two of four and three, and either in a
// longer operand.
std::vector<kernel_case> wide_class_cases() {
  std::mt19937 rng(23);
  const std::string alphabet = "aA4@bB8xyz \n";
  std::string data(200000, ' ');
  for (auto& c : data) c = alphabet[rng() % alphabet.size()];
  const std::uint8_t* fold = wide_classes_table();
  return {{data, "a", fold}, {data, "ab", fold}, {data, "ba", fold}, {data, "xab", fold}, {data, "zbya", fold}};
}

class FastKernels : public vop_test::on_lanes {};
INSTANTIATE_TEST_SUITE_P(Lanes, FastKernels, testing::Values(16, 32), vop_test::lanes_name);

void expect_prefilter_finishes(const kernel_case& c) {
  SCOPED_TRACE(c.label());
  positions found;
  const std::int64_t stop = vop::prefilter_and_verify_wide(c.plan(), u8(c.data), c.length(), 0, found);
  EXPECT_GT(stop, static_cast<std::int64_t>(c.data.size() - c.find.size())) << "handed over at " << stop;
  EXPECT_EQ(found, c.expected());
}

TEST_P(FastKernels, PrefilterFinishesOrdinaryTextItself) {
  for (const kernel_case& c : ordinary_cases()) expect_prefilter_finishes(c);
}

void expect_counted_without_positions(const kernel_case& c) {
  SCOPED_TRACE(c.label());
  std::int64_t count = 0;
  const std::int64_t resume = vop::count_without_positions(c.plan(), u8(c.data), c.length(), 0, count);
  EXPECT_GE(resume, c.length() - 1) << "nothing counted, or not to the end";
  EXPECT_EQ(count, static_cast<std::int64_t>(c.expected().size()));
}

TEST_P(FastKernels, CountsOneAndTwoByteFindsWithoutPositions) {
  for (const kernel_case& c : ordinary_cases())
    if (c.find.size() <= 2) expect_counted_without_positions(c);
}

// The replacement padded to the 32 bytes the combined kernel reads of it.
std::string padded(const std::string& replacement) { return replacement + std::string(32 - replacement.size(), '?'); }

// What the combined kernel writes for the data up to `stop`.
std::string plain_replace_until(const kernel_case& c, const std::string& replacement, std::int64_t stop) {
  std::string out;
  std::int64_t read = 0;
  for (const std::int32_t p : c.expected()) {
    if (p >= stop) break;
    out += c.data.substr(static_cast<std::size_t>(read), static_cast<std::size_t>(p - read)) + replacement;
    read = p + static_cast<std::int64_t>(c.find.size());
  }
  return out + c.data.substr(static_cast<std::size_t>(read), static_cast<std::size_t>(stop - read));
}

// With room for the whole output the combined kernel goes on to the data's
// end, and with less it fills what it was given.
void expect_replaced_to_the_end(const kernel_case& c, const std::string& replacement) {
  SCOPED_TRACE(c.label() + " replaced by \"" + replacement + "\"");
  std::vector<std::uint8_t> out(c.data.size() * 2 + vop::replace_overrun);
  const auto everything = static_cast<std::int64_t>(c.data.size() * 2);
  for (const std::int64_t out_stop : {everything, std::int64_t{70000}}) {
    const vop::replaced_stretch done =
        vop::replace_while_searching_wide(c.plan(), u8(c.data), c.length(), 0, out.data(), out_stop,
                                          u8(padded(replacement)), static_cast<std::int64_t>(replacement.size()));
    if (out_stop == everything) {
      EXPECT_EQ(done.why, vop::replaced_stretch::data_end);
      EXPECT_FALSE(vop::combined_block_fits(done.next, c.length(), static_cast<std::int64_t>(c.find.size())))
          << "stopped at " << done.next << " of " << c.data.size();
    } else {
      EXPECT_EQ(done.why, vop::replaced_stretch::out_full);
      EXPECT_GE(done.produced, out_stop);
    }
    EXPECT_EQ(std::string(out.begin(), out.begin() + done.produced), plain_replace_until(c, replacement, done.next));
  }
}

TEST_P(FastKernels, CombinedKernelGoesThroughOrdinaryText) {
  for (const kernel_case& c : ordinary_cases()) {
    if (c.find.size() > 1) expect_replaced_to_the_end(c, "<" + c.find + ">");
  }
}

TEST_P(FastKernels, CombinedKernelHandsOverOnDenseOccurrences) {
  std::string data;
  while (data.size() < 100000) data += "ab,";
  const kernel_case c{data, "ab"};
  std::vector<std::uint8_t> out(data.size() * 2 + vop::replace_overrun);
  const vop::replaced_stretch done = vop::replace_while_searching_wide(
      c.plan(), u8(data), c.length(), 0, out.data(), static_cast<std::int64_t>(out.size()), u8(padded("xyz")), 3);
  EXPECT_EQ(done.why, vop::replaced_stretch::too_dense);
  EXPECT_TRUE(vop::occurrences_too_dense(done.count, done.next));
  EXPECT_LT(done.next, 8192) << "should have handed over soon after the run-in";
  EXPECT_EQ(std::string(out.begin(), out.begin() + done.produced), plain_replace_until(c, "xyz", done.next));
}

// Dense data: the dense kernel finishes it itself, to the data's end, for
// finds of one to four bytes, overlapping ones and folded ones too; on a
// stretch that thins out it hands back to the combined kernel.
TEST_P(FastKernels, DenseKernelGoesThroughDenseDataItself) {
  std::string ab, aaa, abab_folded;
  while (ab.size() < 100000) ab += "ab";
  while (aaa.size() < 100000) aaa += "aaab";
  while (abab_folded.size() < 100000) abab_folded += "aBAbaB,";
  const kernel_case cases[] = {
      {ab, "a"},
      {ab, "ab"},
      {ab, "ba"},
      {ab, "aba"},
      {ab, "abab"},
      {aaa, "aa"},
      {aaa, "a"},
      {abab_folded, "ab", vop::fold_table()},
      {abab_folded, "aba", vop::fold_table()},
  };
  for (const kernel_case& c : cases) {
    SCOPED_TRACE(c.label());
    std::vector<std::uint8_t> out(c.data.size() * 4 + vop::replace_overrun);
    const vop::replaced_stretch done =
        vop::replace_dense_occurrences_wide(c.plan(), u8(c.data), c.length(), 0, out.data(),
                                            static_cast<std::int64_t>(c.data.size() * 4), u8(padded("xyz")), 3);
    EXPECT_EQ(done.why, vop::replaced_stretch::data_end);
    EXPECT_FALSE(vop::combined_block_fits(done.next, c.length(), static_cast<std::int64_t>(c.find.size())));
    EXPECT_EQ(std::string(out.begin(), out.begin() + done.produced), plain_replace_until(c, "xyz", done.next));
  }
  std::string thinning = ab.substr(0, 50000) + ordinary_text(50000);
  const kernel_case c{thinning, "ab"};
  std::vector<std::uint8_t> out(thinning.size() * 2 + vop::replace_overrun);
  const vop::replaced_stretch done = vop::replace_dense_occurrences_wide(
      c.plan(), u8(thinning), c.length(), 0, out.data(), static_cast<std::int64_t>(out.size()), u8(padded("xyz")), 3);
  EXPECT_EQ(done.why, vop::replaced_stretch::too_sparse);
  EXPECT_GT(done.next, 50000);
  EXPECT_LT(done.next, 50000 + 2 * vop::dense_window);
  EXPECT_EQ(std::string(out.begin(), out.begin() + done.produced), plain_replace_until(c, "xyz", done.next));
}

// Classes of three and four values take the kernels built for four
// (the real lowering table makes none that wide).
TEST_P(FastKernels, ClassesOfThreeAndFourValues) {
  const std::vector<kernel_case> cases = wide_class_cases();
  ASSERT_EQ(cases[1].plan().first_class.count + cases[1].plan().second_class.count, 7);
  for (const kernel_case& c : cases) {
    expect_prefilter_finishes(c);
    if (c.find.size() <= 2) expect_counted_without_positions(c);
    if (c.find.size() > 2) expect_replaced_to_the_end(c, "<>");
  }
  const kernel_case& single = cases[0];
  std::string out(single.data.size(), '\0');
  const std::int64_t translated = vop::translate_bytes_wide(single.plan(), u8(single.data), single.length(),
                                                            reinterpret_cast<std::uint8_t*>(out.data()), '#');
  EXPECT_EQ(translated, static_cast<std::int64_t>(single.expected().size()));
  EXPECT_EQ(out, plain_replace_until(single, "#", single.length()));
}

}  // namespace

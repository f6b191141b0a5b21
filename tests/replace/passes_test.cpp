#include "replace/passes.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "replace/search.h"
#include "tests/support/bytes.h"

namespace {

using vop_test::u8;

// Searches, sizes the output exactly (so that the address sanitizer sees a
// write past its end) and runs the replace pass, which deletes for an empty
// replacement.
std::string run(const std::string& data, const std::string& find, const std::string& replace) {
  const std::vector<std::uint8_t> block(data.begin(), data.end());
  const std::int32_t n = static_cast<std::int32_t>(data.size());
  const std::int32_t m = static_cast<std::int32_t>(find.size());
  const std::int32_t r = static_cast<std::int32_t>(replace.size());
  const std::int32_t count = vop::find_occurrences(block.data(), u8(find), n, m);
  const std::int64_t length = vop::output_length_for(n, m, r, count);
  std::vector<std::uint8_t> output(static_cast<std::size_t>(length));
  const std::int32_t written = vop::replace_pass(block.data(), n, output.data(), m, u8(replace), r);
  EXPECT_EQ(written, length);
  return std::string(output.begin(), output.end());
}

TEST(Passes, ReplaceOrDeleteEachOccurrence) {
  const struct {
    std::string data, find, replace, expected;
  } cases[] = {
      {"aaaa", "aa", "b", "bb"},
      {"aaa", "aa", "b", "ba"},
      {"abcab", "ab", "", "c"},
      {"abc", "abc", "XYZW", "XYZW"},
      {"abc", "abc", "", ""},
      {"xxab", "ab", "Y", "xxY"},
      {"ab", "abc", "Z", "ab"},
      {"hello", "q", "Z", "hello"},
      {std::string("a\0b\0", 4), std::string("\0", 1), "--", "a--b--"},
      {"one two three two one", "two", "2", "one 2 three 2 one"},
      {"x", "x", "a much longer replacement than sixteen bytes", "a much longer replacement than sixteen bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.data, c.find, c.replace), c.expected) << c.data << " / " << c.find << " / " << c.replace;
  }
}

TEST(Passes, AgreeWithAPlainRebuildOnRandomData) {
  std::mt19937 rng(99);
  for (int i = 0; i < 1500; ++i) {
    std::string data(rng() % 300, 'a');
    for (auto& c : data) c = "abc"[rng() % 3];
    std::string find(1 + rng() % 4, 'a');
    for (auto& c : find) c = "ab"[rng() % 2];
    std::string replace(rng() % 40, 'R');
    for (std::size_t k = 0; k < replace.size(); ++k) replace[k] = static_cast<char>('A' + k % 26);

    std::string expected;
    std::size_t p = 0;
    while (p < data.size()) {
      if (data.compare(p, find.size(), find) == 0) {
        expected += replace;
        p += find.size();
      } else {
        expected += data[p++];
      }
    }
    ASSERT_EQ(run(data, find, replace), expected) << data << " / " << find << " / " << replace;
  }
}

TEST(OutputLength, IsExactAndDoesNotWrap) {
  EXPECT_EQ(vop::output_length_for(10, 1, 3, 10), 30);
  EXPECT_EQ(vop::output_length_for(10, 1, 3, 0), 10);
  EXPECT_EQ(vop::output_length_for(4, 2, 0, 2), 0);
  EXPECT_EQ(vop::output_length_for(9, 3, 1, 3), 3);
  const std::int32_t most = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(vop::output_length_for(most, 1, 2, most), 2LL * most);
  EXPECT_GT(vop::output_length_for(most - 10, 1, 3, 6), static_cast<std::int64_t>(most));
  EXPECT_EQ(vop::output_length_for(most, 1, 1, most), most);
}

}  // namespace

#include "replace/stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "replace/fold_table.h"
#include "replace/search.h"
#include "tests/support/bytes.h"

namespace {

using vop_test::u8;

std::string lowered(const std::string& s) {
  std::string out(s.size(), '\0');
  vop::fold_bytes(u8(s), reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::int32_t>(s.size()));
  return out;
}

// The reference: leftmost-first, non-overlapping, the bytes between taken
// from the data as it is.
std::string plain_replace(const std::string& data, const std::string& find, const std::string& replace, bool fold_case,
                          std::int64_t& count) {
  const std::string searched = fold_case ? lowered(data) : data;
  const std::string wanted = fold_case ? lowered(find) : find;
  std::string out;
  count = 0;
  std::size_t p = 0;
  while (p < data.size()) {
    if (searched.compare(p, wanted.size(), wanted) == 0) {
      out += replace;
      p += wanted.size();
      ++count;
    } else {
      out += data[p++];
    }
  }
  return out;
}

// What the sink received, piece by piece.
std::string received;
std::vector<std::int64_t> piece_lengths;
int pieces_before_failure = -1;  // negative: never fail

bool collect(const std::uint8_t* piece, std::int64_t length) {
  if (pieces_before_failure == 0) return false;
  if (pieces_before_failure > 0) --pieces_before_failure;
  received.append(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(length));
  piece_lengths.push_back(length);
  return true;
}

struct stream_case {
  std::string data, find, replace;
  bool fold_case = false;
  bool keep_list = false;
};

// Runs the streamed pass with a buffer of exactly piece size + slack (so the
// address sanitizer sees any write past it) and returns the count.
std::int64_t stream(const stream_case& c, std::int64_t piece_size) {
  received.clear();
  piece_lengths.clear();
  const std::vector<std::uint8_t> data(c.data.begin(), c.data.end());
  const std::string find = c.fold_case ? lowered(c.find) : c.find;
  vop::stream_job job;
  job.data = data.data();
  job.data_length = static_cast<std::int32_t>(data.size());
  job.find = u8(find);
  job.find_length = static_cast<std::int32_t>(find.size());
  job.fold = c.fold_case ? vop::fold_table() : nullptr;
  job.replace = u8(c.replace);
  job.replace_length = static_cast<std::int32_t>(c.replace.size());
  if (c.keep_list) {
    c.fold_case ? vop::find_folded_occurrences(job.data, job.find, job.data_length, job.find_length)
                : vop::find_occurrences(job.data, job.find, job.data_length, job.find_length);
    job.positions = &vop::occurrence_positions;
  }
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(piece_size + vop::piece_slack));
  return vop::stream_replace(job, buffer.data(), piece_size, collect);
}

void expect_streamed_like_plain(const stream_case& c, std::int64_t piece_size) {
  std::int64_t count = 0;
  const std::string expected = plain_replace(c.data, c.find, c.replace, c.fold_case, count);
  ASSERT_EQ(stream(c, piece_size), count);
  ASSERT_EQ(received, expected);
  for (const std::int64_t length : piece_lengths) ASSERT_GT(length, 0);
}

std::string random_text(std::mt19937& rng, const std::string& alphabet, std::size_t length) {
  std::string s(length, '\0');
  for (auto& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

TEST(StreamedPass, AgreesWithAPlainReplaceForAnyPieceSize) {
  std::mt19937 rng(1234);
  const std::string alphabets[] = {"ab", "abc", "aAbB"};
  for (const auto& alphabet : alphabets) {
    for (int i = 0; i < 1500; ++i) {
      stream_case c;
      c.data = random_text(rng, alphabet, rng() % 400);
      c.find = random_text(rng, alphabet, 1 + rng() % 5);
      // Replacements shorter, as long as and longer than the find string,
      // past the fixed copy steps too, and none.
      const std::size_t lengths[] = {0, 1, c.find.size(), c.find.size() + 1, 40};
      c.replace = std::string(lengths[rng() % 5], 'R');
      for (std::size_t k = 0; k < c.replace.size(); ++k) c.replace[k] = static_cast<char>('A' + k % 26);
      c.fold_case = alphabet == "aAbB";
      c.keep_list = rng() % 2 == 0;
      const std::int64_t piece_size = 1 + static_cast<std::int64_t>(rng() % 70);
      SCOPED_TRACE("data \"" + c.data + "\" find \"" + c.find + "\" replace \"" + c.replace + "\" piece " +
                   std::to_string(piece_size) + (c.keep_list ? " list" : " searching"));
      expect_streamed_like_plain(c, piece_size);
    }
  }
}

// Data of several search steps, with occurrences across the step ends and
// across piece ends: dense, sparse, and longer than a piece.
TEST(StreamedPass, LongDataAcrossSearchStepsAndPieces) {
  std::mt19937 rng(42);
  std::string dense;
  for (int i = 0; i < 150000; ++i) dense += "ab";
  std::string sparse = random_text(rng, "abcdefgh", 300000);
  for (int i = 0; i < 40; ++i) sparse.replace(rng() % (sparse.size() - 3000), 3000, std::string(3000, 'z'));
  const std::string long_find(3000, 'z');
  const stream_case cases[] = {
      {dense, "ab", "xyz"},
      {dense, "ab", ""},
      {dense, "ba", "Q"},
      {dense, "ab", "AB", false, true},
      {sparse, long_find, "y"},
      {sparse, long_find, std::string(3000, 'Y')},
      {sparse, long_find, std::string(7000, 'Y'), false, true},
      {sparse, "h", "HH"},
      {sparse, "aBc", "!", true},
  };
  for (const auto& c : cases) {
    for (const std::int64_t piece_size : {1000, 65536, 1 << 20}) {
      SCOPED_TRACE(c.find.substr(0, 5) + " -> " + c.replace.substr(0, 5) + " piece " + std::to_string(piece_size));
      expect_streamed_like_plain(c, piece_size);
    }
  }
}

TEST(StreamedPass, StopsAtTheFirstPieceThatCannotBeWritten) {
  const std::string data(100000, 'a');
  for (const char* replace : {"b", "bb"}) {
    pieces_before_failure = 3;
    EXPECT_EQ(stream({data, "a", replace}, 1000), -1) << replace;
    EXPECT_EQ(piece_lengths.size(), 3u) << replace;
  }
  pieces_before_failure = -1;
}

TEST(StreamedPass, EmptyOutputHandsOnNothing) {
  EXPECT_EQ(stream({"ababab", "ab", ""}, 4), 3);
  EXPECT_TRUE(piece_lengths.empty());
}

vop::data_survey survey(const std::string& data, const std::string& find, bool test_for_zero,
                        std::int64_t keep_at_most) {
  vop::stream_job job;
  job.data = u8(data);
  job.data_length = static_cast<std::int32_t>(data.size());
  job.find = u8(find);
  job.find_length = static_cast<std::int32_t>(find.size());
  return vop::survey_data(job, test_for_zero, keep_at_most, vop::occurrence_positions);
}

TEST(Survey, ZeroByteCountAndKeptPositions) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "a-";
  std::string with_zero = text;
  with_zero[150000] = '\0';

  vop::data_survey s = survey(with_zero, "a", true, -1);
  EXPECT_TRUE(s.zero_byte);
  s = survey(with_zero, "a", false, -1);
  EXPECT_FALSE(s.zero_byte);
  EXPECT_EQ(s.count, 99999);
  s = survey(with_zero, "", true, -1);
  EXPECT_TRUE(s.zero_byte);
  s = survey(text, "", true, -1);
  EXPECT_FALSE(s.zero_byte);
  EXPECT_FALSE(s.positions_complete);

  // Kept while few enough, then counted alone.
  s = survey(text, "a", true, 200000);
  EXPECT_EQ(s.count, 100000);
  EXPECT_TRUE(s.positions_complete);
  ASSERT_EQ(vop::occurrence_positions.size(), 100000u);
  EXPECT_EQ(vop::occurrence_positions[99999], 199998);
  s = survey(text, "a", true, 50000);
  EXPECT_EQ(s.count, 100000);
  EXPECT_FALSE(s.positions_complete);
  EXPECT_TRUE(vop::occurrence_positions.empty());
}

// Counted without positions (one- and two-byte finds, where the prefilter
// needs no verification) or through scratch room (longer ones), over runs
// that cross the search's stretches: the same count as the plain replace.
TEST(Survey, CountsWithoutKeepingAsThePlainReplaceDoes) {
  std::mt19937 rng(11);
  std::string data;
  while (data.size() < 300000) data += std::string(1 + rng() % 90, "aAb"[rng() % 3]) + "b";
  for (const std::string find : {"a", "aa", "ab", "ba", "aab", "bbbbbbbbb"}) {
    for (const bool fold_case : {false, true}) {
      std::int64_t expected = 0;
      plain_replace(data, find, "", fold_case, expected);
      const std::string wanted = fold_case ? lowered(find) : find;
      vop::stream_job job;
      job.data = u8(data);
      job.data_length = static_cast<std::int32_t>(data.size());
      job.find = u8(wanted);
      job.find_length = static_cast<std::int32_t>(wanted.size());
      job.fold = fold_case ? vop::fold_table() : nullptr;
      EXPECT_EQ(vop::survey_data(job, false, 0, vop::occurrence_positions).count, expected)
          << find << (fold_case ? " folded" : "");
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "replace/fold_table.h"
#include "replace/lane_kernels.h"
#include "replace/passes.h"
#include "replace/search.h"
#include "tests/replace/lanes.h"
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

// Given a pass that fills one of these two buffers, the sink answers with
// the other, as one does whose writer still holds the piece, and spoils the
// one it hands over: a pass that goes on filling the buffer it handed on, or
// counts on what it left there, puts those bytes into the output. A pass
// given a buffer of its own gets that one back.
std::vector<std::uint8_t> buffers[2];
std::uint8_t* given = nullptr;  // the buffer the pass is to fill now

std::uint8_t* collect(void*, std::uint8_t* piece, std::int64_t length) {
  if (pieces_before_failure == 0) return nullptr;
  if (pieces_before_failure > 0) --pieces_before_failure;
  received.append(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(length));
  piece_lengths.push_back(length);
  if (given == nullptr) return piece;
  EXPECT_EQ(piece, given) << "a piece outside the buffer the pass was given";
  auto& next = buffers[piece == buffers[0].data() ? 1 : 0];
  std::fill(next.begin(), next.end(), std::uint8_t{0xEE});
  given = next.data();
  return given;
}

struct stream_case {
  std::string data, find, replace;
  bool fold_case = false;
  // Where the pass takes the occurrences from: it searches again, or a
  // survey kept them all or packed.
  enum { searching, list, packed } source = searching;
  // The pass tests the data for zero bytes (and then finds none unless the
  // data holds one).
  bool test_for_zero = false;
};

const char* source_name(const stream_case& c) {
  return c.source == stream_case::list ? " list" : c.source == stream_case::packed ? " packed" : " searching";
}

vop::packed_positions packed;

// The job for the case over data, with find lowered where the case folds.
vop::stream_job job_of(const stream_case& c, const std::vector<std::uint8_t>& data, const std::string& find) {
  vop::stream_job job;
  job.data = data.data();
  job.data_length = static_cast<std::int32_t>(data.size());
  job.find = u8(find);
  job.find_length = static_cast<std::int32_t>(find.size());
  job.fold = c.fold_case ? vop::fold_table() : nullptr;
  job.replace = u8(c.replace);
  job.replace_length = static_cast<std::int32_t>(c.replace.size());
  job.test_for_zero = c.test_for_zero;
  job.pass = vop::pass_for(job.find_length, job.replace_length, c.source != stream_case::searching);
  return job;
}

// Runs the streamed pass with a buffer of exactly piece size + slack (so the
// address sanitizer sees any write past it) and returns the count.
std::int64_t stream(const stream_case& c, std::int64_t piece_size) {
  received.clear();
  piece_lengths.clear();
  const std::vector<std::uint8_t> data(c.data.begin(), c.data.end());
  const std::string find = c.fold_case ? lowered(c.find) : c.find;
  vop::stream_job job = job_of(c, data, find);
  if (c.source != stream_case::searching) {
    vop::kept_positions kept;
    if (c.source == stream_case::list) {
      kept.all = &vop::occurrence_positions;
      job.positions = kept.all;
    } else {
      kept.packed = &packed;
      kept.packed_limit = std::int64_t{1} << 30;
      job.packed = &packed;
    }
    EXPECT_TRUE(vop::survey_data(job, false, kept).positions_complete);
  }
  for (auto& buffer : buffers) buffer.assign(static_cast<std::size_t>(piece_size + vop::piece_slack), 0x55);
  given = buffers[0].data();
  const std::int64_t count = vop::stream_replace(job, given, piece_size, vop::piece_sink{collect, nullptr});
  given = nullptr;
  return count;
}

// On the lanes the test runs on: the pass searches with their kernels as it
// copies.
void expect_streamed_like_plain(const stream_case& c, std::int64_t piece_size) {
  std::int64_t count = 0;
  const std::string expected = plain_replace(c.data, c.find, c.replace, c.fold_case, count);
  ASSERT_EQ(stream(c, piece_size), count);
  ASSERT_EQ(received, expected);
  for (const std::int64_t length : piece_lengths) ASSERT_GT(length, 0);
}

// Every streamed pass runs on each kind of lanes and on the portable
// kernels, which have no combined kernel and leave all to the search.
class StreamedPass : public vop_test::on_lanes {};
INSTANTIATE_TEST_SUITE_P(Lanes, StreamedPass, testing::Values(0, 16, 32), vop_test::lanes_name);

std::string random_text(std::mt19937& rng, const std::string& alphabet, std::size_t length) {
  std::string s(length, '\0');
  for (auto& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

std::string repeated(const std::string& unit, std::size_t length) {
  std::string s;
  while (s.size() < length) s += unit;
  return s;
}

TEST_P(StreamedPass, AgreesWithAPlainReplaceForAnyPieceSize) {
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
      c.source = static_cast<decltype(c.source)>(rng() % 3);
      const std::int64_t piece_size = 1 + static_cast<std::int64_t>(rng() % 70);
      SCOPED_TRACE("data \"" + c.data + "\" find \"" + c.find + "\" replace \"" + c.replace + "\" piece " +
                   std::to_string(piece_size) + source_name(c));
      expect_streamed_like_plain(c, piece_size);
    }
  }
}

// Data of several search steps, with occurrences across the step ends and
// across piece ends: dense, sparse, and longer than a piece.
TEST_P(StreamedPass, LongDataAcrossSearchStepsAndPieces) {
  std::mt19937 rng(42);
  std::string dense;
  for (int i = 0; i < 150000; ++i) dense += "ab";
  std::string sparse = random_text(rng, "abcdefgh", 300000);
  for (int i = 0; i < 40; ++i) sparse.replace(rng() % (sparse.size() - 3000), 3000, std::string(3000, 'z'));
  const std::string long_find(3000, 'z');
  std::string near_misses;
  for (int i = 0; i < 300; ++i) near_misses += std::string(999, 'a') + "b";
  const stream_case cases[] = {
      {dense, "ab", "xyz"},
      {dense, "ab", ""},
      {dense, "ba", "Q"},
      {dense, "ab", "AB", false, stream_case::list},
      {dense, "ba", "Q", false, stream_case::packed},
      {sparse, long_find, "y"},
      {sparse, long_find, std::string(3000, 'Y')},
      {sparse, long_find, std::string(7000, 'Y'), false, stream_case::list},
      {sparse, "h", "", false, stream_case::packed},
      {sparse, "h", "HH"},
      {sparse, "aBc", "!", true},
      // A replacement of the most bytes the pass replaces as it searches,
      // and one byte more; the find operand at the data's very end.
      {sparse + "zz", "zz", std::string(32, 'W')},
      {sparse + "zz", "zz", std::string(33, 'W')},
      // Near misses everywhere: the combined pass gives up and the linear
      // search finishes.
      {near_misses, std::string(1000, 'a'), "!"},
      {dense, "aba", "-", true},
  };
  for (const auto& c : cases) {
    for (const std::int64_t piece_size : {1000, 65536, 1 << 20}) {
      SCOPED_TRACE(c.find.substr(0, 5) + " -> " + c.replace.substr(0, 5) + " piece " + std::to_string(piece_size));
      expect_streamed_like_plain(c, piece_size);
    }
  }
}

// Dense occurrences go through the kernel for them, and back to the
// combined one where they thin out: self-overlapping finds, occurrences at
// both ends, dense and sparse regions in turn, folded data, replacements up
// to and past the fixed steps, and pieces that end at every offset of an
// occurrence.
TEST_P(StreamedPass, DenseOccurrencesLikeAPlainReplace) {
  std::mt19937 rng(5);
  std::string in_turn;
  for (int i = 0; i < 8; ++i)
    in_turn += repeated("ab", 5000 + rng() % 9000) + random_text(rng, "abcdefghijklmnopqrstuvwxyz  ", 9000);
  const std::string uneven = random_text(rng, "ab", 120000);
  const struct {
    std::string data, find;
    bool fold_case;
  } cases[] = {
      {repeated("ab", 100000), "ab", false},
      {repeated("ab", 100001), "ba", false},
      {repeated("ab", 100000), "a", false},
      {repeated("a", 100000), "aa", false},
      {repeated("a", 100001), "aaa", false},
      {repeated("ab", 100001), "aba", false},
      {repeated("abc", 100000), "abca", false},
      {repeated("aAbB", 100000), "ab", true},
      {repeated("aAbB", 100000), "bba", true},
      {in_turn, "ab", false},
      {in_turn, "b", false},
      {uneven, "ab", false},
      {uneven, "bb", false},
      {uneven, "abba", false},
  };
  for (const auto& c : cases) {
    for (const std::size_t replace_length : {0, 1, 3, 16, 17, 32}) {
      std::string replace(replace_length, 'R');
      for (std::size_t k = 0; k < replace.size(); ++k) replace[k] = static_cast<char>('A' + k % 26);
      for (const std::int64_t piece_size : {4096, 4097, 4099, 1 << 20}) {
        SCOPED_TRACE(c.find + " -> \"" + replace + "\" in " + std::to_string(c.data.size()) + " bytes, piece " +
                     std::to_string(piece_size));
        expect_streamed_like_plain({c.data, c.find, replace, c.fold_case}, piece_size);
      }
    }
  }
}

// The data in two buffer-fulls, as a streamed input arrives: the first ends
// at `split` and holds back its last find-length-less-one bytes unless an
// occurrence takes them; what it did not consume goes on at the front of
// the second. Only the rebuild and the translation take data so.
std::int64_t stream_in_two(const stream_case& c, std::size_t split) {
  received.clear();
  piece_lengths.clear();
  const std::string find = c.fold_case ? lowered(c.find) : c.find;
  const std::vector<std::uint8_t> first(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(split));
  vop::stream_job job = job_of(c, first, find);
  if (job.pass == vop::stream_pass::overwrite) job.pass = vop::stream_pass::rebuild;
  job.held_back = job.find_length - 1;
  const std::int64_t piece_size = 4096;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(piece_size + vop::piece_slack));
  const vop::piece_sink sink{collect, nullptr};
  const std::int64_t first_count = vop::stream_replace(job, buffer.data(), piece_size, sink);
  const std::int64_t growth = job.replace_length - job.find_length;
  const auto consumed = static_cast<std::size_t>(static_cast<std::int64_t>(received.size()) - first_count * growth);
  EXPECT_GE(consumed + job.held_back, split);
  const std::vector<std::uint8_t> second(c.data.begin() + static_cast<std::ptrdiff_t>(consumed), c.data.end());
  job.data = second.data();
  job.data_length = static_cast<std::int32_t>(second.size());
  job.held_back = 0;
  return first_count + vop::stream_replace(job, buffer.data(), piece_size, sink);
}

TEST_P(StreamedPass, HeldBackEndGoesOnInTheNextData) {
  std::mt19937 rng(77);
  const struct {
    std::string data, find, replace;
    bool fold_case;
  } cases[] = {
      {repeated("a", 700), "aa", "b", false},
      {repeated("a", 701), "aaaa", "xy", false},
      {repeated("ab", 700), "aba", "Q", false},
      {repeated("ab", 700), "ababa", "", false},
      {repeated("ab", 700), "abab", "baba", false},
      {repeated("aAbB", 300), "abba", "!", true},
      {random_text(rng, "ab", 900), "abb", std::string(40, 'L'), false},
      {random_text(rng, "ab", 900), "a", "b", false},
      // Long enough for the kernels that copy as they search, split near
      // the ends of their search steps and anywhere.
      {repeated("a", 200001), "aaa", "b", false},
      {repeated("ab", 100000), "ba", "xyz", false},
      {random_text(rng, "abcdefgh", 200000) + repeated("gh", 5000), "ghg", "", false},
  };
  for (const auto& c : cases) {
    std::int64_t count = 0;
    const std::string expected = plain_replace(c.data, c.find, c.replace, c.fold_case, count);
    std::vector<std::size_t> splits;
    if (c.data.size() < 1000) {
      for (std::size_t split = 0; split <= c.data.size(); ++split) splits.push_back(split);
    } else {
      for (std::size_t step = 65536; step < c.data.size(); step += 65536)
        for (std::size_t near = step - 3; near <= step + 3; ++near) splits.push_back(near);
      for (int i = 0; i < 40; ++i) splits.push_back(rng() % c.data.size());
    }
    for (const std::size_t split : splits) {
      SCOPED_TRACE(c.find + " -> \"" + c.replace + "\" split at " + std::to_string(split));
      ASSERT_EQ(stream_in_two({c.data, c.find, c.replace, c.fold_case}, split), count);
      ASSERT_EQ(received, expected);
    }
  }
}

TEST_P(StreamedPass, StopsAtTheFirstPieceThatCannotBeWritten) {
  const std::string data(100000, 'a');
  for (const char* replace : {"b", "bb"}) {
    pieces_before_failure = 3;
    EXPECT_EQ(stream({data, "a", replace}, 1000), -1) << replace;
    EXPECT_EQ(piece_lengths.size(), 3u) << replace;
  }
  pieces_before_failure = -1;
}

// Asked to test for zero bytes, every kind of pass (searching as it copies,
// a byte for a byte, as long as the find operand, a long replacement, dense
// occurrences, from a kept list) stops at one with zero_byte_met, wherever
// it lies: in the first piece, in the middle, on either side of a piece's
// end, in the very last byte. Nothing of the stretch that holds it has been
// handed on by then. Without one it makes the same output as it does
// untested.
TEST_P(StreamedPass, TestsForZeroBytesWhenAsked) {
  std::string text;
  while (text.size() < 300000) text += "the colour of a line\n";
  std::string dense;
  while (dense.size() < 300000) dense += "ab";
  struct kind {
    const char* label;
    const std::string& data;
    std::string find, replace;
    decltype(stream_case::source) source;
  };
  const kind kinds[] = {
      {"searching as it copies", text, "colour", "hue", stream_case::searching},
      {"a byte for a byte", text, "e", "E", stream_case::searching},
      {"as long as the find operand", text, "colour", "COLOUR", stream_case::searching},
      {"a long replacement", text, "colour", std::string(40, 'x'), stream_case::searching},
      {"dense occurrences", dense, "ab", "xyz", stream_case::searching},
      {"dense occurrences replaced in their length", dense, "ab", "XY", stream_case::searching},
      {"from a kept list", text, "colour", "hue", stream_case::list},
  };
  constexpr std::int64_t piece = 65536;
  for (const kind& k : kinds) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{1000}, std::size_t{piece - 1}, std::size_t{piece},
                                 std::size_t{170001}, k.data.size() - 1}) {
      SCOPED_TRACE(std::string(k.label) + ", zero byte at " + std::to_string(at));
      stream_case c{k.data, k.find, k.replace};
      c.source = k.source;
      c.test_for_zero = true;
      c.data[at] = '\0';
      EXPECT_EQ(stream(c, piece), vop::zero_byte_met);
      EXPECT_EQ(received.find('\0'), std::string::npos);
    }
    SCOPED_TRACE(std::string(k.label) + ", no zero byte");
    stream_case c{k.data, k.find, k.replace};
    c.source = k.source;
    c.test_for_zero = true;
    expect_streamed_like_plain(c, piece);
  }
}

// A window of the data (-S, -l): zero bytes just outside it are not in the
// data, one just inside it is.
TEST_P(StreamedPass, TestsForZeroBytesOnlyInsideTheWindow) {
  std::string around(200000, 'a');
  for (std::size_t i = 0; i < around.size(); i += 3) around[i] = 'b';
  constexpr std::size_t start = 1001;
  constexpr std::size_t length = 150000;
  around[start - 1] = '\0';
  around[start + length] = '\0';
  for (const std::string find : {"a", "ab", "bab"}) {
    for (const std::size_t replace_length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      const std::string replace(replace_length, 'R');
      SCOPED_TRACE(find + " -> " + replace);
      vop::stream_job job;
      job.data = u8(around) + start;
      job.data_length = static_cast<std::int32_t>(length);
      job.find = u8(find);
      job.find_length = static_cast<std::int32_t>(find.size());
      job.replace = u8(replace);
      job.replace_length = static_cast<std::int32_t>(replace_length);
      job.pass = vop::pass_for(job.find_length, job.replace_length, false);
      job.test_for_zero = true;
      std::vector<std::uint8_t> buffer(65536 + vop::piece_slack);
      received.clear();
      std::int64_t count = 0;
      const std::string expected = plain_replace(around.substr(start, length), find, replace, false, count);
      EXPECT_EQ(vop::stream_replace(job, buffer.data(), 65536, vop::piece_sink{collect, nullptr}), count);
      EXPECT_EQ(received, expected);
      std::string inside = around;
      inside[start + length - 1] = '\0';
      job.data = u8(inside) + start;
      EXPECT_EQ(vop::stream_replace(job, buffer.data(), 65536, vop::piece_sink{collect, nullptr}), vop::zero_byte_met);
    }
  }
}

// A piece that cannot be written stops the pass, but binary data is still
// refused first, wherever after it the zero byte lies.
TEST_P(StreamedPass, ZeroByteAfterAFailedPieceIsStillMet) {
  std::string text;
  while (text.size() < 300000) text += "the colour of a line\n";
  text[290000] = '\0';
  for (const char* replace : {"E", "hue", "COLOUR", "", "a replacement much longer than the fixed steps"}) {
    SCOPED_TRACE(replace);
    stream_case c{text, std::string(replace) == "E" ? "e" : "colour", replace};
    c.test_for_zero = true;
    pieces_before_failure = 1;
    EXPECT_EQ(stream(c, 4096), vop::zero_byte_met);
    c.test_for_zero = false;
    pieces_before_failure = 1;
    EXPECT_EQ(stream(c, 4096), -1);
  }
  pieces_before_failure = -1;
}

TEST_P(StreamedPass, EmptyOutputHandsOnNothing) {
  EXPECT_EQ(stream({"ababab", "ab", ""}, 4), 3);
  EXPECT_TRUE(piece_lengths.empty());
}

vop::data_survey survey(const std::string& data, const std::string& find, bool test_for_zero,
                        const vop::kept_positions& kept = {}) {
  vop::stream_job job;
  job.data = u8(data);
  job.data_length = static_cast<std::int32_t>(data.size());
  job.find = u8(find);
  job.find_length = static_cast<std::int32_t>(find.size());
  return vop::survey_data(job, test_for_zero, kept);
}

TEST(Survey, ZeroByteCountAndKeptPositions) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "a-";
  std::string with_zero = text;
  with_zero[150000] = '\0';

  EXPECT_TRUE(survey(with_zero, "a", true).zero_byte);
  vop::data_survey s = survey(with_zero, "a", false);
  EXPECT_FALSE(s.zero_byte);
  EXPECT_EQ(s.count, 99999);
  EXPECT_TRUE(survey(with_zero, "", true).zero_byte);
  s = survey(text, "", true);
  EXPECT_FALSE(s.zero_byte);
  EXPECT_FALSE(s.positions_complete);

  s = survey(text, "a", true, {.all = &vop::occurrence_positions});
  EXPECT_EQ(s.count, 100000);
  EXPECT_TRUE(s.positions_complete);
  ASSERT_EQ(vop::occurrence_positions.size(), 100000u);
  EXPECT_EQ(vop::occurrence_positions[99999], 199998);

  // Packed while they take little room, then counted alone.
  vop::packed_positions packed;
  s = survey(text, "a", true, {.packed = &packed, .packed_limit = 1 << 20});
  EXPECT_EQ(s.count, 100000);
  EXPECT_TRUE(s.positions_complete);
  EXPECT_EQ(packed.bytes(), 200000);
  s = survey(text, "a", true, {.packed = &packed, .packed_limit = 100000});
  EXPECT_EQ(s.count, 100000);
  EXPECT_FALSE(s.positions_complete);
  EXPECT_EQ(packed.bytes(), 0);
}

// Distances that fit two bytes and distances that do not, read back in
// steps that end anywhere.
TEST(PackedPositions, GiveBackWhatWasAppended) {
  const std::vector<std::int32_t> positions = {0,        1,        65534,     65535 + 65534, 65535 + 65534 + 65535,
                                               70000000, 70000001, 2147483000};
  vop::packed_positions list;
  list.append(std::span(positions).first(3));
  list.append(std::span(positions).subspan(3));
  EXPECT_EQ(list.bytes(), 2 * (4 + 4 * 3));
  vop::packed_positions::reader reader(list);
  std::vector<std::int32_t> back;
  for (const std::int64_t until : {0LL, 1LL, 2LL, 65535LL, 70000001LL, 70000001LL, 2147483647LL}) {
    reader.before(until, back);
    for (const std::int32_t p : back) EXPECT_LT(p, until);
  }
  EXPECT_EQ(back, positions);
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
      EXPECT_EQ(vop::survey_data(job, false, {}).count, expected) << find << (fold_case ? " folded" : "");
    }
  }
}

}  // namespace

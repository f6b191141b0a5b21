#include "bench/text_gen.h"

#include <cmath>

namespace vop_bench {

namespace {

// Common words first; picked with falling weights, so the first ones make up
// most of the text as in real prose. A few long words give the 15-byte find
// strings something natural to find.
const char* const vocabulary[] = {"the",
                                  "of",
                                  "and",
                                  "to",
                                  "a",
                                  "in",
                                  "is",
                                  "that",
                                  "for",
                                  "it",
                                  "as",
                                  "was",
                                  "with",
                                  "be",
                                  "by",
                                  "on",
                                  "not",
                                  "he",
                                  "this",
                                  "are",
                                  "or",
                                  "his",
                                  "from",
                                  "at",
                                  "which",
                                  "but",
                                  "have",
                                  "an",
                                  "had",
                                  "they",
                                  "you",
                                  "were",
                                  "their",
                                  "one",
                                  "all",
                                  "we",
                                  "can",
                                  "her",
                                  "has",
                                  "there",
                                  "been",
                                  "if",
                                  "more",
                                  "when",
                                  "will",
                                  "would",
                                  "who",
                                  "so",
                                  "no",
                                  "she",
                                  "other",
                                  "its",
                                  "may",
                                  "these",
                                  "about",
                                  "than",
                                  "them",
                                  "some",
                                  "time",
                                  "into",
                                  "only",
                                  "could",
                                  "new",
                                  "people",
                                  "two",
                                  "first",
                                  "also",
                                  "any",
                                  "like",
                                  "after",
                                  "years",
                                  "between",
                                  "state",
                                  "world",
                                  "government",
                                  "system",
                                  "number",
                                  "however",
                                  "public",
                                  "development",
                                  "information",
                                  "national",
                                  "following",
                                  "Colour",
                                  "colour",
                                  "council",
                                  "report",
                                  "responsibility",
                                  "international",
                                  "administration",
                                  "understanding",
                                  "characteristic",
                                  "environment",
                                  "particularly",
                                  "approximately",
                                  "organisation",
                                  "opportunities",
                                  "relationship",
                                  "communication",
                                  "Thursday",
                                  "London",
                                  "Europe",
                                  "water",
                                  "school",
                                  "house",
                                  "small",
                                  "large",
                                  "general",
                                  "example",
                                  "market",
                                  "history",
                                  "process",
                                  "service",
                                  "million",
                                  "question",
                                  "social",
                                  "during",
                                  "without",
                                  "against",
                                  "important",
                                  "although",
                                  "business",
                                  "research",
                                  "committee",
                                  "evidence",
                                  "language"};
constexpr std::size_t vocabulary_size = sizeof vocabulary / sizeof vocabulary[0];

struct random_bits {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// Word i is picked with a weight of about 1 / (i + 2): a table of cumulative
// weights scaled to 2^32 and a binary search.
std::vector<std::uint64_t> cumulative_weights() {
  std::vector<double> weights(vocabulary_size);
  double total = 0;
  for (std::size_t i = 0; i < vocabulary_size; ++i) total += weights[i] = 1.0 / static_cast<double>(i + 2);
  std::vector<std::uint64_t> cumulative(vocabulary_size);
  double sum = 0;
  for (std::size_t i = 0; i < vocabulary_size; ++i) {
    sum += weights[i];
    cumulative[i] = static_cast<std::uint64_t>(std::ldexp(sum / total, 32));
  }
  cumulative.back() = 1ull << 32;
  return cumulative;
}

}  // namespace

std::vector<std::uint8_t> generated_text(std::size_t size) {
  const std::vector<std::uint64_t> cumulative = cumulative_weights();
  random_bits bits;
  std::vector<std::uint8_t> text;
  text.reserve(size + 64);
  std::size_t line_length = 0;
  while (text.size() < size) {
    const std::uint64_t r = bits.next();
    const std::uint64_t pick = r & 0xFFFFFFFFull;
    std::size_t lo = 0, hi = vocabulary_size - 1;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (cumulative[mid] > pick)
        hi = mid;
      else
        lo = mid + 1;
    }
    for (const char* c = vocabulary[lo]; *c != '\0'; ++c) text.push_back(static_cast<std::uint8_t>(*c));
    line_length += 1 + std::char_traits<char>::length(vocabulary[lo]);
    if ((r >> 40) % 17 == 0) text.push_back(',');
    if (line_length > 64 + (r >> 48) % 16) {
      text.push_back('\n');
      line_length = 0;
    } else {
      text.push_back(' ');
    }
  }
  text.resize(size);
  return text;
}

std::string phrase_from(const std::vector<std::uint8_t>& text, std::size_t length) {
  std::size_t start = text.size() / 2;
  while (start < text.size() && text[start - 1] != ' ') ++start;
  return std::string(text.begin() + static_cast<std::ptrdiff_t>(start),
                     text.begin() + static_cast<std::ptrdiff_t>(start + length));
}

}  // namespace vop_bench

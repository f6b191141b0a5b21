// Generated English-like text (words, spaces, commas, line breaks) for the
// benchmarks: the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vop_bench {

std::vector<std::uint8_t> generated_text(std::size_t size);

// A find string of `length` bytes that starts at a word in the middle of
// the text, so that it occurs at least once and otherwise as often as the
// text happens to repeat it.
std::string phrase_from(const std::vector<std::uint8_t>& text, std::size_t length);

}  // namespace vop_bench

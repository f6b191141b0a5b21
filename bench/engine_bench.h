// What the engine's in-memory cases and the whole runs of the program share:
// the generated text, the find strings, and the engine's own time for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vop_bench {

using bytes = std::vector<std::uint8_t>;

constexpr std::size_t text_size = 256u << 20;

const bytes& text();

// Find strings of 1, 6, 15 and 30 bytes that occur in the text as often as
// they naturally do.
std::string text_find(std::size_t length);

// The replacement of the same length: the find string in capitals.
std::string upper(std::string s);

// The best time of the search and the replace pass in memory, for the text
// and text_find(find_length) replaced by its capitals.
double engine_text_seconds(std::size_t find_length, bool ignore_case);

// The program the whole runs start (--vop=<program>; by default the one
// built beside the benchmark).
extern std::string vop_program;

}  // namespace vop_bench
